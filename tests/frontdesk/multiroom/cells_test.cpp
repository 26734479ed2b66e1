// The multi-room window's texts: dates, times, amounts and packages in the program's own formats
// whatever the language, the room picker's states translated, every column as wide as its texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>

#include "frontdesk/multiroom/MultiFixture.h"
#include "platform/models/DbGrid.h"
#include "ui/CompUi.h"
#include "ui/LangTable.h"
#include "windows/forms/FormShell.h"
#include "windows/records/LookupDialog.h"

using namespace multitest;

namespace {

class Cells : public Multi {
protected:
    CompMultiRoom& multi() { return qv::part<CompMultiRoom>(); }

    // Names the packages so the grid's Pacote column can be checked against "Cem" and "Oitenta".
    void SetUp() override {
        Multi::SetUp();
        conn().exec(u8("UPDATE PACOTES SET PCT_NOME = 'Cem' WHERE PCT_CODPACOTE = ?"), {cem});
        conn().exec(u8("UPDATE PACOTES SET PCT_NOME = 'Oitenta' WHERE PCT_CODPACOTE = ?"),
                    {oitenta});
    }
    // The program in English: the phrases these tests read.
    void english() {
        std::vector<qv::ui::LangRow> rows;
        for (const auto& [pt, en] : {std::pair{"LIVRE", "FREE"}, std::pair{"OCUPADO", "OCCUPIED"},
                                     std::pair{"Disponível", "Available"},
                                     std::pair{"Pacote de Preços", "Price Package"}}) {
            qv::ui::LangRow r;
            // Each row holds one text for each language, indexed by the language constants.
            r.text[std::size_t(qv::ui::kLangPt)] = u8(pt);
            r.text[std::size_t(qv::ui::kLangEn)] = u8(en);
            rows.push_back(r);
        }
        comp.RegLang.assign(std::move(rows));
        comp.CarregaListLang();
        comp.Assimilar = true;
        // Switches the program to English. Nothing switches it back within a test, so any case run
        // after this one stays in English.
        comp.ComboIndex = qv::ui::kLangEn;
    }
    void click(const char* button) {
        QPushButton* b = multi().window()->findChild<QPushButton*>(u8(button));
        // ASSERT only returns from this helper; the calling test carries on after a missing
        // button.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // The grid's text of a row's field.
    QString cell(int row, const char* field) {
        qv::models::DatasetModel* m = multi().grid()->datasetModel();
        // Reads the DisplayRole, which is the text as formatted by the grid, not the stored value.
        return m->data(m->index(row, m->columnOf(u8(field))), Qt::DisplayRole).toString();
    }
};

// A table of languages and date formats: the cells, the top row's pickers and the room picker
// write dates, times and amounts as the program does, never as the system does; each row shows
// its own package, of whatever category.
TEST_F(Cells, DatesTimesAmountsAndPackagesInTheProgramsFormats) {
    // Portuguese comes first, because once english() has run, the language stays English for the
    // rest of the loop.
    const struct {
        const char* name;
        bool english;
        const char* dateFormat;
        const char* date;  // 10/03/2026
        const char* free;
    } cases[] = {
        {"Portuguese", false, "dd/MM/yyyy", "10/03/2026", "LIVRE"},
        {"English", true, "dd/MM/yyyy", "10/03/2026", "FREE"},
        {"English, another date format", true, "yyyy-MM-dd", "2026-03-10", "FREE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.english) english();
        comp.DataFormato = u8(c.dateFormat);
        // Applied on every case and restored after the loop, so later tests run with dd/MM/yyyy.
        comp.AplicaFormatoData(comp.DataFormato);
        QStringList states;
        dialogs().onExec(u8("BuscHosp"), [](QDialog& d) {
            // Answers the guest lookup by moving to guest 000001 and accepting.
            static_cast<qv::records::TwwLookupDlg&>(d).dataSet()->locate(u8("HOS_CODHOSPEDE"),
                                                                         u8("000001"));
            return int(QDialog::Accepted);
        });
        // Collects every room's state as displayed and marks 000001 (Luxo) and 000004 (Simples),
        // so that adding makes one row of each category.
        dialogs().onExec(u8("BuscApart"), [&](QDialog& d) {
            auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
            qv::models::DatasetModel* m = dlg.grid()->datasetModel();
            qv::db::Dataset* ds = dlg.dataSet();
            for (int i = 0; i < m->rowCount(); ++i) {
                states << m->data(m->index(i, m->columnOf(u8("APA_SITUACAO")))).toString();
                const QString code =
                    ds->valueAt(i, ds->field(u8("APA_CODAPARTAMENTO"))).toString().trimmed();
                if (code == u8("000001") || code == u8("000004")) m->setMarked(i, true);
            }
            return int(QDialog::Accepted);
        });
        bool shown = false;
        const std::function<void()> inside = [&] {
            shown = true;
            CompMultiRoom& w = multi();
            w.WinMultApartDTEntrada->setDate(QDate(2026, 3, 10));
            w.WinMultApartDTHEntr->setTime(QTime(14, 5));
            w.WinMultApartDTSaida->setDate(QDate(2026, 3, 12));
            w.WinMultApartDTHSaida->setTime(QTime(9, 30));
            w.WinMultApartValPagto->setValue(1234.5);
            EXPECT_EQ(w.WinMultApartDTEntrada->text(), u8(c.date));
            EXPECT_EQ(w.WinMultApartDTHEntr->text(), u8("14:05"));
            // The amount keeps the program's own separators in every case, including English.
            EXPECT_EQ(w.WinMultApartValPagto->text(), u8("1.234,50"));
            click("WinMultApartAdic");
            // One row per marked room. On failure, the messages shown explain why the rows were
            // not added.
            ASSERT_EQ(dm.MMultEntr.recordCount(), 2) << messages().join(u8("|")).toStdString();
            // Without this check, an empty list would pass the loop below without checking
            // anything.
            EXPECT_FALSE(states.isEmpty());
            for (const QString& s : states) EXPECT_EQ(s, u8(c.free));
            for (int row = 0; row < 2; ++row) {
                // The Simples row is found by its room code, so the check does not depend on row
                // order.
                const bool simples =
                    dm.MMultEntr.valueAt(row, dm.MMultEntr.field(u8("ENT_CODAPARTAMENTO")))
                        .toString() == u8("000004");
                EXPECT_EQ(cell(row, "ENT_DATAENTRADA"), u8(c.date));
                EXPECT_EQ(cell(row, "ENT_HORAENTRADA"), u8("14:05"));
                EXPECT_EQ(cell(row, "ENT_HORAPREVISAO"), u8("09:30"));
                EXPECT_EQ(cell(row, "ENT_TOTALPAGO"), u8("R$ 1.234,50"));
                EXPECT_EQ(cell(row, "ENT_TOTALGERAL"), u8("R$ 0,00"));
                EXPECT_EQ(cell(row, "Pacote"), simples ? u8("Oitenta") : u8("Cem"));
            }
            // Every column as wide as its title and its texts (the last one stretches to the
            // grid's edge, which a window never shown does not have).
            qv::models::DbGrid* g = w.grid();
            qv::models::DatasetModel* m = g->datasetModel();
            QHeaderView* h = g->horizontalHeader();
            // Finds the visible column that is shown rightmost, by visual index rather than model
            // index.
            int last = -1;
            for (int col = 0; col < m->columnCount(); ++col)
                if (!g->isColumnHidden(col) &&
                    (last < 0 || h->visualIndex(col) > h->visualIndex(last)))
                    last = col;
            for (int col = 0; col < m->columnCount(); ++col) {
                if (g->isColumnHidden(col) || col == last) continue;
                SCOPED_TRACE(m->fieldNameAt(col).toStdString());
                // Each column must be at least as wide as its header's hint and as every one of
                // its cells' hints.
                EXPECT_GE(g->columnWidth(col), g->horizontalHeader()->sectionSizeHint(col));
                for (int row = 0; row < m->rowCount(); ++row)
                    EXPECT_GE(g->columnWidth(col), g->sizeHintForIndex(m->index(row, col)).width());
            }
        };
        // Runs the checks while the window is in exec, then accepts it.
        dialogs().onExec(u8("TWinMultApart"), [&](QDialog&) {
            inside();
            return int(QDialog::Accepted);
        });
        multi().MultApart(u8("Reserva"));
        // Proves the window was actually opened, so the checks inside ran.
        EXPECT_TRUE(shown);
    }
    comp.DataFormato = u8("dd/MM/yyyy");
    comp.AplicaFormatoData(comp.DataFormato);
}

// Every list of the rooms (the record windows' room pickers, the register's search) shows a
// room's state, stored in Portuguese, in the language in use, each time the list is opened again.
TEST_F(Cells, EveryListOfTheRoomsShowsTheirStateInTheLanguageInUse) {
    english();
    // Makes one room occupied, so both translated words are checked.
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO' WHERE APA_CODAPARTAMENTO ="
           " '000004'"));
    // Opened twice, to check that the translation is applied again on every reopen.
    for (int aberta = 1; aberta <= 2; ++aberta) {
        SCOPED_TRACE(aberta);
        // Closed first, so open() runs the query again.
        dm.QryApart.close();
        dm.QryApart.open();
        int vistos = 0;
        for (dm.QryApart.first(); !dm.QryApart.eof(); dm.QryApart.next()) {
            const qv::db::Field& estado = dm.QryApart.field(u8("APA_SITUACAO"));
            const bool ocupado =
                dm.QryApart.field(u8("APA_CODAPARTAMENTO")).asString() == u8("000004");
            EXPECT_EQ(estado.displayText(), ocupado ? u8("OCCUPIED") : u8("FREE"));
            EXPECT_EQ(estado.asString(), ocupado ? u8("OCUPADO") : u8("LIVRE"));  // as stored
            ++vistos;
        }
        // At least 000004 and one free room must have been seen.
        EXPECT_GE(vistos, 2);
    }
    dm.QryApart.close();
    // Every room is put back to LIVRE before TearDown runs its consistency check over the file.
    conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE'"));  // no stay holds it
}

// A date or time pasted into the top panel that makes none is refused naming the field by its
// caption, the value before kept.
TEST_F(Cells, ARefusedPasteInTheTopPanelNamesTheField) {
    bool shown = false;
    dialogs().onExec(u8("TWinMultApart"), [&](QDialog& d) {
        shown = true;
        // Shown, so the editors can take focus and receive the key events below.
        d.show();
        CompMultiRoom& w = multi();
        const struct {
            QAbstractSpinBox* editor;
            const char* pasted;
            const char* name;
        } cases[] = {
            {w.WinMultApartDTEntrada, "31/02/2027", "Entrada"},
            {w.WinMultApartDTSaida, "29/02/2027", "Saída"},
            {w.WinMultApartDTHSaida, "25:00", "Hora"},
        };
        // The refusal raises a message box that no handler answers, so that is allowed here.
        dialogs().allowUnanswered(true);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Clears earlier messages, so messages() holds only this case's.
            dialogs().clearShown();
            c.editor->setFocus();
            // Selecting everything makes the paste replace the whole text.
            c.editor->selectAll();
            const QString before = c.editor->text();
            QApplication::clipboard()->setText(u8(c.pasted));
            QTest::keyClick(c.editor, Qt::Key_V, Qt::ControlModifier);
            // Tab leaves the field, which is when the pasted text is checked.
            QTest::keyClick(c.editor, Qt::Key_Tab);
            const QStringList told = messages();
            EXPECT_EQ(told.size(), 1) << told.join(u8("|")).toStdString();
            // Skipped so front() is never called on an empty list.
            if (told.isEmpty()) continue;
            EXPECT_TRUE(told.front().startsWith(u8(c.name) + u8(": ")))
                << told.front().toStdString();
            // The value from before the paste must still be there.
            EXPECT_EQ(c.editor->text(), before);
        }
        // Rejected, so the window saves nothing.
        return int(QDialog::Rejected);
    });
    multi().MultApart(u8("Reserva"));
    EXPECT_TRUE(shown);
}

}  // namespace
