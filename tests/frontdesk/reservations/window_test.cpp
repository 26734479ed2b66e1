// The reservation window as a clerk uses it: combos that open on their lists, totals that follow
// each change and are what OK stores, every field and "+" button with its own name.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ResFixture.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "ui/CompUi.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordView.h"

using namespace restest;
using qv::records::TwwDBLookupCombo;

namespace {

const char* const kTotals[] = {"RES_VALORDIARIA", "RES_QTDDIARIA", "RES_TOTALDIARIA",
                               "RES_SUBTOTAL", "RES_TOTALGERAL"};

class Janela : public Reservas {
protected:
    qint64 economico = 0;  // a second package of the category, first by name

    void SetUp() override {
        Reservas::SetUp();
        economico = package("000001", 80, 2, 100, "12:00:00", 0, 0);
        conn().exec(u8("UPDATE PACOTES SET PCT_NOME = ? WHERE PCT_CODPACOTE = ?"),
                    {u8("Econômico"), economico});
        conn().exec(u8("UPDATE PACOTES SET PCT_NOME = ? WHERE PCT_CODPACOTE = ?"),
                    {u8("Família"), familia});
    }

    // The combo of a field, or a docked one by its name.
    static qv::widgets::DbLookupCombo* combo(QDialog& d, const char* field, const char* docked) {
        auto* box = field ? qobject_cast<TwwDBLookupCombo*>(qv::records::editorFor(d, u8(field)))
                          : d.findChild<TwwDBLookupCombo*>(u8(docked));
        return box ? box->combo() : nullptr;
    }
    // The clerk types into an editor and leaves it.
    static void type(QDialog& d, const char* field, const QVariant& v) {
        QWidget* w = qv::records::editorFor(d, u8(field));
        if (auto* date = qobject_cast<qv::widgets::DbDateEdit*>(w))
            date->setDate(v.toDate());
        else if (auto* time = qobject_cast<qv::widgets::DbTimeEdit*>(w))
            time->setTime(v.toTime());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(v.toString());
        else
            ADD_FAILURE() << "no editor for " << field;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) Q_EMIT spin->editingFinished();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) Q_EMIT edit->editingFinished();
    }
    // The clerk picks the item of a key in a combo.
    static void pick(qv::widgets::DbLookupCombo* c, const QVariant& key) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->selectKey(key)) << key.toString().toStdString();
    }
    QVariantMap totals() {
        QVariantMap out;
        for (const char* f : kTotals) out[u8(f)] = dm.TBRes.field(u8(f)).asFloat();
        return out;
    }
};

// Each combo of the window opens on its list (guests, the category's packages, payment methods,
// rooms) and writes its choice into the reservation at once.
TEST_F(Janela, ItsCombosOpenOnTheirListsAndWriteTheChoice) {
    board("000002");
    bool shown = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        shown = true;
        const struct {
            const char* field;
            const char* docked;
            const char* column;
            QVariant choice;
            int items;
        } cases[] = {
            {"Hospede", nullptr, "RES_CODHOSPEDE", u8("000002"), 2},
            {"Apartamento", nullptr, "RES_CODAPARTAMENTO", u8("000001"), 2},
            {nullptr, "DockPacote", "RES_CODPACOTE", familia, 2},
            {nullptr, "DockFPgto", "RES_CODFPAGTO", u8("000001"), 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.column);
            qv::widgets::DbLookupCombo* box = combo(d, c.field, c.docked);
            if (!box) {
                ADD_FAILURE() << "no combo";
                continue;
            }
            EXPECT_FALSE(box->isReadOnly());
            EXPECT_EQ(box->count(), c.items);
            pick(box, c.choice);
            EXPECT_EQ(dm.TBRes.field(u8(c.column)).asString(), c.choice.toString());
        }
        dialogs().answerMessage(mrYes);  // the changes abandoned
        return int(QDialog::Rejected);
    });
    front().ReservarExecute();
    EXPECT_TRUE(shown);
    EXPECT_EQ(reservations(), 0);
}

// The totals follow the period, the payers (the daily rate) and the package as they are changed,
// shown in the window as the program writes amounts; what OK stores is what was shown last.
TEST_F(Janela, TotalsFollowEachChangeAndAreWhatOkStores) {
    board("000002");
    const struct Step {
        const char* change;
        std::function<void(QDialog&)> act;
        double daily;
        int days;
    } steps[] = {
        {"the period, on the category's first package",
         [](QDialog& d) {
             type(d, "RES_DATAENTRADA", QDate(2026, 5, 1));
             type(d, "RES_HORAENTRADA", QTime(14, 0));
             type(d, "RES_DATASAIDA", QDate(2026, 5, 3));
             type(d, "RES_HORAPREVISAO", QTime(12, 0));
         },
         80, 2},
        {"a day more", [](QDialog& d) { type(d, "RES_DATASAIDA", QDate(2026, 5, 4)); }, 80, 3},
        {"the family package",
         [this](QDialog& d) { pick(combo(d, nullptr, "DockPacote"), familia); }, 120, 3},
        {"three paying guests: the rate above two persons",
         [](QDialog& d) { type(d, "RES_QTDPAGANTES", 3); }, 160, 3},
    };
    QVariantMap shownLast;
    bool shown = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        shown = true;
        qv::db::Dataset& r = dm.TBRes;
        pick(combo(d, "Hospede", nullptr), u8("000001"));
        pick(combo(d, nullptr, "DockFPgto"), u8("000001"));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.change);
            s.act(d);
            EXPECT_DOUBLE_EQ(r.field(u8("RES_VALORDIARIA")).asFloat(), s.daily);
            EXPECT_EQ(r.field(u8("RES_QTDDIARIA")).asInteger(), s.days);
            EXPECT_DOUBLE_EQ(r.field(u8("RES_TOTALDIARIA")).asFloat(), s.daily * s.days);
            EXPECT_GE(r.field(u8("RES_TOTALGERAL")).asFloat(), s.daily * s.days);
            // The window shows them.
            for (const char* f : {"RES_TOTALDIARIA", "RES_TOTALGERAL"}) {
                auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8(f)));
                if (!edit) {
                    ADD_FAILURE() << "no editor for " << f;
                    continue;
                }
                EXPECT_EQ(qv::widgets::parseAmount(edit->text()).value_or(-1),
                          r.field(u8(f)).asFloat())
                    << f << " shows " << edit->text().toStdString();
            }
            shownLast = totals();
        }
        return int(QDialog::Accepted);
    });
    front().ReservarExecute();
    ASSERT_TRUE(shown);
    ASSERT_EQ(reservations(), 1) << messages().join(u8("|")).toStdString();
    for (const char* f : kTotals)
        EXPECT_DOUBLE_EQ(value(u8("SELECT %1 FROM RESERVAS").arg(u8(f))).toDouble(),
                         shownLast.value(u8(f)).toDouble())
            << f;
}

// No two fields share a label, no two "+" buttons a name or a picture: each "+" shows the
// picture of what it opens (never a bare "+") and says it in words.
TEST_F(Janela, EveryFieldAndPlusButtonHasItsOwnName) {
    board("000002");
    QStringList labels, plus;
    QList<QImage> pictures;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->buddy() && !l->isHidden()) labels << l->text();
        for (QToolButton* b : d.findChildren<QToolButton*>())
            if (b->text() == u8("+")) {
                SCOPED_TRACE(b->objectName().toStdString());
                EXPECT_FALSE(b->toolTip().isEmpty());
                EXPECT_EQ(b->accessibleName(), b->toolTip());
                EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
                EXPECT_FALSE(b->icon().isNull());
                plus << b->toolTip();
                pictures << b->icon().pixmap(16, 16).toImage();
            }
        dialogs().answerMessage(mrYes);
        return int(QDialog::Rejected);
    });
    front().ReservarExecute();
    EXPECT_EQ(plus.size(), 3);
    EXPECT_EQ(QSet<QString>(plus.cbegin(), plus.cend()).size(), plus.size())
        << plus.join(u8("|")).toStdString();
    for (int i = 0; i < pictures.size(); ++i)
        for (int j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j])
                << plus[i].toStdString() << " / " << plus[j].toStdString();
    EXPECT_GE(labels.size(), 30);
    QStringList twice;
    for (const QString& l : labels)
        if (labels.count(l) > 1 && !twice.contains(l)) twice << l;
    EXPECT_TRUE(twice.isEmpty()) << twice.join(u8("|")).toStdString();
}

}  // namespace

// The times of the reservation window show hh:mm: "12:00" typed key by key over a time with
// seconds stores 12:00:00, and a reservation typed to start at 12:00 does not clash with one
// ending at 12:00; a time that does not exist ("2530", "12:61") is told and the previous one comes
// back whole, in the window and in the record.
TEST_F(Janela, ATimeTypedIsTheTimeShownAndARefusedOneGivesThePreviousBack) {
    newReservation("000002", QDate(2026, 5, 1), QTime(8, 0), QDate(2026, 5, 1), QTime(12, 0));
    dm.TBRes.post();
    ASSERT_EQ(reservations(), 1);
    board("000002");
    bool shown = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        shown = true;
        d.show();
        QApplication::setActiveWindow(&d);
        pick(combo(d, "Hospede", nullptr), u8("000001"));
        pick(combo(d, nullptr, "DockFPgto"), u8("000001"));
        type(d, "RES_DATAENTRADA", QDate(2026, 5, 1));
        type(d, "RES_DATASAIDA", QDate(2026, 5, 3));
        type(d, "RES_HORAPREVISAO", QTime(10, 45));
        dialogs().allowUnanswered(true);
        const auto typeKeys = [&d, this](const char* field, const char* keys) {
            auto* time =
                qobject_cast<qv::widgets::DbTimeEdit*>(qv::records::editorFor(d, u8(field)));
            if (!time) {
                ADD_FAILURE() << "no time editor for " << field;
                return;
            }
            time->setFocus();
            time->selectAll();
            const std::size_t told = dialogs().shown().size();
            for (const QChar c : u8(keys)) {
                QTest::keyClick(time, c.toLatin1());
                if (dialogs().shown().size() > told) break;
            }
            if (dialogs().shown().size() == told) QTest::keyClick(time, Qt::Key_Tab);
        };
        for (const char* refused : {"2530", "12:61"}) {
            SCOPED_TRACE(refused);
            dialogs().clearShown();
            typeKeys("RES_HORAPREVISAO", refused);
            EXPECT_EQ(dialogs().messagesShown().size(), 1);
            EXPECT_TRUE(
                dialogs().messagesShown().value(0).endsWith(u8("A hora digitada não existe.")))
                << dialogs().messagesShown().value(0).toStdString();
            auto* exit =
                qobject_cast<QDateTimeEdit*>(qv::records::editorFor(d, u8("RES_HORAPREVISAO")));
            EXPECT_NE(exit, nullptr);
            if (exit) {
                EXPECT_EQ(exit->text(), u8("10:45"));
            }
            EXPECT_EQ(dm.TBRes.field(u8("RES_HORAPREVISAO")).asTime(), QTime(10, 45));
        }
        // A time with seconds the editor does not show (the moment a window opened): typed over,
        // they are not kept.
        auto* entry =
            qobject_cast<QDateTimeEdit*>(qv::records::editorFor(d, u8("RES_HORAENTRADA")));
        EXPECT_NE(entry, nullptr);
        if (entry) entry->setTime(QTime(2, 14, 48));
        dialogs().clearShown();
        typeKeys("RES_HORAENTRADA", "12:00");
        EXPECT_EQ(dm.TBRes.field(u8("RES_HORAENTRADA")).asTime(), QTime(12, 0));
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("|")).toStdString();
        return int(QDialog::Accepted);
    });
    front().ReservarExecute();
    ASSERT_TRUE(shown);
    EXPECT_EQ(reservations(), 2) << messages().join(u8("|")).toStdString();
    EXPECT_EQ(value(u8("SELECT RES_HORAENTRADA FROM RESERVAS WHERE RES_DATASAIDA = '2026-05-03'"))
                  .toString(),
              u8("12:00:00"));
}
