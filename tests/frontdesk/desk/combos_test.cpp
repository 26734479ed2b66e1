// The combos of the check-in, check-out, reservation and consumption windows: each shows what it
// names (a guest's, a room's or a product's name, never a code), opens on that list where the
// clerk may choose, and what is chosen is the record's at once and what OK stores.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/multiroom/CompMultiRoom.h"
#include "platform/widgets/DbComboBox.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/RecordView.h"

using namespace desktest;
using qv::records::TwwDBLookupCombo;

namespace {

class Combos : public DeskCommands {
protected:
    void SetUp() override {
        DeskCommands::SetUp();
        room("000003", "103");
        room("000004", "104");
        for (const auto& [code, name, price] :
             {std::tuple{"000001", "Água", 3.0}, std::tuple{"000002", "Cerveja", 6.5}}) {
            insert("PRODUTO", {{u8("PRO_CODPRODUTO"), u8(code)},
                               {u8("PRO_PRODUTO"), u8(name)},
                               {u8("PRO_PRECOCUSTO"), 1},
                               {u8("PRO_PRECOVENDA"), price},
                               {u8("PRO_ESTOQATUAL"), 10}});
            insert("ACADPROD", {{u8("CODIGO"), u8("000000000") + u8(code).right(4)},
                                {u8("CODPRODUTO"), u8(code)},
                                {u8("NOME"), u8(name)},
                                {u8("SALDO_ATU"), 10}});
        }
        // 101 to Ana, 102 to Bruno, 103 to Ana: open stays; 104 free.
        savedStay("000001", "000001", "000001");
        savedStay("000002", "000002", "000002");
        savedStay("000003", "000003", "000001");
    }

    // The lookup combo a window shows for a field.
    static qv::widgets::DbLookupCombo* combo(QDialog& d, const char* field) {
        QWidget* editor = qv::records::editorFor(d, u8(field));
        if (auto* box = qobject_cast<TwwDBLookupCombo*>(editor)) return box->combo();
        return qobject_cast<qv::widgets::DbLookupCombo*>(editor);
    }
    static QStringList items(const qv::widgets::DbLookupCombo& c) {
        QStringList out;
        for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
        return out;
    }
};

// A row per window and combo: the window opened by its command, the combo of the name field with
// the items it lists and the text it shows, the choice made (none where the window shows the
// name only), the code beside it, and the record's column after the choice and in the file after
// OK.
TEST_F(Combos, EachWindowsCombosShowAndChooseWhatTheyName) {
    // The multi-room window in check-in mode leaves no list of free rooms behind it.
    dialogs().onExec(u8("TWinMultApart"), [](QDialog&) { return int(QDialog::Accepted); });
    qv::part<CompMultiRoom>().MultApart(u8("Checkin"));

    const auto checkOut = [this](const char* room) {
        return [this, room] {
            board(room);
            front().FechamentoExecute();
        };
    };
    const auto consumption = [this](const char* room) {
        return [this, room] {
            board(room);
            dialogs().onExec(u8("BuscBar"), [](QDialog& d) {
                static_cast<qv::records::TwwLookupDlg&>(d).userButton(1)->click();
                return int(QDialog::Accepted);
            });
            front().ConsumoExecute();
        };
    };
    const QStringList hospedes{u8("Ana"), u8("Bruno")};
    const QStringList produtos{u8("Água"), u8("Cerveja")};
    const struct Caso {
        const char* name;
        const char* window;
        std::function<void()> open;
        const char* field;  // of the name combo
        QStringList items;  // empty: not asked
        const char* shown;  // before the choice
        QVariant choice;    // null: the window shows the name only
        const char* after;  // shown after the choice
        const char* code;   // the read-only editor of the code beside it
        const char* column;
        const char* stored;  // in the record after the choice, and in the file after OK
        const char* file;    // the statement reading it back; null: OK not pressed
    } casos[] = {
        {"check-out of 101: its room",
         "EditRegFechEntr",
         checkOut("000001"),
         "Apartamento",
         {},
         "101",
         {},
         "101",
         nullptr,
         "ENT_CODAPARTAMENTO",
         "000001",
         nullptr},
        {"check-out of 102: its room",
         "EditRegFechEntr",
         checkOut("000002"),
         "Apartamento",
         {},
         "102",
         {},
         "102",
         nullptr,
         "ENT_CODAPARTAMENTO",
         "000002",
         nullptr},
        {"check-out of 103: its room",
         "EditRegFechEntr",
         checkOut("000003"),
         "Apartamento",
         {},
         "103",
         {},
         "103",
         nullptr,
         "ENT_CODAPARTAMENTO",
         "000003",
         nullptr},
        {"check-out of 102: its guest",
         "EditRegFechEntr",
         checkOut("000002"),
         "Hospede",
         {},
         "Bruno",
         {},
         "Bruno",
         nullptr,
         "ENT_CODHOSPEDE",
         "000002",
         nullptr},
        {"the stay of 101: its guest", "EditRegEntr",
         [this] {
             board("000001");
             front().EntradaExecute();
         },
         "Hospede", hospedes, "Ana", u8("000002"), "Bruno", "ENT_CODHOSPEDE", "ENT_CODHOSPEDE",
         "000002", "SELECT ENT_CODHOSPEDE FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'"},
        {"the stay of 101: its room",
         "EditRegEntr",
         [this] {
             board("000001");
             front().EntradaExecute();
         },
         "Apartamento",
         {u8("101"), u8("102"), u8("103"), u8("104")},
         "101",
         u8("000004"),
         "104",
         "ENT_CODAPARTAMENTO",
         "ENT_CODAPARTAMENTO",
         "000004",
         "SELECT ENT_CODAPARTAMENTO FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'"},
        {"a consumption line of 102: the product", "EditRegBar", consumption("000002"), "Produto",
         produtos, "", u8("000002"), "Cerveja", "BAR_CODPRODUTO", "BAR_CODPRODUTO", "000002",
         "SELECT BAR_CODPRODUTO || ' ' || BAR_VALORUNITARIO FROM BAR"
         " WHERE BAR_CODENTRADA = '000002'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        bool shown = false;
        qv::db::Dataset* record = nullptr;
        dialogs().onExec(u8(c.window), [&](QDialog& d) {
            shown = true;
            auto& form = static_cast<qv::records::TwwRecordViewForm&>(d);
            record = form.dataSet();
            qv::widgets::DbLookupCombo* box = combo(d, c.field);
            if (!box) {
                ADD_FAILURE() << "no combo for " << c.field;
                if (record->isEditing()) dialogs().answerMessage(mrNo);
                return int(QDialog::Rejected);
            }
            if (!c.items.isEmpty()) {
                EXPECT_EQ(items(*box), c.items);
            }
            EXPECT_EQ(box->currentText(), u8(c.shown));
            EXPECT_EQ(box->isReadOnly(), c.choice.isNull());
            if (!c.choice.isNull()) {
                EXPECT_TRUE(box->selectKey(c.choice));
            }
            EXPECT_EQ(box->currentText(), u8(c.after));
            EXPECT_EQ(record->field(u8(c.column)).asString(), u8(c.stored));
            if (c.code) {
                auto* code = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8(c.code)));
                EXPECT_TRUE(code && code->text() == u8(c.stored) && code->isReadOnly());
            }
            if (!c.file) {
                if (record->isEditing()) dialogs().answerMessage(mrNo);  // the closing: not saved
                return int(QDialog::Rejected);
            }
            return int(QDialog::Accepted);
        });
        c.open();
        EXPECT_TRUE(shown);
        if (c.file) {
            EXPECT_EQ(value(u8(c.file)).toString().section(QLatin1Char(' '), 0, 0), u8(c.stored))
                << messages().join(u8("|")).toStdString();
        }
    }
    // The product chosen brought its price.
    EXPECT_DOUBLE_EQ(value(u8("SELECT BAR_VALORUNITARIO FROM BAR")).toDouble(), 6.5);
}

}  // namespace
