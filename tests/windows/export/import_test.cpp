#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <iostream>
#include <vector>

#include "data/registers/RegFixture.h"
#include "platform/xls/Xls.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "ui/LangTable.h"
#include "windows/export/GridExport.h"
#include "windows/export/ImportExport.h"

using namespace regtest;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Importacao : public Regras {
protected:
    QString csv = qvtest::tempPath(QStringLiteral("hospedes.csv"));
    void write(const QByteArray& bytes) {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A guests' file of n rows; the row `unnamed` (from 1) without a name, which the rules
    // refuse.
    void guests(int n, int unnamed = 0) {
        QByteArray bytes = "HOS_HOSPEDE;HOS_SEXO;HOS_CIDADE\r\n";
        for (int i = 1; i <= n; ++i)
            bytes += (i == unnamed ? QByteArray() : "H\xC3\xB3spede " + QByteArray::number(i)) +
                     ";F;Rio\r\n";
        write(bytes);
    }
    qvtest::OtherDeskOptions otherDesk() {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        return o;
    }
    // The import's marks in the file: its runs and marked rows.
    qint64 marks() {
        qint64 n = 0;
        for (const char* t : {"QV_IMPORTACAO", "QV_IMPORTADOS"})
            if (conn().tableExists(u8(t)))
                n += value(u8("SELECT COUNT(*) FROM ") + u8(t)).toLongLong();
        return n;
    }
    // The wizard answered with the file.
    void wizard(const QString& file) {
        dialogs().onExec(QStringLiteral("ImportDialog"), [file](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->setText(file);
            return int(QDialog::Accepted);
        });
    }
    // Yes to the warning, the table and the direction chosen.
    void choose(int table, int direction) {
        dialogs().answerMessage(qv::dlg::Yes);
        dialogs().answerChoice(QStringLiteral("ImportExportListOPC"), table);
        dialogs().answerChoice(QStringLiteral("ImportExportOPC"), direction);
    }
};

}  // namespace

// Three guests, one without a name: two go in through the guests' rules (codes and client twins),
// the third is named in Erro.log and nothing of it is written.
TEST_F(Importacao, RowsGoInThroughTheTablesRulesAndTheRefusedOnesAreLogged) {
    login();
    write(
        "HOS_HOSPEDE;HOS_SEXO;HOS_CIDADE\r\nAna Lima;F;Rio\r\n\"Bruno; Filho\";M;\"S\xC3\xA3o "
        "Paulo\"\r\n;M;Rio\r\n");
    choose(0, 0);
    dialogs().onExec(QStringLiteral("ImportDialog"), [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->setText(csv);
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("Titulos"))->isChecked());
        return int(QDialog::Accepted);
    });
    dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::ImportExpotExecute();

    EXPECT_EQ(value(u8("SELECT group_concat(HOS_CODHOSPEDE || '=' || HOS_HOSPEDE, '|') FROM "
                       "(SELECT * FROM HOSPEDE ORDER BY 1)"))
                  .toString(),
              u8("000001=Ana Lima|000002=Bruno; Filho"));
    EXPECT_EQ(value(u8("SELECT CIDADE FROM ACADCLIE WHERE CODIGO = '000002'")).toString(),
              u8("São Paulo"));
    const QString logText = QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(qv::gridexport::arquivoLogImportacao()).constData(), &st),
              0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QStringList lines = logText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith(u8("Linha 3: "))) << qPrintable(l);
    EXPECT_TRUE(dialogs().messagesShown().last().startsWith(u8("2 de 3 registro(s) importado(s)")));
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o ítem \"Importar/Exportar Dados\" no menu "
                        "\"Utilitários\" o usuário: joao nome: João Silva")));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The import and export dialogs: every label with an accelerator takes it to its control, so
// none shows its "&" (the file's name, in a row with its button, too).
TEST_F(Importacao, TheDialogsLabelsLeadToTheirControls) {
    for (const auto& [direction, window] : {std::pair{0, "ImportDialog"}, {1, "ExportDialog"}}) {
        SCOPED_TRACE(window);
        choose(0, direction);
        int labels = 0;
        dialogs().onExec(QLatin1String(window), [&](QDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>()) {
                if (!l->text().contains(QLatin1Char('&'))) continue;
                ++labels;
                EXPECT_NE(l->buddy(), nullptr) << qPrintable(l->text());
            }
            auto* arquivo = d.findChild<QLineEdit*>(QStringLiteral("Arquivo"));
            bool found = false;
            for (QLabel* l : d.findChildren<QLabel*>())
                found |= l->buddy() == arquivo && l->text() == u8("&Arquivo:");
            EXPECT_TRUE(found);
            return int(QDialog::Rejected);
        });
        guest("000001", "Carla Souza");  // an export asks only for a table with rows
        qv::gridexport::ImportExpotExecute();
        conn().exec(u8("DELETE FROM HOSPEDE"));
        EXPECT_GE(labels, direction == 0 ? 3 : 2);
    }
}

TEST_F(Importacao, WithoutTheRightNothingIsAsked) {
    comp.MenuItemEnabledHook = [](const QString& item) {
        return item != QLatin1String("ImportarExportarDados");
    };
    dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::ImportExpotExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
}

// Export then import: the guests come back with the same names, through an .xls sheet.
TEST_F(Importacao, WhatIsExportedImportsBack) {
    guest("000001", "Carla Souza");
    guest("000002", "Davi & Filhos; Ltda");
    const QString sheet = qvtest::tempPath(QStringLiteral("hospedes.xls"));
    choose(0, 1);
    dialogs().onExec(QStringLiteral("ExportDialog"), [&](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("Formato"))->setCurrentIndex(4);
        d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->setText(sheet);
        return int(QDialog::Accepted);
    });
    dialogs().answerMessage(qv::dlg::No);
    qv::gridexport::ImportExpotExecute();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sheet).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    conn().exec(u8("DELETE FROM HOSPEDE"));
    QList<QStringList> rows;
    qv::gridexport::ImportSource source;
    source.path = sheet;
    ASSERT_TRUE(qv::gridexport::leImportacao(source, rows, nullptr));
    ASSERT_EQ(rows.size(), 3);
    QStringList mapping;
    for (const QString& title : rows[0])
        mapping << (title == u8("HOS_HOSPEDE") || title == u8("HOS_SEXO") ? title : QString());
    QStringList log;
    dm.TBHosp.open();
    EXPECT_EQ(qv::gridexport::importa(dm.TBHosp, rows, true, mapping, log), 2)
        << qPrintable(log.join(u8("\n")));
    EXPECT_EQ(value(u8("SELECT group_concat(HOS_HOSPEDE, '|') FROM (SELECT * FROM HOSPEDE ORDER "
                       "BY 1)"))
                  .toString(),
              u8("Carla Souza|Davi & Filhos; Ltda"));
}

TEST_F(Importacao, AnEmptyTableIsNotExported) {
    choose(5, 1);
    dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::ImportExpotExecute();
    EXPECT_EQ(dialogs().messagesShown().last(), u8("A tabela selecionada esta vazia!"));
}

// 20,000 guests: the user cancels half way and nothing of them is in the file, neither the
// guests nor their client twins; no transaction is left open.
TEST_F(Importacao, ACancelledImportLeavesNothingImported) {
    guests(20000);
    choose(0, 0);
    wizard(csv);
    dialogs().cancelProgressAt(10000);
    dialogs().answerMessage(qv::dlg::Ok);
    QElapsedTimer clock;
    clock.start();
    qv::gridexport::ImportExpotExecute();
    std::cout << "[ import of 20,000 rows cancelled at 10,000: " << clock.elapsed() << " ms ]\n";

    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
    const auto progress = dialogs().shownOfKind(QStringLiteral("progress"));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_TRUE(progress.front().answer.toBool());  // cancelled
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Importação cancelada, nenhum registro foi importado."));
    EXPECT_TRUE(QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()))
                    .contains(u8("Importação cancelada")));
}

// A stop that comes after the last row is written but before the run is finished (the window's
// Cancel read in the pause after the last share) still undoes the run: nothing is imported.
// Only the stop told at the very end, with the run finished, imports the rows.
TEST_F(Importacao, AStopAfterTheLastRowBeforeTheRunEndsUndoesIt) {
    const QList<QStringList> rows{{u8("HOS_HOSPEDE")}, {u8("Ana")}, {u8("Bia")}, {u8("Caio")}};
    for (const int stopAtCall : {1, 2}) {
        SCOPED_TRACE(stopAtCall);
        int lastCalls = 0;  // the calls told every row done, while importing
        bool cancelado = false;
        QStringList log;
        const int n = qv::gridexport::importa(
            dm.TBHosp, rows, true, rows[0], log,
            [&](int feitos, int total, qv::gridexport::EtapaImportacao etapa) {
                if (etapa != qv::gridexport::EtapaImportacao::Importando || feitos < total)
                    return true;
                return ++lastCalls != stopAtCall;
            },
            &cancelado);
        if (stopAtCall == 1) {
            EXPECT_TRUE(cancelado);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 0);
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 0);
        } else {
            EXPECT_FALSE(cancelado);
            EXPECT_EQ(n, 3);
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 3);
        }
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM QV_IMPORTADOS")).toInt(), 0);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM QV_IMPORTACAO")).toInt(), 0);
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// The same 20,000 rows imported whole: every one in, through the rules, in one transaction.
TEST_F(Importacao, TwentyThousandRowsGoInTogether) {
    guests(20000);
    choose(0, 0);
    wizard(csv);
    dialogs().answerMessage(qv::dlg::Ok);
    QElapsedTimer clock;
    clock.start();
    qv::gridexport::ImportExpotExecute();
    std::cout << "[ import of 20,000 rows: " << clock.elapsed() << " ms ]\n";
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 20000);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 20000);
    EXPECT_EQ(
        value(u8("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '020000'")).toString(),
        u8("Hóspede 20000"));
    EXPECT_TRUE(
        dialogs().messagesShown().last().startsWith(u8("20000 de 20000 registro(s) importado(s)")));
    const auto progress = dialogs().shownOfKind(QStringLiteral("progress"));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_FALSE(progress.front().answer.toBool());
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// A refused row is told in the interface's language, never in the engine's English.
TEST_F(Importacao, ARefusedRowIsLoggedInTheInterfacesLanguage) {
    write("HOS_HOSPEDE;HOS_DATANASCIMENTO\r\nAna;10/03/1990\r\nBia;abc\r\n");
    choose(0, 0);
    wizard(csv);
    dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::ImportExpotExecute();
    EXPECT_EQ(value(u8("SELECT group_concat(HOS_HOSPEDE) FROM HOSPEDE")).toString(), u8("Ana"));
    const QStringList lines = QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines) {
        EXPECT_TRUE(l.startsWith(u8("Linha 2: "))) << qPrintable(l);
        EXPECT_TRUE(l.contains(u8("válid"))) << qPrintable(l);
        EXPECT_FALSE(l.contains(u8("valid "))) << qPrintable(l);
    }
}

// A damaged workbook is refused with its reason, in the language the user chose.
TEST_F(Importacao, ADamagedWorkbookIsRefusedWithATranslatedReason) {
    qv::xls::WorkbookWriter book;
    book.addSheet(u8("Dados")).setText(0, 0, u8("HOS_HOSPEDE"));
    const QString sheet = qvtest::tempPath(QStringLiteral("danificado.xls"));
    ASSERT_TRUE(book.save(sheet));
    QByteArray bytes = readFile(sheet);
    // The cell's string index pointed past the string table.
    const QByteArray label = QByteArray::fromHex("fd000a00000000000f00");
    const qsizetype at = bytes.indexOf(label);
    ASSERT_GE(at, 0);
    bytes.replace(at + label.size(), 4, QByteArray::fromHex("ffff0000"));
    {
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString reason = qv::xls::readFailureText(qv::xls::ReadFailure::Damaged);
    ASSERT_FALSE(reason.isEmpty());
    qv::ui::LangRow english;
    english.text[std::size_t(qv::ui::kLangPt)] = reason;
    english.text[std::size_t(qv::ui::kLangEn)] = u8("The workbook's records are damaged.");
    comp.RegLang.assign({english});
    comp.CarregaListLang();
    comp.Assimilar = true;
    comp.ComboIndex = qv::ui::kLangEn;

    QList<QStringList> rows;
    qv::gridexport::ImportSource source;
    source.path = sheet;
    QString error;
    EXPECT_FALSE(qv::gridexport::leImportacao(source, rows, &error));
    EXPECT_EQ(error, u8("The workbook's records are damaged."));

    choose(0, 0);
    wizard(sheet);
    dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::ImportExpotExecute();
    EXPECT_TRUE(
        dialogs().messagesShown().last().endsWith(u8(" The workbook's records are damaged.")))
        << qPrintable(dialogs().messagesShown().last());
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 0);
}

namespace {

// How a run of the import with another desk at work ends.
struct Corrida {
    const char* name;
    bool cancel;  // Cancel pressed at the middle
};
// Printed by its name (the test's name in ctest stays the same from build to build).
void PrintTo(const Corrida& c, std::ostream* os) {
    *os << c.name;
}

class ImportacaoEntreEstacoes : public Importacao, public ::testing::WithParamInterface<Corrida> {};

// The rows of the test (QUARVEL_IMPORT_ROWS sets another number, for a measurement).
int rowsToImport() {
    const int n = qEnvironmentVariableIntValue("QUARVEL_IMPORT_ROWS");
    return n > 10 ? n : 4000;
}

}  // namespace

// Another desk, a process of its own, saves a guest and builds its board every 100 ms while this
// desk imports thousands of guests (one of them refused): every save of the other desk goes
// through, none of its reads fails, and it sees the import half done with its change notices
// (the import writes in short transactions, each announced). Imported whole, every row is in and
// the refused one is logged; cancelled at the middle, nothing of it is left, neither guests nor
// their client twins. No mark of the import stays in the file either way.
TEST_P(ImportacaoEntreEstacoes, TheOtherDeskSavesAndReadsThroughout) {
    const int n = rowsToImport();
    const int refused = n / 3;
    guest("000001", "Ana Lima");  // the other desk's
    guests(n, refused);
    qvtest::RunningDesk outra(otherDesk(), {u8("work"), u8("000001"), u8("100")});
    ASSERT_FALSE(outra.waitForLine({u8("read ")}).isEmpty()) << outra.output().toStdString();

    choose(0, 0);
    wizard(csv);
    if (GetParam().cancel) dialogs().cancelProgressAt(n / 2);
    dialogs().answerMessage(qv::dlg::Ok);
    QElapsedTimer clock;
    clock.start();
    qv::gridexport::ImportExpotExecute();
    const qint64 took = clock.elapsed();
    outra.tell("end");
    const qvtest::DeskRun r = outra.finish();
    ASSERT_TRUE(r.ran()) << r.errors.toStdString() << r.output.toStdString();

    int saves = 0, reads = 0, slowest = 0, overASecond = 0;
    std::vector<int> saveTimes;
    QStringList failures;
    bool halfDone = false;
    for (const QString& line : r.output.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4 || (f[0] != u8("save") && f[0] != u8("read"))) continue;
        if (f[3] != u8("ok")) failures << line;
        if (f[0] == u8("save")) {
            ++saves;
            slowest = std::max(slowest, f[2].toInt());
            overASecond += f[2].toInt() > 1000 ? 1 : 0;
            saveTimes.push_back(f[2].toInt());
        } else {
            ++reads;
            // Guests and change notices seen: the import half done, and announced as it goes.
            const int seen = f.value(4).toInt();
            halfDone =
                halfDone || (f[3] == u8("ok") && seen > 1 && seen < n && f.value(5).toInt() > 0);
        }
    }
    std::sort(saveTimes.begin(), saveTimes.end());
    const int median = saveTimes.empty() ? 0 : saveTimes[saveTimes.size() / 2];
    std::cout << "[ import of " << n << " rows" << (GetParam().cancel ? ", cancelled at half" : "")
              << ": " << took << " ms; the other desk: " << saves << " saves, slowest " << slowest
              << " ms (median " << median << ", " << overASecond << " over a second), " << reads
              << " reads, " << failures.size() << " failed ]\n";
    EXPECT_EQ(failures.join(u8("\n")), QString());
    EXPECT_GT(saves, 1);
    EXPECT_TRUE(halfDone) << r.output.toStdString();

    const QStringList log = QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().startsWith(u8("Linha ") + QString::number(refused) + u8(": ")))
        << qPrintable(log.join(u8("\n")));
    if (GetParam().cancel) {
        EXPECT_EQ(value(u8("SELECT group_concat(HOS_CODHOSPEDE) FROM HOSPEDE")).toString(),
                  u8("000001"));
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO <> '000001'")).toInt(), 0);
        EXPECT_EQ(dialogs().messagesShown().last(),
                  u8("Importação cancelada, nenhum registro foi importado."));
        EXPECT_EQ(log.last(), u8("Importação cancelada, nenhum registro foi importado."));
    } else {
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), n);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO <> '000001'")).toInt(),
                  n - 1);
        EXPECT_TRUE(dialogs().messagesShown().last().startsWith(QString::number(n - 1) +
                                                                u8(" de ") + QString::number(n) +
                                                                u8(" registro(s) importado(s)")));
        for (const QString& l : log)
            EXPECT_TRUE(l.startsWith(u8("Linha ") + QString::number(refused) + u8(": ")))
                << qPrintable(l);
    }
    EXPECT_EQ(marks(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Corridas, ImportacaoEntreEstacoes,
                         ::testing::Values(Corrida{"Whole", false},
                                           Corrida{"CancelledAtHalf", true}),
                         [](const ::testing::TestParamInfo<Corrida>& info) {
                             return std::string(info.param.name);
                         });

// The desk importing is killed (SIGKILL) midway. While it runs, this desk's look leaves its
// import alone; once it is gone, the next look removes every guest it wrote with its client twin,
// except the one this desk changed meanwhile and the one it booked, which are kept and told in
// Erro.log; the user is told once, the stock tool finds the file sound, and no mark is left.
TEST_F(Importacao, AKilledImportIsUndoneByTheNextDeskThatLooks) {
    guests(20000);
    qvtest::RunningDesk outra(otherDesk(), {u8("import"), csv});
    // Its run, then two shares of rows committed.
    for (int k = 0; k < 3; ++k)
        ASSERT_FALSE(outra.waitForLine({u8("committed ")}).isEmpty())
            << outra.output().toStdString();
    EXPECT_EQ(qv::gridexport::DesfazImportacoesInterrompidas(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM QV_IMPORTACAO")).toInt(), 1);
    outra.kill();
    ASSERT_EQ(outra.output().count(u8("imported ")), 0) << outra.output().toStdString();

    const int written = value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt();
    ASSERT_GT(written, 2);
    ASSERT_LT(written, 20000);
    conn().exec(u8("UPDATE HOSPEDE SET HOS_TELEFONE = '5550' WHERE HOS_CODHOSPEDE = '000001'"));
    category("000001", "Luxo");
    room("000001", "101");
    reservation("000001", "000001", "000002");
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_EQ(qv::gridexport::DesfazImportacoesInterrompidas(), 1);

    EXPECT_EQ(value(u8("SELECT group_concat(HOS_CODHOSPEDE) FROM (SELECT HOS_CODHOSPEDE FROM "
                       "HOSPEDE ORDER BY 1)"))
                  .toString(),
              u8("000001,000002"));
    EXPECT_EQ(value(u8("SELECT group_concat(CODIGO) FROM (SELECT CODIGO FROM ACADCLIE ORDER BY "
                       "1)"))
                  .toString(),
              u8("000001,000002"));
    EXPECT_EQ(marks(), 0);
    const QString told = u8("Uma importação interrompida foi desfeita: ") +
                         QString::number(written - 2) +
                         u8(" registro(s) removido(s). 2 registro(s) alterado(s) ou em uso por "
                            "outra estação, que foram mantidos; os motivos estão no arquivo ") +
                         qv::gridexport::arquivoLogImportacao() +
                         u8(". 1 deles foram mantidos porque outros registros apontam para eles.");
    EXPECT_EQ(dialogs().messagesShown(), QStringList{told});
    const QStringList log = QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 3) << qPrintable(log.join(u8("\n")));
    EXPECT_TRUE(log[0].startsWith(u8("Linha 2: Atualmente existe(m) "))) << qPrintable(log[0]);
    EXPECT_EQ(log[1], u8("Linha 1: alterado por outra estação durante a importação, foi mantido"));
    EXPECT_EQ(log[2], told);
    EXPECT_EQ(qvtest::integrityCheck(abs(), dmtest::kRawKey), u8("ok"));
    EXPECT_EQ(qv::gridexport::DesfazImportacoesInterrompidas(), 0);
}

// The marks an import left under the version before the last (one hash of the rows that point at
// each row): the next desk undoes that run as that version would, removing every row nobody used
// and keeping, named, the one a reservation now points at.
TEST_F(Importacao, AnImportMarkedByAnOlderVersionIsUndoneAsBefore) {
    guests(20000);
    qvtest::RunningDesk outra(otherDesk(), {u8("import"), csv});
    for (int k = 0; k < 3; ++k)
        ASSERT_FALSE(outra.waitForLine({u8("committed ")}).isEmpty())
            << outra.output().toStdString();
    outra.kill();
    const int written = value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt();
    ASSERT_GT(written, 2);
    // What that version kept of a guest nobody used: no stay, reservation or companion on it.
    const QByteArray unused = QCryptographicHash::hash(
        "ENTRAHOSPEDE.ENT_CODHOSPEDE:RESERVAS.RES_CODHOSPEDE:"
        "ACOMPANHANTES.ACO_CODHOSPEDE:",
        QCryptographicHash::Sha1);
    conn().exec(u8("UPDATE QV_IMPORTADOS SET IMP_VINCULOS = ?"), {unused});
    category("000001", "Luxo");
    room("000001", "101");
    reservation("000001", "000001", "000002");
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_EQ(qv::gridexport::DesfazImportacoesInterrompidas(), 1);

    EXPECT_EQ(value(u8("SELECT group_concat(HOS_CODHOSPEDE) FROM HOSPEDE")).toString(),
              u8("000002"));
    EXPECT_EQ(value(u8("SELECT group_concat(CODIGO) FROM ACADCLIE")).toString(), u8("000002"));
    EXPECT_EQ(marks(), 0);
    const QString told = u8("Uma importação interrompida foi desfeita: ") +
                         QString::number(written - 1) +
                         u8(" registro(s) removido(s). 1 registro(s) alterado(s) ou em uso por "
                            "outra estação, que foram mantidos; os motivos estão no arquivo ") +
                         qv::gridexport::arquivoLogImportacao() +
                         u8(". 1 deles foram mantidos porque outros registros apontam para eles.");
    EXPECT_EQ(dialogs().messagesShown(), QStringList{told});
    const QStringList log = QString::fromUtf8(readFile(qv::gridexport::arquivoLogImportacao()))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 2) << qPrintable(log.join(u8("\n")));
    EXPECT_TRUE(log[0].startsWith(u8("Linha 2: Atualmente existe(m) "))) << qPrintable(log[0]);
    EXPECT_EQ(qvtest::integrityCheck(abs(), dmtest::kRawKey), u8("ok"));
}
