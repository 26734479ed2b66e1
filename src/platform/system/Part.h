#pragma once

#include <QtGlobal>
#include <type_traits>

// A part of an object composed of parts (the data module, the operations form): code that may
// not see the whole object reaches the one part it needs through the part's own header.
//
//     class CompUi : public qv::Part<CompUi> { public: CompUi() : Part(this) {} ... };
//     qv::part<CompUi>().CadastraLang(text);
//
// A part is reachable from the start of its constructor until the whole object retires it
// (or the part is destroyed). An interface that a part implements may be a part too: code below
// the implementation then reaches it through the interface's header.
namespace qv {

template <class P>
class Part {
public:
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    static P& instance() {
        Q_ASSERT(s_part);
        return *s_part;
    }
    static bool exists() { return s_part != nullptr; }

protected:
    explicit Part(P* self) {
        Q_ASSERT(!s_part);
        s_part = self;
        s_base = this;
    }
    ~Part() {
        if (s_base == this) retire();
    }
    // Makes the part unreachable before it is destroyed (the whole object starts to go).
    static void retire() {
        s_part = nullptr;
        s_base = nullptr;
    }

private:
    static inline P* s_part = nullptr;
    static inline const Part* s_base = nullptr;
};

template <class P>
P& part() {
    static_assert(std::is_base_of_v<Part<P>, P>, "not a part");
    return Part<P>::instance();
}

template <class P>
bool hasPart() {
    static_assert(std::is_base_of_v<Part<P>, P>, "not a part");
    return Part<P>::exists();
}

}  // namespace qv
