// An import's undo removes only what its run made and nobody used since. Another desk (a process
// of its own) imports consumption lines onto Ana's open stay, categories or guests, and waits
// after its first share with the file free (the last share too: the run is finished after that
// pause); meanwhile a third desk checks Ana out or takes her stay's total as paid, or this desk
// gives an imported category a price package, makes an imported guest Ana's companion or changes
// an imported row's twin. Then the import is cancelled (its own desk undoes it), or its desk is
// killed (SIGKILL) and this desk, the next that looks, undoes it: the lines of the closed or saved
// stay, the category with its package, the guest with the companion row and the row with its
// changed twin are kept and named in the log, the rest goes, every row of the
// other desks is in the file, the closed stay's stored totals equal its lines and nothing points
// at a removed row (the consistency check at the end of every case).
#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "frontdesk/race/RaceFixture.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "windows/export/ImportExport.h"

using namespace racetest;

namespace {

struct Ending {
    const char* name;
    bool kill;  // the importing desk killed, the undo this desk's; else Cancel at that desk
};
void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class ImportUndo : public TwoDesks, public ::testing::WithParamInterface<Ending> {
protected:
    QString csv = qvtest::tempPath(QStringLiteral("importacao.csv"));

    void write(const QByteArray& bytes) {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    qvtest::OtherDeskOptions desk(const char* station) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        o.station = u8(station);
        return o;
    }
    // The import of `table` at another desk, paused after its first share while `meanwhile`
    // runs, then cancelled or killed and undone here. The lines its undo wrote to the log.
    QStringList importThenUndo(const char* table, const std::function<void()>& meanwhile) {
        qvtest::RunningDesk importer(desk("0A0B0C0D"), {u8("import"), csv, u8(table), u8("1")});
        const QString paused = importer.waitForLine({u8("paused"), u8("imported ")});
        EXPECT_EQ(paused, u8("paused")) << importer.output().toStdString();
        if (paused != u8("paused")) return {};
        meanwhile();
        QStringList log;
        if (GetParam().kill) {
            importer.kill();
            dialogs().answerMessage(qv::dlg::Ok);
            EXPECT_EQ(qv::gridexport::DesfazImportacoesInterrompidas(), 1);
            QFile f(qv::gridexport::arquivoLogImportacao());
            if (f.open(QIODevice::ReadOnly))
                log = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        } else {
            importer.tell("cancel\n");
            const qvtest::DeskRun r = importer.finish();
            EXPECT_TRUE(r.ran()) << r.errors.toStdString() << r.output.toStdString();
            for (const QString& line : r.output.split(QLatin1Char('\n')))
                if (line.startsWith(u8("log\t"))) log << line.mid(4);
        }
        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM QV_IMPORTADOS")), 0);
        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM QV_IMPORTACAO")), 0);
        return log;
    }
    double number(const QString& sql, const QVariantList& p = {}) {
        return conn().scalar(sql, p).toDouble();
    }
    // The log's lines about kept rows that give `reason`.
    static int kept(const QStringList& log, const char* reason) {
        int n = 0;
        for (const QString& l : log)
            if (l.startsWith(u8("Linha ")) && l.endsWith(u8(reason))) ++n;
        return n;
    }
};

const char* const kClosed =
    "sua hospedagem foi encerrada por outra estação depois da importação, foi mantido";
const char* const kUsed =
    "usado por outro registro depois da importação, foi mantido com o que depende dele";
const char* const kSaved =
    "sua hospedagem foi gravada por outra estação depois da importação, foi mantido";
const char* const kTwin =
    "seu cadastro correspondente (cliente, produto ou tributos) foi alterado por outra estação "
    "depois da importação, foi mantido";

}  // namespace

// Lines imported onto Ana's stay, then a third desk checks her out: every line the import had
// written stays with the closed stay (its bill as printed), named in the log.
TEST_P(ImportUndo, LinesOfAStayAnotherDeskClosed) {
    QByteArray bytes = "BAR_CODENTRADA;BAR_CODPRODUTO;BAR_QUANTIDADE;BAR_VALORUNITARIO\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "000001;000001;1;4.50\r\n";
    write(bytes);
    double written = 0;
    const QStringList log = importThenUndo("BAR", [&] {
        written = number(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = '000001'"));
        other({u8("checkout"), u8("000001")});
    });
    ASSERT_GT(written, 0);
    ASSERT_LE(written, 3000);
    EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_EQ(number(u8("SELECT COUNT(*) FROM BAR")), written);
    EXPECT_EQ(kept(log, kClosed), int(written)) << log.join(u8("\n")).toStdString();
}

// Lines imported onto Ana's open stay, then a third desk takes its whole total as paid (the
// check-in window's amount paid, saved): the stay is not closed, but saved since the import, so
// every line stays and nothing is owed (the undo would leave it paid 4,50 a line above its bill).
TEST_P(ImportUndo, LinesOfAnOpenStayAnotherDeskTookAsPaid) {
    QByteArray bytes = "BAR_CODENTRADA;BAR_CODPRODUTO;BAR_QUANTIDADE;BAR_VALORUNITARIO\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "000001;000001;1;4.50\r\n";
    write(bytes);
    double written = 0, total = 0;
    const QStringList log = importThenUndo("BAR", [&] {
        written = number(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = '000001'"));
        total = stayValue("ENT_TOTALGERAL");
        const qvtest::DeskRun r = other({u8("pay"), u8("000001"), QString::number(total, 'f', 2)});
        EXPECT_TRUE(r.output.contains(u8("paid"))) << r.output.toStdString();
    });
    ASSERT_GT(written, 0);
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_EQ(number(u8("SELECT COUNT(*) FROM BAR")), written);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), written * 4.5);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALPAGO"), total);
    EXPECT_DOUBLE_EQ(stayValue("ENT_PENDENCIAS"), 0);
    EXPECT_EQ(kept(log, kSaved), int(written)) << log.join(u8("\n")).toStdString();
}

// Guests or products imported, then this desk changes the twin the import's rules wrote with one
// of them (a guest's client record, a product's register record) or gives it a tax row: that row
// stays with its twin, the others go, and the log says why.
TEST_P(ImportUndo, ARowWhoseTwinAnotherDeskChanged) {
    const struct {
        const char* name;
        const char* table;
        const char* head;
        const char* row;
        const char* newest;  // the newest row of the import, by its code
        const char* change;  // the other desk's change of its twin, bound to that code
        const char* twin;    // the twin's rows of that code after the undo
    } cases[] = {
        {"client record edited", "HOSPEDE", "HOS_HOSPEDE;HOS_SEXO;HOS_CIDADE", "Hóspede %1;F;Rio",
         "SELECT MAX(HOS_CODHOSPEDE) FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN ('000001', '000002')",
         "UPDATE ACADCLIE SET LIMITE_CRED = 500 WHERE CODIGO = ?",
         "SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO = ? AND LIMITE_CRED = 500"},
        {"product register edited", "PRODUTO", "PRO_PRODUTO;PRO_PRECOVENDA", "Produto %1;2.50",
         "SELECT MAX(PRO_CODPRODUTO) FROM PRODUTO WHERE PRO_CODPRODUTO NOT IN ('000001', '000002')",
         "UPDATE ACADPROD SET NOME = 'Produto da outra estação' WHERE CODPRODUTO = ?",
         "SELECT COUNT(*) FROM ACADPROD WHERE CODPRODUTO = ? AND NOME = 'Produto da outra "
         "estação'"},
        {"product given a tax row", "PRODUTO", "PRO_PRODUTO;PRO_PRECOVENDA", "Produto %1;2.50",
         "SELECT MAX(PRO_CODPRODUTO) FROM PRODUTO WHERE PRO_CODPRODUTO NOT IN ('000001', '000002')",
         "INSERT INTO APRDTRIB (COD_PROD, UF, PERC_ICM) SELECT CODIGO, 'PE', 18 FROM ACADPROD"
         " WHERE CODPRODUTO = ?",
         "SELECT COUNT(*) FROM APRDTRIB WHERE COD_PROD IN (SELECT CODIGO FROM ACADPROD WHERE"
         " CODPRODUTO = ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = QByteArray(c.head) + "\r\n";
        for (int i = 0; i < 3000; ++i) bytes += QString::fromUtf8(c.row).arg(i).toUtf8() + "\r\n";
        write(bytes);
        const qint64 before =
            number(u8("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.table)));
        QString used;
        const QStringList log = importThenUndo(c.table, [&] {
            used = conn().scalar(u8(c.newest)).toString();
            conn().exec(u8(c.change), {used});
        });
        ASSERT_FALSE(used.isEmpty());
        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.table))),
                  before + 1);
        EXPECT_EQ(number(u8(c.newest)), used.toDouble());
        EXPECT_EQ(number(u8(c.twin), {used}), 1);
        EXPECT_EQ(kept(log, kTwin), 1) << log.join(u8("\n")).toStdString();
    }
}

// Categories imported, then this desk gives one of them a price package: that category stays
// with its package, the others go.
TEST_P(ImportUndo, ACategoryAnotherDeskGaveAPackage) {
    QByteArray bytes = "CAT_CATEGORIA\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "Categoria " + QByteArray::number(i) + "\r\n";
    write(bytes);
    QString used;
    const QStringList log = importThenUndo("CATEGORIA", [&] {
        used = conn()
                   .scalar(u8("SELECT MAX(CAT_CODCATEGORIA) FROM CATEGORIA"
                              " WHERE CAT_CODCATEGORIA <> '000001'"))
                   .toString();
        package(used.toUtf8().constData(), 90, 2, 120, "12:00:00", 0, 0);
    });
    ASSERT_FALSE(used.isEmpty());
    EXPECT_EQ(conn()
                  .scalar(u8("SELECT group_concat(CAT_CODCATEGORIA) FROM (SELECT CAT_CODCATEGORIA"
                             " FROM CATEGORIA ORDER BY 1)"))
                  .toString(),
              u8("000001,") + used);
    EXPECT_EQ(number(u8("SELECT COUNT(*) FROM PACOTES WHERE PCT_CODCATEGORIA = ?"), {used}), 1);
    EXPECT_EQ(kept(log, kUsed), 1) << log.join(u8("\n")).toStdString();
}

// Guests imported, then this desk adds one of them to Ana's stay as a companion: that guest stays
// with the companion row (its rule's refusal in the log), the others go.
TEST_P(ImportUndo, AGuestAnotherDeskMadeACompanion) {
    QByteArray bytes = "HOS_HOSPEDE;HOS_SEXO;HOS_CIDADE\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "Hóspede " + QByteArray::number(i) + ";F;Rio\r\n";
    write(bytes);
    QString used;
    const QStringList log = importThenUndo("HOSPEDE", [&] {
        used = conn()
                   .scalar(u8("SELECT MAX(HOS_CODHOSPEDE) FROM HOSPEDE"
                              " WHERE HOS_CODHOSPEDE NOT IN ('000001', '000002')"))
                   .toString();
        insert("ACOMPANHANTES",
               {{u8("ACO_CODENTRADA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), used}});
    });
    ASSERT_FALSE(used.isEmpty());
    EXPECT_EQ(conn()
                  .scalar(u8("SELECT group_concat(HOS_CODHOSPEDE) FROM (SELECT HOS_CODHOSPEDE"
                             " FROM HOSPEDE ORDER BY 1)"))
                  .toString(),
              u8("000001,000002,") + used);
    EXPECT_EQ(number(u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODHOSPEDE = ?"), {used}), 1);
    // The guests' own rule refuses that delete, and its words are what the log tells.
    const QStringList lines = log.filter(QRegularExpression(u8("^Linha \\d+: ")));
    ASSERT_EQ(lines.size(), 1) << log.join(u8("\n")).toStdString();
    EXPECT_TRUE(lines[0].contains(u8(": Atualmente existe(m) 1 registro(s) como acompanhante")))
        << lines[0].toStdString();
}

// Products or guests imported, then this desk ties some of them to its commerce registers: a
// product's register record to a supplier, a composition, a price list and a sale warranty, a
// guest's client record to a warranty. Those rows stay with their twins and the rows that name
// them, the others go, and the message counts the rows kept because others point at them.
TEST_P(ImportUndo, RowsAnotherDeskTiedToItsCommerceRegisters) {
    const struct {
        const char* name;
        const char* table;
        const char* head;
        const char* row;
        const char* newest;  // the imported rows' codes, newest first
        QStringList ties;    // one statement per row tied, bound to its code
        const char* tied;    // the tying rows still there after the undo
    } cases[] = {
        {"products",
         "PRODUTO",
         "PRO_PRODUTO;PRO_PRECOVENDA",
         "Produto %1;2.50",
         "SELECT PRO_CODPRODUTO FROM PRODUTO WHERE PRO_CODPRODUTO NOT IN ('000001', '000002') "
         "ORDER BY 1 DESC",
         {u8("INSERT INTO APRDFORN (COD_PROD, COD_FORN) SELECT CODIGO, '000009' FROM ACADPROD "
             "WHERE CODPRODUTO = ?"),
          u8("INSERT INTO APRDCOMP (CODIGO, PRODUTO, QUANTIDADE) SELECT CODIGO, '0000000000001', "
             "2 FROM ACADPROD WHERE CODPRODUTO = ?"),
          u8("INSERT INTO PRECOTBL (CODIGO, COD_PRODUTO, VALOR_UNI) SELECT '01', CODIGO, 3 FROM "
             "ACADPROD WHERE CODPRODUTO = ?"),
          u8("INSERT INTO VENDGRNT (CONTROLE, COD_PRODUTO, NRO_SERIE) SELECT 1, CODIGO, 'S-1' FROM "
             "ACADPROD WHERE CODPRODUTO = ?")},
         "SELECT (SELECT COUNT(*) FROM APRDFORN) + (SELECT COUNT(*) FROM APRDCOMP) + (SELECT "
         "COUNT(*) FROM PRECOTBL) + (SELECT COUNT(*) FROM VENDGRNT)"},
        {"guests",
         "HOSPEDE",
         "HOS_HOSPEDE;HOS_SEXO;HOS_CIDADE",
         "Hóspede %1;F;Rio",
         "SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN ('000001', '000002') "
         "ORDER BY 1 DESC",
         {u8("INSERT INTO VENDGRNT (CONTROLE, COD_PRODUTO, NRO_SERIE, COD_CLIENTE) VALUES (2, "
             "'0000000000001', 'S-2', ?)")},
         "SELECT COUNT(*) FROM VENDGRNT"},
    };
    conn().exec(u8("INSERT INTO ACADFORN (CODIGO, NOME) VALUES ('000009', 'Fornecedor')"));
    conn().exec(u8("INSERT INTO TBLPRECO (CODIGO, NOME) VALUES ('01', 'Balcão')"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"APRDFORN", "APRDCOMP", "PRECOTBL", "VENDGRNT"})
            conn().exec(u8("DELETE FROM %1").arg(QString::fromLatin1(t)));
        QByteArray bytes = QByteArray(c.head) + "\r\n";
        for (int i = 0; i < 3000; ++i) bytes += QString::fromUtf8(c.row).arg(i).toUtf8() + "\r\n";
        write(bytes);
        const qint64 before =
            number(u8("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.table)));
        QStringList used;
        const QStringList log = importThenUndo(c.table, [&] {
            qv::db::Statement st(conn(), u8(c.newest));
            while (used.size() < c.ties.size() && st.step()) used << st.value(0).toString();
            ASSERT_EQ(used.size(), c.ties.size());
            for (int i = 0; i < used.size(); ++i) conn().exec(c.ties[i], {used[i]});
        });
        ASSERT_EQ(used.size(), c.ties.size());
        // The tied rows stay, with their twins and the rows naming them; the others went.
        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.table))),
                  before + used.size());
        const QString twin = QString::fromLatin1(c.table) == u8("PRODUTO")
                                 ? u8("SELECT COUNT(*) FROM ACADPROD WHERE CODPRODUTO = ?")
                                 : u8("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO = ?");
        for (const QString& code : used) EXPECT_EQ(number(twin, {code}), 1) << code.toStdString();
        EXPECT_EQ(number(u8(c.tied)), used.size());
        EXPECT_EQ(kept(log, kUsed), used.size()) << log.join(u8("\n")).toStdString();
        const QString counted =
            QString::number(used.size()) +
            u8(" deles foram mantidos porque outros registros apontam para eles.");
        EXPECT_EQ(log.filter(counted).size(), 1) << log.join(u8("\n")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ImportUndo,
                         ::testing::Values(Ending{"Cancelled", false}, Ending{"Killed", true}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// Imported lines go to the stay their rows name, not to the room chosen on the board: with
// Bruno's stay selected, a consumption line and a call naming Ana's stay are Ana's, and her
// stored totals follow them.
TEST_F(TwoDesks, ImportedLinesGoToTheStayTheirRowsName) {
    savedStay("000002", "000002", "000002");
    storeTotals("000002");
    board("000002");
    QStringList log;
    const QList<QStringList> bar{{u8("BAR_CODENTRADA"), u8("BAR_CODPRODUTO"), u8("BAR_QUANTIDADE")},
                                 {u8("000001"), u8("000001"), u8("2")}};
    EXPECT_EQ(qv::gridexport::importa(dm.TBBar, bar, true, bar.value(0), log), 1);
    const QList<QStringList> lig{{u8("LIG_CODENTRADA"), u8("LIG_MINFALADO"), u8("LIG_MINVALOR")},
                                 {u8("000001"), u8("3"), u8("0.50")}};
    EXPECT_EQ(qv::gridexport::importa(dm.TBLig, lig, true, lig.value(0), log), 1);
    EXPECT_EQ(log.join(u8("\n")), QString());
    EXPECT_EQ(value(u8("SELECT group_concat(BAR_CODENTRADA) FROM BAR")).toString(), u8("000001"));
    EXPECT_EQ(value(u8("SELECT group_concat(LIG_CODENTRADA) FROM LIGACAO")).toString(),
              u8("000001"));
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 9);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 1.5);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR", "000002"), 0);
}

// An import never changes the bill of a guest who has left: with Ana's stay closed, each kind of
// line naming it is refused and named in the log, her stored figures unchanged, while the same
// line naming Bruno's open stay goes in and his totals follow it.
TEST_F(TwoDesks, ImportedLinesOntoAClosedStayAreRefused) {
    savedStay("000002", "000002", "000002");
    storeTotals("000002");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = '2026-04-08', ENT_HORASAIDA ="
           " '12:00:00' WHERE ENT_CODENTRADA = '000001'"));
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"
           " WHERE APA_CODAPARTAMENTO = '000001'"));
    storeTotals("000001");
    board("000002");
    const QString refused =
        u8("Linha 1: A hospedagem 000001 já foi encerrada: uma importação não lança valores "
           "nela. O registro não foi importado.");
    const struct {
        const char* name;
        qv::db::Dataset* table;
        const char* tableName;
        QStringList header;
        QStringList values;  // after the stay's code
        const char* stayColumn;
        const char* total;  // Bruno's stored figure the line moves
        double amount;
    } cases[] = {
        {"consumption",
         &dm.TBBar,
         "BAR",
         {u8("BAR_CODENTRADA"), u8("BAR_CODPRODUTO"), u8("BAR_QUANTIDADE")},
         {u8("000001"), u8("2")},
         "BAR_CODENTRADA",
         "ENT_TOTALBAR",
         9},
        {"call",
         &dm.TBLig,
         "LIGACAO",
         {u8("LIG_CODENTRADA"), u8("LIG_MINFALADO"), u8("LIG_MINVALOR")},
         {u8("3"), u8("0.50")},
         "LIG_CODENTRADA",
         "ENT_TOTALLIGACAO",
         1.5},
        {"surcharge",
         &dm.TBAcreDesc,
         "ACREDESC",
         {u8("CODENTRADA"), u8("VALOR"), u8("TIPO"), u8("DESCRICAO")},
         {u8("10"), u8("1"), u8("Taxa")},
         "CODENTRADA",
         "ENT_DESCACRESCGERAL",
         10},
    };
    const QStringList figures{u8("ENT_TOTALBAR"), u8("ENT_TOTALLIGACAO"), u8("ENT_DESCACRESCGERAL"),
                              u8("ENT_TOTALGERAL"), u8("ENT_TOTALPAGO")};
    const auto anas = [&] {
        QStringList out;
        for (const QString& f : figures)
            out << QString::number(stayValue(f.toLatin1().constData()), 'f', 2);
        return out;
    };
    const QStringList before = anas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = u8(c.tableName);
        const double brunoBefore = stayValue(c.total, "000002");
        const QList<QStringList> rows{c.header, QStringList{u8("000001")} + c.values,
                                      QStringList{u8("000002")} + c.values};
        QStringList log;
        EXPECT_EQ(qv::gridexport::importa(*c.table, rows, true, c.header, log), 1);
        EXPECT_EQ(log, QStringList{refused});
        EXPECT_EQ(
            value(u8("SELECT group_concat(%1) FROM %2").arg(u8(c.stayColumn), table)).toString(),
            u8("000002"));
        EXPECT_EQ(anas(), before);
        EXPECT_DOUBLE_EQ(stayValue(c.total, "000002"), brunoBefore + c.amount);
    }
}
