/*
 * A search-window fixture on a fresh database seeded with twelve guests, four closings, one open
 * stay and four billing rows. Its helpers open the search window through NewBuscWin with a handler
 * that runs while the window is modal, and wait for the tab lists that arrive through the event
 * loop. They also pick or list tabs by their data and read grid columns in grid order. The PrintTo
 * overloads let googletest print QString and QStringList values as text in failed expectations.
 */
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <functional>
#include <ostream>

#include "data/registers/RegFixture.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DbGrid.h"
#include "windows/search/BuscWin.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace searchtest {

using qv::search::TBuscWin;
using regtest::u8;

// The hubs on a fresh database holding a dozen guests (persons and companies, with their
// countries and states), closings of some of them, an open stay and billing records.
class Busca : public regtest::Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        comp.LangPadrao = comp.Langpt;  // the base language: titles as written
        // A null pointer leaves that column out of the inserted row. The seed holds two guests
        // named "Ana Souza", 000001 and 000004. It also has " brasil " and "sp" on 000002 and a
        // lower-case name on 000011.
        struct Hospede {
            const char* code;
            const char* name;
            bool company;
            const char* birth;
            const char* country;
            const char* state;
        };
        const Hospede hospedes[] = {
            {"000001", "Ana Souza", false, "1980-05-01", "BRASIL", "SP"},
            {"000002", "Antonio Lima", false, "1975-03-10", " brasil ", "sp"},
            {"000003", "Amelia Costa", false, "1990-01-01", "COTE D'IVOIRE", "AB"},
            {"000004", "Ana Souza", false, "1970-02-02", "BRASIL", "RJ"},
            {"000005", "Acme Ltda", true, nullptr, "BRASIL", "SP"},
            {"000006", "Alfa Turismo", true, nullptr, nullptr, nullptr},
            {"000007", "Bruno Dias", false, "1985-07-07", "PORTUGAL", nullptr},
            {"000008", "Carlos Pereira", false, "1960-12-12", "BRASIL", "MG"},
            {"000009", "Carla Mendes", false, "2000-06-06", nullptr, "MG"},
            {"000010", "Beta Hotelaria", true, nullptr, nullptr, "RJ"},
            {"000011", "abel nunes", false, "1999-09-09", nullptr, nullptr},
            {"000012", "Davi Rocha", false, "1995-04-04", "COTE D'IVOIRE", nullptr},
        };
        for (const Hospede& h : hospedes) {
            // HOS_PESJUR is 1 for companies and 0 for persons. Companies get no birth date.
            QVariantMap v{{u8("HOS_CODHOSPEDE"), u8(h.code)},
                          {u8("HOS_HOSPEDE"), u8(h.name)},
                          {u8("HOS_SALARIO"), 0},
                          {u8("HOS_PESJUR"), h.company ? 1 : 0}};
            if (h.birth) v.insert(u8("HOS_DATANASCIMENTO"), u8(h.birth));
            if (h.country) v.insert(u8("HOS_PAIS"), u8(h.country));
            if (h.state) v.insert(u8("HOS_ESTADO"), u8(h.state));
            insert("HOSPEDE", v);
        }
        category("000001", "Luxo");
        room("000001", "101");
        room("000002", "102");
        // Closings: code, room, guest, exit date, amount due; and one open stay.
        struct Fechamento {
            const char* code;
            const char* room;
            const char* guest;
            const char* exit;
            double due;
        };
        // 000002 owes nothing at the cent: the float an older file's sums leave (186,11 + 5,83
        // - 191,94, about 3e-14).
        const Fechamento fechamentos[] = {
            {"000001", "000001", "000001", "2024-03-02", 150.0},
            {"000002", "000002", "000008", "2024-03-05", 186.11 + 5.83 - 191.94},
            {"000003", "000001", "000009", "2024-02-20", 40.0},
            {"000004", "000002", "000005", "2024-03-08", 0.0}};
        // Every closing shares the 2024-02-01 12:00 entry and payment method 000001. Only the
        // room, guest, exit date and amount due vary, with 000004 owing exactly 0.
        for (const Fechamento& f : fechamentos)
            insert("ENTRAHOSPEDE", {{u8("ENT_CODENTRADA"), u8(f.code)},
                                    {u8("ENT_CODAPARTAMENTO"), u8(f.room)},
                                    {u8("ENT_CODHOSPEDE"), u8(f.guest)},
                                    {u8("ENT_DATAENTRADA"), u8("2024-02-01")},
                                    {u8("ENT_HORAENTRADA"), u8("12:00:00")},
                                    {u8("ENT_DATASAIDA"), u8(f.exit)},
                                    {u8("ENT_HORASAIDA"), u8("11:00:00")},
                                    {u8("ENT_PENDENCIAS"), f.due},
                                    {u8("ENT_CODFPAGTO"), u8("000001")}});
        stay("000005", "000001", "000007");  // open: never a closing
        // Billing records: payer, state, stay, document date, payment date.
        struct Cobranca {
            const char* payer;
            const char* state;
            const char* stay;
            const char* dataDoc;
            const char* paid;
        };
        // Ana Souza has two rows on stay 000001, one paid and one not. Bruno Dias is billed in RJ
        // although his guest row has no state. Only his row carries a DataDoc.
        const Cobranca cobrancas[] = {{"Ana Souza", "SP", "000001", nullptr, "2024-03-03"},
                                      {"Ana Souza", "SP", "000001", nullptr, nullptr},
                                      {"Carlos Pereira", "MG", "000002", nullptr, "2024-03-06"},
                                      {"Bruno Dias", "RJ", "000001", "2024-03-01", nullptr}};
        for (const Cobranca& c : cobrancas) {
            QVariantMap v{{u8("NomeSacado"), u8(c.payer)},
                          {u8("EstadoSacado"), u8(c.state)},
                          {u8("BOL_CODENTRADA"), u8(c.stay)},
                          {u8("DataVencimento"), u8("2024-03-15")}};
            if (c.dataDoc) v.insert(u8("DataDoc"), u8(c.dataDoc));
            if (c.paid) v.insert(u8("DataPagamento"), u8(c.paid));
            insert("COBRANCAS", v);
        }
    }

    // Resets MultiChoice, so a test that turns it on leaves it off for the next.
    void TearDown() override { comp.MultiChoice = false; }

    // Opens a search window; fill runs while it is open and answers it.
    bool busca(const NewBuscWinArgs& args, const std::function<int(TBuscWin&)>& fill) {
        // The handler must be registered before NewBuscWin, because the window runs modally inside
        // that call. Fill's return value is the window's answer, and busca returns NewBuscWin's
        // result.
        dialogs().onExec(u8("TBuscWin"),
                         [fill](QDialog& d) { return fill(static_cast<TBuscWin&>(d)); });
        return comp.NewBuscWin(args);
    }
    NewBuscWinArgs hospedes(int coluna = 0) {
        // Guest search on the given column, numbered one past the active window.
        return {.Tabela = &dm.TBHosp,
                .Coluna = coluna,
                .Tipo = u8("Cliente"),
                .Relatorio = u8("&Relatórios"),
                .WinNum = comp.WinAtivo + 1};
    }

    // Waits for the tab task's lists to reach the window (they come through the event loop).
    static void esperaAbas(TBuscWin& w) {
        // QSignalSpy sees only emissions made after it is created. So a window whose tabs are
        // already loaded returns at once, rather than waiting on a signal that has already fired.
        // The wait spins the event loop for up to 20 s.
        if (w.tabsLoaded()) return;
        QSignalSpy chegou(&w, &TBuscWin::tabsReady);
        ASSERT_TRUE(chegou.wait(20000)) << "the tabs never came";
    }
    static bool escolheAba(QTabBar* bar, const QString& value) {
        // Index 0 is never matched. Returns false when no later tab carries the value, leaving the
        // current tab as it was.
        for (int i = 1; i < bar->count(); ++i)
            if (bar->tabData(i).toString() == value) {
                bar->setCurrentIndex(i);
                return true;
            }
        return false;
    }
    static QStringList abasVisiveis(QTabBar* bar) {
        QStringList out;
        // Tab 0 is skipped, and hidden tabs are left out.
        for (int i = 1; i < bar->count(); ++i)
            if (bar->isTabVisible(i)) out << bar->tabData(i).toString();
        return out;
    }
    // A column of the grid's rows, in the grid's order.
    static QStringList coluna(TBuscWin& w, const char* field) {
        QStringList out;
        qv::db::Dataset* ds = w.gridDataSet();
        // An empty list when the grid has no dataset or the dataset is closed.
        if (!ds || !ds->active()) return out;
        const qv::db::Field& f = ds->field(u8(field));
        for (int r = 0; r < ds->recordCount(); ++r) out << ds->valueAt(r, f).toString();
        return out;
    }
    static QString atual(TBuscWin& w, const char* field) {
        qv::db::Dataset* ds = w.gridDataSet();
        // An empty string when there is no dataset, it is closed or it has no rows; otherwise the
        // current row's value.
        return ds && ds->active() && !ds->isEmpty() ? ds->field(u8(field)).asString() : QString();
    }
};

}  // namespace searchtest
