#include <gtest/gtest.h>

#include "platform/system/Part.h"

namespace {

// An interface a part implements, reachable through its own header.
class Counter : public qv::Part<Counter> {
public:
    virtual int count() const = 0;

protected:
    Counter() : Part(this) {}
    virtual ~Counter() = default;
};

class PartA : public qv::Part<PartA> {
public:
    PartA() : Part(this), seenAtConstruction(qv::hasPart<PartA>()) {}
    bool seenAtConstruction;
    int value = 1;
};

class PartB : public qv::Part<PartB>, public Counter {
public:
    PartB() : qv::Part<PartB>(this) {}
    int count() const override { return 2; }
};

// An object composed of parts that retires them as it starts to go.
class Whole : public PartA, public PartB {
public:
    ~Whole() {
        qv::Part<PartA>::retire();
        qv::Part<PartB>::retire();
        qv::Part<Counter>::retire();
    }
};

}  // namespace

// Each part of a composed object is reached through its own type (or an interface it implements)
// from its constructor on, at its own address, and no longer once the object goes.
TEST(Part, EachPartIsReachedFromItsConstructionUntilTheObjectGoes) {
    EXPECT_FALSE(qv::hasPart<PartA>());
    {
        Whole whole;
        EXPECT_TRUE(whole.seenAtConstruction);
        ASSERT_TRUE(qv::hasPart<PartA>() && qv::hasPart<PartB>() && qv::hasPart<Counter>());
        EXPECT_EQ(&qv::part<PartA>(), static_cast<PartA*>(&whole));
        EXPECT_EQ(&qv::part<PartB>(), static_cast<PartB*>(&whole));
        EXPECT_EQ(qv::part<Counter>().count(), 2);
        qv::part<PartA>().value = 5;
        EXPECT_EQ(whole.value, 5);
    }
    EXPECT_FALSE(qv::hasPart<PartA>());
    EXPECT_FALSE(qv::hasPart<PartB>());
    EXPECT_FALSE(qv::hasPart<Counter>());

    // A part on its own is gone with its destructor.
    {
        PartA alone;
        EXPECT_TRUE(qv::hasPart<PartA>());
    }
    EXPECT_FALSE(qv::hasPart<PartA>());
}
