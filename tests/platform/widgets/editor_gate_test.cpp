// Every date, time and amount editor kind, made through the one list of kinds, reads a text the
// same way whatever door brought it (keys, Ctrl+V, Shift+Insert, the context menu's Paste, the X
// selection, a drop): taken as the keys' reading takes it, or refused with the field named and
// the value held before the edit back whole (an empty field stays empty).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/EditorGate.h"
#include "platform/widgets/MoneySpinBox.h"
#include "support/TestEnv.h"

using namespace qv::db;
using namespace qv::widgets;

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QDate kToday(2026, 12, 16);

enum class Door { Keys, CtrlV, ShiftInsert, Menu, Selection, Drop };
const Door kDoors[] = {Door::Keys, Door::CtrlV,     Door::ShiftInsert,
                       Door::Menu, Door::Selection, Door::Drop};
const char* doorName(Door d) {
    static const char* names[] = {"keys", "Ctrl+V", "Shift+Insert", "menu", "selection", "drop"};
    return names[int(d)];
}

const char* const kTexts[] = {"31/04/27", "29/02/27", "31/02/2026",    "12/20/26", "1,234.56",
                              "1.250.75", "-25,00",   "1.234.567,891", "12:61",    "2530"};

QLineEdit* lineOf(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
    return editor->findChild<QLineEdit*>();
}

// What an editor holds, as its kind says it: the field's stored text for a data-aware one.
struct Outcome {
    QString value;
    QStringList told;
    bool operator==(const Outcome&) const = default;
};

class EditorGate : public ::testing::Test {
protected:
    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(kToday, QTime(9, 53)));
        db.setFileName(qvtest::tempPath(QStringLiteral("g.db")));
        db.setKey(kKey, true);
        db.open(true);
        db.connection().execScript(QStringLiteral(
            "CREATE TABLE REG (REG_ID INTEGER PRIMARY KEY, REG_DATA DATE, REG_HORA TIME,"
            " REG_QUANDO DATETIME, REG_PAGO REAL);"
            "INSERT INTO REG VALUES (1, '2026-02-14', '10:45:00', '2026-02-14 10:45:00', 10);"
            "INSERT INTO REG (REG_ID) VALUES (2);"));
        t = std::make_unique<Table>(db, QStringLiteral("TBReg"), QStringLiteral("REG"));
        t->defineField(QStringLiteral("REG_PAGO"))
            .setDisplayLabel(QStringLiteral("Pago"))
            .setCurrency(true)
            .setRange(0, kMoneyLimit);
        t->open();
        src = std::make_unique<DataSource>(t.get());
        qvtest::dialogs().allowUnanswered(true);
    }

    // A window with `editor` named "Pago" by its label, and a second editor to leave it for.
    QWidget* windowFor(QWidget* editor) {
        win = std::make_unique<QWidget>();
        auto* lay = new QVBoxLayout(win.get());
        auto* label = new QLabel(QStringLiteral("&Pago:"), win.get());
        lay->addWidget(label);
        editor->setParent(win.get());
        lay->addWidget(editor);
        label->setBuddy(editor);
        lay->addWidget(new QLineEdit(win.get()));
        win->show();
        return editor;
    }

    void bind(QWidget* editor, const char* column) {
        dataAware(editor)->setDataSource(src.get());
        dataAware(editor)->setDataField(QString::fromLatin1(column));
    }

    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<QWidget> win;
    Database db;
};

// Brings `text` into `editor` through `door`, the whole value selected, then leaves it by Tab.
void bring(QWidget* editor, Door door, const QString& text) {
    QLineEdit* line = lineOf(editor);
    editor->setFocus();
    line->selectAll();
    const std::size_t before = qvtest::dialogs().shown().size();
    QClipboard* clip = QApplication::clipboard();
    switch (door) {
        case Door::Keys:
            for (const QChar c : text) {
                QTest::keyClick(editor, c.toLatin1());
                if (qvtest::dialogs().shown().size() > before) break;  // told: types no further
            }
            break;
        case Door::CtrlV:
            clip->setText(text);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            break;
        case Door::ShiftInsert:
            clip->setText(text);
            QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Door::Menu: {
            clip->setText(text);
            std::unique_ptr<QMenu> menu(editorMenu(editor));
            QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            ASSERT_NE(paste, nullptr);
            ASSERT_TRUE(paste->isEnabled());
            paste->trigger();
            break;
        }
        case Door::Selection:
            clip->setText(text, QClipboard::Selection);
            QTest::mouseClick(line, Qt::MiddleButton, Qt::NoModifier, line->rect().center());
            break;
        case Door::Drop: {
            QMimeData mime;
            mime.setText(text);
            // A drop reaches the widget a drag entered.
            QDragEnterEvent enter(line->rect().center(), Qt::CopyAction, &mime, Qt::NoButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(line, &enter);
            QDropEvent drop(QPointF(line->rect().center()), Qt::CopyAction, &mime, Qt::NoButton,
                            Qt::NoModifier);
            QApplication::sendEvent(line, &drop);
            break;
        }
    }
    QTest::keyClick(editor, Qt::Key_Tab);
}

}  // namespace

// Each kind, each door, each text: the same outcome as the keys give; a refusal names the
// field and leaves the old value whole; the texts of a kind's own sort that no value takes are
// refused everywhere.
TEST_F(EditorGate, EveryKindReadsEveryDoorAsItsKeys) {
    const bool selection = QApplication::clipboard()->supportsSelection();
    for (const TypedKind& kind : editorKinds()) {
        const bool date = kind.name.contains(QLatin1String("Date"));
        const bool time = kind.name.contains(QLatin1String("Time"));
        const bool money = !date && !time;
        const bool aware = kind.name.startsWith(QLatin1String("Db"));
        for (const bool blank : {false, true}) {
            if (blank && (money || time)) continue;  // an empty amount or time is no kind's own
            for (const char* text : kTexts) {
                std::optional<Outcome> keys;
                for (const Door door : kDoors) {
                    if (door == Door::Selection && !selection) continue;
                    SCOPED_TRACE(testing::Message()
                                 << kind.name.toStdString() << (blank ? " blank " : " ") << text
                                 << " by " << doorName(door));
                    const int madeBefore = editorsMade(kind.name);
                    QWidget* editor = windowFor(kind.make(nullptr));
                    EXPECT_EQ(editorsMade(kind.name), madeBefore + 1);
                    EXPECT_EQ(enrolledKind(editor), kind.name);
                    const char* column = kind.name == QLatin1String("DbDateEdit")   ? "REG_DATA"
                                         : kind.name == QLatin1String("DbTimeEdit") ? "REG_HORA"
                                         : kind.name == QLatin1String("DbDateTimeEdit")
                                             ? "REG_QUANDO"
                                             : "REG_PAGO";
                    t->refresh();
                    if (blank)
                        t->last();  // row 2: every column empty
                    else
                        t->first();
                    if (aware) bind(editor, column);
                    if (auto* d = qobject_cast<DateEdit*>(editor)) {
                        d->setBlankAllowed(true);
                        d->setValue(blank ? QDate() : QDate(2026, 2, 14));
                    }
                    if (auto* tm = qobject_cast<TimeEdit*>(editor)) tm->setTime(QTime(10, 45));
                    if (auto* m = qobject_cast<MoneySpinBox*>(editor)) m->setValue(10);
                    const auto value = [&]() -> QString {
                        if (aware) {
                            if (t->isEditing()) {
                                try {
                                    t->post();
                                } catch (const DbError& e) {
                                    // Out of the field's range: refused naming it, nothing kept.
                                    t->cancel();
                                    return QStringLiteral("refused ") + e.fieldLabel();
                                }
                            }
                            return t->fieldByName(QString::fromLatin1(column)).asString();
                        }
                        return lineOf(editor)->text();
                    };
                    const QString old = value();
                    if (!aware) t->first();
                    const std::size_t before = qvtest::dialogs().shown().size();
                    bring(editor, door, QString::fromLatin1(text));
                    Outcome got{value(), {}};
                    for (auto it = qvtest::dialogs().shown().begin() + long(before);
                         it != qvtest::dialogs().shown().end(); ++it)
                        got.told << it->text;
                    if (t->isEditing()) t->cancel();
                    const bool refused =
                        !got.told.isEmpty() || got.value.startsWith(QLatin1String("refused"));
                    if (refused) {
                        // Named, and nothing of the text taken.
                        for (const QString& m : got.told)
                            EXPECT_TRUE(m.contains(QLatin1String("Pago"))) << m.toStdString();
                        if (!got.value.startsWith(QLatin1String("refused"))) {
                            EXPECT_EQ(got.value, old);
                        }
                        if (blank) {
                            EXPECT_TRUE(got.value.trimmed().isEmpty());
                        }
                    }
                    // The texts a kind's own sort takes for no value: refused, by every door.
                    const QString s = QString::fromLatin1(text);
                    const bool ownDate = s.count(QLatin1Char('/')) == 2;
                    const bool ownTime = s == QLatin1String("12:61") || s == QLatin1String("2530");
                    const bool ownAmount =
                        s == QLatin1String("1,234.56") || s == QLatin1String("1.250.75") ||
                        s == QLatin1String("-25,00") || s == QLatin1String("1.234.567,891");
                    if ((date && ownDate) || (time && !date && ownTime) || (money && ownAmount)) {
                        EXPECT_TRUE(refused) << got.value.toStdString();
                    }
                    if (!keys) {
                        keys = got;
                    } else {
                        EXPECT_EQ(got.value, keys->value)
                            << "the keys gave " << keys->value.toStdString();
                    }
                    if (keys && refused != (!keys->told.isEmpty() ||
                                            keys->value.startsWith(QLatin1String("refused"))))
                        ADD_FAILURE() << "refused by one door, not by the keys";
                    win.reset();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
            }
        }
    }
}

// A value typed, then the whole selected again and one that cannot be typed over it: the value
// typed before comes back, not the one before it (a package's time, the window's opening time);
// what the record stores is what the editor shows.
TEST_F(EditorGate, ARefusalAfterATypedValueGivesThatValueBack) {
    const struct {
        const char* kind;
        const char* first;
        const char* second;
        const char* shown;
    } cases[] = {
        {"TimeEdit", "1045", "2530", "10:45"},
        {"TimeEdit", "14:00", "12:61", "14:00"},
        {"DbTimeEdit", "10:45", "2530", "10:45"},
        {"DbTimeEdit", "1400", "12:61", "14:00"},
        {"DateEdit", "01/03/27", "31/04/27", "01/03/2027"},
        {"DbDateEdit", "01/03/2027", "29/02/27", "01/03/2027"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.first << " then " << c.second);
        QWidget* editor = nullptr;
        for (const TypedKind& k : editorKinds())
            if (k.name == QLatin1String(c.kind)) editor = windowFor(k.make(nullptr));
        ASSERT_NE(editor, nullptr);
        const bool time = QLatin1String(c.kind).contains(QLatin1String("Time"));
        t->refresh();
        t->first();
        if (QLatin1String(c.kind).startsWith(QLatin1String("Db")))
            bind(editor, time ? "REG_HORA" : "REG_DATA");
        if (auto* tm = qobject_cast<TimeEdit*>(editor)) tm->setTime(QTime(12, 0));
        if (auto* d = qobject_cast<DateEdit*>(editor)) d->setDate(QDate(2026, 2, 14));
        editor->setFocus();
        lineOf(editor)->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.first));
        const std::size_t before = qvtest::dialogs().shown().size();
        lineOf(editor)->selectAll();
        for (const QChar ch : QString::fromLatin1(c.second)) {
            QTest::keyClick(editor, ch.toLatin1());
            if (qvtest::dialogs().shown().size() > before) break;
        }
        QTest::keyClick(editor, Qt::Key_Tab);
        ASSERT_EQ(qvtest::dialogs().shown().size(), before + 1);
        EXPECT_TRUE(qvtest::dialogs().shown().back().text.startsWith(QLatin1String("Pago: ")));
        EXPECT_EQ(lineOf(editor)->text(), QString::fromLatin1(c.shown));
        if (t->isEditing()) {
            t->post();
            const QString column = time ? QStringLiteral("REG_HORA") : QStringLiteral("REG_DATA");
            const QString stored =
                db.connection()
                    .scalar(QStringLiteral("SELECT %1 FROM REG WHERE REG_ID = 1").arg(column))
                    .toString();
            EXPECT_EQ(stored, time ? QString::fromLatin1(c.shown) + QStringLiteral(":00")
                                   : QDate::fromString(QString::fromLatin1(c.shown),
                                                       QStringLiteral("dd/MM/yyyy"))
                                         .toString(Qt::ISODate));
        }
        win.reset();
    }
}

// A Qt date, time or decimal editor that is no kind of the list is found; one of the list is not.
TEST_F(EditorGate, AnEditorMadeOutsideTheListIsAStray) {
    QWidget window;
    window.setObjectName(QStringLiteral("W"));
    for (const TypedKind& kind : editorKinds()) kind.make(&window);
    EXPECT_EQ(strayEditors(window), QStringList());
    auto* date = new QDateEdit(&window);
    date->setObjectName(QStringLiteral("own"));
    auto* spin = new QDoubleSpinBox(&window);
    spin->setObjectName(QStringLiteral("amount"));
    auto* measure = new QDoubleSpinBox(&window);
    measure->setSuffix(QStringLiteral(" mm"));
    EXPECT_EQ(strayEditors(window), QStringList({QStringLiteral("QDateEdit own"),
                                                 QStringLiteral("QDoubleSpinBox amount")}));
}

// The amounts the money editors and the record's amount field read: the thousands before the
// decimal separator in threes, the point where no comma is a decimal point.
TEST(ParseAmount, ThousandsOnlyInThreesBeforeTheDecimalSeparator) {
    const struct {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"1.234,56", 1234.56},     {"1234.56", 1234.56},       {"250.75", 250.75},
        {"1.234.567", 1234567},    {"1,234.56", std::nullopt}, {"1.250.75", std::nullopt},
        {"12.34,5", std::nullopt}, {"1,2,3", std::nullopt},    {"-25,00", -25.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAmount(QString::fromLatin1(c.text)), c.amount);
    }
}
