// A backup desk (a process of its own) stopped while it holds the claim and the file's read lock:
// this desk's save of a stay, a reservation, a call, a consumption line or a billing record, new
// or an edit, or of a check-out, waits the bound of a claim without progress and is refused
// naming that desk; the file holds no trace of it, and the window's record is still being edited
// with what was typed. Once the backup desk is gone, the same save pressed again saves once, its
// figures right.
#include <QDialog>
#include <QPushButton>
#include <csignal>
#include <functional>
#include <memory>

#include "finance/stock/StockLedger.h"
#include "frontdesk/race/RaceFixture.h"
#include "platform/db/BackupArchive.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/dialogs/DialogHost.h"

using namespace racetest;
using qv::db::Dataset;
using qv::db::DataSetState;

namespace {

using Comando = void (CompFrontDesk::*)();

class StalledBackup : public TwoDesks {
protected:
    static constexpr qint64 kBarLine = 7;  // 2 beers at 4.50 with their exit
    static constexpr qint64 kCall = 3;     // 10 minutes at 0.50
    qint64 account = 0;
    qint64 record = 0;  // a billing record of 200 in 2 instalments

    void SetUp() override {
        TwoDesks::SetUp();
        qv::db::setBackupStallLimitMs(300);
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8("000007")},
                           {u8("HOS_HOSPEDE"), u8("Joana")},
                           {u8("HOS_SALARIO"), 0},
                           {u8("HOS_ENDERECO"), u8("Rua A")},
                           {u8("HOS_BAIRRO"), u8("Centro")},
                           {u8("HOS_CIDADE"), u8("Recife")},
                           {u8("HOS_ESTADO"), u8("PE")},
                           {u8("HOS_CEP"), u8("50.000-000")},
                           {u8("HOS_CPF"), u8("529.982.247-25")}});
        QVariantMap a = fintest::accountRow();
        a.insert(u8("TipoInscricaoF"), false);
        insert("CONTACOBR", a);
        account = conn().lastInsertRowId();
        {
            qv::db::Transaction t(conn());
            insert("BAR", {{u8("BAR_CONTROLE"), kBarLine},
                           {u8("BAR_CODENTRADA"), u8("000001")},
                           {u8("BAR_CODPRODUTO"), u8("000001")},
                           {u8("BAR_DATA"), u8("2026-04-05")},
                           {u8("BAR_QUANTIDADE"), 2.0},
                           {u8("BAR_VALORUNITARIO"), 4.5},
                           {u8("BAR_VALORTOTAL"), 9.0}});
            qv::stock::writeExit(conn(), {kBarLine, u8("000001"), QDate(2026, 4, 5), 2});
            t.commit();
        }
        insert("LIGACAO", {{u8("LIG_CONTROLE"), kCall},
                           {u8("LIG_CODENTRADA"), u8("000001")},
                           {u8("LIG_DATALIGACAO"), u8("2026-04-05")},
                           {u8("LIG_HORALIGACAO"), u8("08:00:00")},
                           {u8("LIG_NUMCHAMADO"), u8("5550")},
                           {u8("LIG_MINFALADO"), 10.0},
                           {u8("LIG_MINVALOR"), 0.5},
                           {u8("LIG_TOTAL"), 5.0}});
        storeTotals("000001");
        booked("000001", "000002", "000001", QDate(2026, 4, 10), QTime(14, 0), QDate(2026, 4, 12),
               QTime(12, 0));
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }
    void TearDown() override {
        qv::db::setBackupStallLimitMs(0);
        for (Dataset* ds :
             {&dm.TBEntr, &dm.TBFechEntr, &dm.TBRes, &dm.TBBar, &dm.TBLig, &dm.TBCobr})
            if (ds->active() && ds->isEditing()) ds->cancel();
        TwoDesks::TearDown();
    }

    // A backup desk holding the claim and the file's read lock, stopped there.
    std::unique_ptr<qvtest::RunningDesk> stoppedBackup() {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        o.station = u8("0B0B0B0B");
        auto backup =
            std::make_unique<qvtest::RunningDesk>(o, QStringList{u8("backup-busy"), u8("held")});
        EXPECT_EQ(backup->waitForLine({u8("held")}), u8("held")) << backup->output().toStdString();
        EXPECT_EQ(::kill(pid_t(backup->pid()), SIGSTOP), 0);
        return backup;
    }

    // Every row these saves may write, as text.
    QString fingerprint() {
        return qvtest::rowsAsText(
            conn(),
            {"SELECT * FROM ENTRAHOSPEDE", "SELECT * FROM RESERVAS", "SELECT * FROM APARTAMENTO",
             "SELECT * FROM BAR", "SELECT * FROM LIGACAO", "SELECT * FROM ESTQPROD",
             "SELECT * FROM PAGAMENTOS", "SELECT * FROM COBRANCAS", "SELECT * FROM CONTACOBR",
             "SELECT * FROM QV_NUMERACAO", "SELECT CODIGO, SALDO_ATU FROM ACADPROD",
             "SELECT PRO_CODPRODUTO, PRO_ESTOQATUAL FROM PRODUTO"});
    }

    // A lookup window of the front desk opened by its command on the room's stay.
    std::function<void(std::function<void()>)> deskWindow(const char* window, Comando command) {
        return [this, window, command](std::function<void()> work) {
            board("000001");
            dialogs().onExec(u8(window), [work](QDialog&) {
                work();
                return int(QDialog::Accepted);
            });
            (front().*command)();
        };
    }
    static std::function<void(std::function<void()>)> atOnce() {
        return [](std::function<void()> work) { work(); };
    }
    double number(const QString& sql, const QVariantList& params = {}) {
        return value(sql, params).toDouble();
    }
};

}  // namespace

TEST_F(StalledBackup, ASaveRefusedForAStalledBackupKeepsWhatWasTypedAndSavesOnceAfter) {
    struct Caso {
        const char* name;
        std::function<void(std::function<void()>)> open;  // the window the save runs in
        Dataset* ds;
        std::function<void()> type;  // the record begun and its values typed
        const char* field;           // a typed value the record must keep
        QVariant typed;
        std::function<void()> saved;  // the figures once saved
    };
    Dataset& e = dm.TBEntr;
    Dataset& r = dm.TBRes;
    Dataset& b = dm.TBBar;
    Dataset& l = dm.TBLig;
    Dataset& c = dm.TBCobr;
    const std::vector<Caso> casos = {
        {"new stay", atOnce(), &e, [&] { newStay("000002", "000002"); }, "ENT_CODHOSPEDE",
         u8("000002"),
         [&] {
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO ="
                               " '000002' AND ENT_CODHOSPEDE = '000002'")),
                       1);
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 2);
             EXPECT_EQ(column("APARTAMENTO", "APA_CODAPARTAMENTO", u8("000002"), "APA_SITUACAO")
                           .toString(),
                       u8("OCUPADO"));
         }},
        {"stay edited", atOnce(), &e,
         [&] {
             if (!e.active()) e.open();
             ASSERT_TRUE(e.locate(u8("ENT_CODENTRADA"), u8("000001")));
             e.edit();
             e.field(u8("ENT_PREVISAO")).setValue(QDate(2026, 4, 10));
         },
         "ENT_PREVISAO", QDate(2026, 4, 10),
         [&] {
             EXPECT_EQ(
                 column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_PREVISAO").toString(),
                 u8("2026-04-10"));
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 2);
         }},
        {"new reservation", atOnce(), &r,
         [&] {
             if (!r.active()) r.open();
             r.append();
             set(r, {{"RES_CODAPARTAMENTO", u8("000002")},
                     {"RES_CODHOSPEDE", u8("000001")},
                     {"RES_CODFPAGTO", u8("000001")},
                     {"RES_CODPACOTE", familia},
                     {"RES_DATAENTRADA", QDate(2026, 4, 20)},
                     {"RES_HORAENTRADA", QTime(14, 0)},
                     {"RES_DATASAIDA", QDate(2026, 4, 22)},
                     {"RES_HORAPREVISAO", QTime(12, 0)}});
         },
         "RES_DATAENTRADA", QDate(2026, 4, 20),
         [&] {
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 2);
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODHOSPEDE = '000001'"
                               " AND RES_DATAENTRADA = '2026-04-20'")),
                       1);
         }},
        {"reservation edited", atOnce(), &r,
         [&] {
             if (!r.active()) r.open();
             ASSERT_TRUE(r.locate(u8("RES_CODRESERVA"), u8("000001")));
             r.edit();
             r.field(u8("RES_DATASAIDA")).setValue(QDate(2026, 4, 14));
         },
         "RES_DATASAIDA", QDate(2026, 4, 14),
         [&] {
             EXPECT_EQ(
                 column("RESERVAS", "RES_CODRESERVA", u8("000001"), "RES_DATASAIDA").toString(),
                 u8("2026-04-14"));
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 2);
         }},
        {"new consumption line", deskWindow("BuscBar", &CompFrontDesk::ConsumoExecute), &b,
         [&] {
             b.append();
             b.field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
             b.field(u8("BAR_QUANTIDADE")).setAsFloat(3);
         },
         "BAR_QUANTIDADE", 3.0,
         [&] {
             // 2 beers and 3 beers at 4.50; 5 of the 100 taken from the stock.
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 2);
             EXPECT_DOUBLE_EQ(number(u8("SELECT SUM(BAR_VALORTOTAL) FROM BAR")), 22.5);
             EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 22.5);
             EXPECT_DOUBLE_EQ(
                 number(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODPRODUTO = '000001'")), 95);
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL")), 2);
         }},
        {"consumption line edited", deskWindow("BuscBar", &CompFrontDesk::ConsumoExecute), &b,
         [&] {
             ASSERT_TRUE(b.locate(u8("BAR_CONTROLE"), kBarLine));
             b.edit();
             b.field(u8("BAR_QUANTIDADE")).setAsFloat(4);
         },
         "BAR_QUANTIDADE", 4.0,
         [&] {
             // The line of 2 now 4 beers (18.00) beside the new line of 3 (13.50): 7 taken.
             EXPECT_DOUBLE_EQ(
                 column("BAR", "BAR_CONTROLE", QString::number(kBarLine), "BAR_VALORTOTAL")
                     .toDouble(),
                 18);
             EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 31.5);
             EXPECT_DOUBLE_EQ(
                 number(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODPRODUTO = '000001'")), 93);
             EXPECT_DOUBLE_EQ(
                 number(u8("SELECT QUANTIDADE FROM ESTQPROD WHERE BAR_CONTROLE = ?"), {kBarLine}),
                 4);
         }},
        {"new call", deskWindow("BuscLig", &CompFrontDesk::LigacoesExecute), &l,
         [&] {
             l.append();
             l.field(u8("LIG_NUMCHAMADO")).setAsString(u8("5551"));
             l.field(u8("LIG_MINFALADO")).setAsFloat(4);
             l.field(u8("LIG_MINVALOR")).setAsFloat(0.75);
         },
         "LIG_NUMCHAMADO", u8("5551"),
         [&] {
             // 10 minutes at 0.50 and 4 at 0.75.
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO")), 2);
             EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 8);
         }},
        {"call edited", deskWindow("BuscLig", &CompFrontDesk::LigacoesExecute), &l,
         [&] {
             ASSERT_TRUE(l.locate(u8("LIG_CONTROLE"), kCall));
             l.edit();
             l.field(u8("LIG_MINFALADO")).setAsFloat(20);
         },
         "LIG_MINFALADO", 20.0,
         [&] {
             // 20 minutes at 0.50 and 4 at 0.75.
             EXPECT_DOUBLE_EQ(
                 column("LIGACAO", "LIG_CONTROLE", QString::number(kCall), "LIG_TOTAL").toDouble(),
                 10);
             EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 13);
         }},
        {"new billing record", atOnce(), &c,
         [&] {
             c.append();
             c.field(u8("NomeSacado")).setAsString(u8("Joana"));
             c.field(u8("ChaveContaCorrente")).setValue(account);
             c.field(u8("ValorBoleto")).setAsFloat(200);
             c.field(u8("NumRegCobr")).setAsInteger(2);
             c.field(u8("DataVencimento")).setAsDate(QDate(2026, 4, 30));
         },
         "ValorBoleto", 200.0,
         [&] {
             EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM COBRANCAS")), 1);
             record = value(u8("SELECT ChaveBoleto FROM COBRANCAS")).toLongLong();
             EXPECT_EQ(value(u8("SELECT group_concat(ValorCobr, ' ') FROM (SELECT ValorCobr FROM"
                                " PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc)"),
                             {record})
                           .toString(),
                       u8("100.0 100.0"));
             // The account's numbers: 00041 was the last, one taken per instalment.
             EXPECT_EQ(value(u8("SELECT ProximoNossoNumero FROM CONTACOBR")).toString(),
                       u8("00043"));
         }},
        {"billing record edited", atOnce(), &c,
         [&] {
             ASSERT_TRUE(c.locate(u8("ChaveBoleto"), record));
             c.edit();
             c.field(u8("ValorBoleto")).setAsFloat(300);
         },
         "ValorBoleto", 300.0,
         [&] {
             EXPECT_DOUBLE_EQ(
                 column("COBRANCAS", "ChaveBoleto", QString::number(record), "ValorBoleto")
                     .toDouble(),
                 300);
             EXPECT_EQ(value(u8("SELECT group_concat(ValorCobr, ' ') FROM (SELECT ValorCobr FROM"
                                " PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc)"),
                             {record})
                           .toString(),
                       u8("150.0 150.0"));
             EXPECT_EQ(value(u8("SELECT ProximoNossoNumero FROM CONTACOBR")).toString(),
                       u8("00043"));
         }},
        {"check-out", atOnce(), &dm.TBFechEntr,
         [&] {
             Dataset& f = dm.TBFechEntr;
             if (!f.active()) f.open();
             ASSERT_TRUE(f.locate(u8("ENT_CODENTRADA"), u8("000001")));
             set(f, {{"ENT_DATASAIDA", QDate(2026, 4, 5)}, {"ENT_HORASAIDA", QTime(9, 0)}});
         },
         "ENT_HORASAIDA", QTime(9, 0),
         [&] {
             EXPECT_EQ(
                 column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").toString(),
                 u8("09:00:00"));
             EXPECT_NE(column("APARTAMENTO", "APA_CODAPARTAMENTO", u8("000001"), "APA_SITUACAO")
                           .toString(),
                       u8("OCUPADO"));
         }},
    };
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.name);
        bool shown = false;
        k.open([&] {
            shown = true;
            k.type();
            ASSERT_TRUE(k.ds->isEditing());
            const DataSetState state = k.ds->state();
            const QString before = fingerprint();
            auto backup = stoppedBackup();
            dialogs().clearShown();
            dialogs().answerMessage(mrOk);
            EXPECT_FALSE(save(*k.ds));
            ASSERT_EQ(messages().size(), 1) << messages().join(u8(" | ")).toStdString();
            EXPECT_TRUE(messages()[0].startsWith(
                u8("A cópia de segurança (BackUp) feita pela estação 0B0B0B0B")))
                << messages()[0].toStdString();
            EXPECT_TRUE(messages()[0].contains(u8("não avança e nada foi gravado")));
            EXPECT_FALSE(dm.IBD.inTransaction());
            EXPECT_EQ(fingerprint(), before) << "written by a refused save";
            // The record still being edited, as typed.
            EXPECT_EQ(k.ds->state(), state);
            EXPECT_EQ(k.ds->field(u8(k.field)).value(), k.typed);

            backup->kill();
            dialogs().clearShown();
            EXPECT_TRUE(save(*k.ds)) << messages().join(u8(" | ")).toStdString();
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
        });
        ASSERT_TRUE(shown);
        k.saved();
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        const QStringList faults = consistency->faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
    }
}

// The same refusal through a line's record window and its OK: the window stays open on the
// record as typed, with the one message; its OK pressed again after the backup desk is gone
// saves the line once and closes it.
TEST_F(StalledBackup, TheRecordWindowStaysOpenWithWhatWasTyped) {
    const struct {
        const char* name;
        const char* list;
        const char* window;
        Comando command;
        Dataset* ds;
        std::vector<std::pair<const char*, QVariant>> typed;
        const char* table;
        const char* total;  // the stay's total of the kind, as the new line leaves it
        double expected;
    } casos[] = {
        {"consumption",
         "BuscBar",
         "EditRegBar",
         &CompFrontDesk::ConsumoExecute,
         &dm.TBBar,
         {{"BAR_CODPRODUTO", u8("000002")}, {"BAR_QUANTIDADE", 2.0}},
         "BAR",
         "ENT_TOTALBAR",
         9 + 2 * 3.0},
        {"call",
         "BuscLig",
         "EditRegLig",
         &CompFrontDesk::LigacoesExecute,
         &dm.TBLig,
         {{"LIG_NUMCHAMADO", u8("5552")}, {"LIG_MINFALADO", 6.0}, {"LIG_MINVALOR", 0.25}},
         "LIGACAO",
         "ENT_TOTALLIGACAO",
         5 + 6 * 0.25},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        const qint64 lines = rows(u8("SELECT COUNT(*) FROM ") + u8(c.table));
        int opened = 0, closed = 0;
        dialogs().onExec(u8(c.window), [&](QDialog& janela) -> int {
            ++opened;
            QObject::connect(&janela, &QDialog::finished, [&closed] { ++closed; });
            for (const auto& [field, v] : c.typed) c.ds->field(u8(field)).setValue(v);
            const QString before = fingerprint();
            auto backup = stoppedBackup();
            dialogs().clearShown();
            dialogs().answerMessage(mrOk);
            janela.findChild<QPushButton*>(u8("OKBtn"))->click();
            EXPECT_EQ(closed, 0) << "the window closed on a refused save";
            EXPECT_EQ(messages().size(), 1) << messages().join(u8(" | ")).toStdString();
            EXPECT_TRUE(messages().value(0).contains(u8("estação 0B0B0B0B")))
                << messages().value(0).toStdString();
            EXPECT_EQ(fingerprint(), before) << "written by a refused save";
            EXPECT_EQ(c.ds->state(), DataSetState::Insert);
            for (const auto& [field, v] : c.typed)
                EXPECT_EQ(c.ds->field(u8(field)).value(), v) << field;

            backup->kill();
            dialogs().clearShown();
            janela.findChild<QPushButton*>(u8("OKBtn"))->click();
            EXPECT_EQ(closed, 1);
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
            return janela.result();
        });
        dialogs().onExec(u8(c.list), [&](QDialog& lista) {
            lista.findChild<QPushButton*>(u8("UserButton1"))->click();
            return int(QDialog::Rejected);
        });
        board("000001");
        (front().*c.command)();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ") + u8(c.table)), lines + 1);
        EXPECT_DOUBLE_EQ(stayValue(c.total), c.expected);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}
