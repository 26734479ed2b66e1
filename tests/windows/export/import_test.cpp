#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>

#include "data/registers/RegFixture.h"
#include "platform/xls/Xls.h"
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
