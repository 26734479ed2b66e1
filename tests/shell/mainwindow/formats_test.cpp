// The currency symbol and date format chosen in the settings dialogs reach every window at the
// next start, the windows opened after it included: the payment grid, the check-in window and the
// billing list show "US$" after the amount and month-first dates, and a date typed in the payment
// grid as it shows dates is stored as meant.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "MainWindowFixture.h"
#include "platform/format/Format.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "windows/records/RecordSpecs.h"
#include "windows/search/BuscWin.h"

using mwtest::MainWindowTest;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class FormatosEscolhidos : public MainWindowTest {
protected:
    static qv::db::Connection& db() { return DM().IBD.connection(); }

    // The two settings dialogs answered as the clerk would: the symbol and its side, the format.
    static void escolhe(const char* simbolo, int posicao, const char* formato) {
        qvtest::dialogs().onExec(u8("TCoinSimbol"), [&](QDialog& d) {
            if (auto* s = d.findChild<QComboBox*>(u8("ComboSimbolo"))) {
                s->setEditText(u8(simbolo));
                d.findChild<QComboBox*>(u8("ComboPosicao"))->setCurrentIndex(posicao);
            } else {
                auto* f = d.findChild<QComboBox*>(u8("ComboFormato"));
                f->setCurrentIndex(f->findText(u8(formato)));
            }
            return int(QDialog::Accepted);
        });
        Componentes().CoinSimbolDateFormatWin(true);
        Componentes().CoinSimbolDateFormatWin(false);
    }

    // A room, its package, a guest who is also a client, a payment row and a billing record.
    static void dados() {
        auto& c = db();
        c.exec(
            u8("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES ('000001', "
               "'Luxo')"));
        c.exec(
            u8("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO, APA_CODCATEGORIA,"
               " APA_SITUACAO, APA_MANUTENCAO, APA_SHOWORDER) VALUES ('000001', '101', '000001',"
               " 'LIVRE', 0, 1)"));
        c.exec(
            u8("INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1,"
               " PCT_ATEPESSOAS, PCT_VALORDIARIA2, PCT_HORADIARIA, PCT_VALOREXTRA,"
               " PCT_COBRVLREXTRA) VALUES ('000001', 'Pacote', 1234.5, 2, 1500, '12:00:00', 0,"
               " 2)"));
        c.exec(
            u8("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) VALUES"
               " ('000001', 'Ana', 0)"));
        c.exec(u8("INSERT INTO ACADCLIE (CODIGO, NOME) VALUES ('000001', 'Ana')"));
        c.exec(u8("INSERT INTO ACADFPGT (CODIGO, NOME) VALUES ('000001', 'Dinheiro')"));
        c.exec(
            u8("INSERT INTO PAGAMENTOS (CodCli, NomeCli, ValorCobr, ValorPago, DataCobr,"
               " DataVenc, CodFPagto) VALUES ('000001', 'Ana', 1234.5, 0, '2027-01-10',"
               " '2027-01-25', '000001')"));
    }

    // The text a grid shows in a row's column.
    static QString celula(qv::models::DbGrid* grade, int linha, const char* campo) {
        qv::models::DatasetModel* m = grade->datasetModel();
        return m->data(m->index(linha, m->columnOf(u8(campo))), Qt::DisplayRole).toString();
    }
};

}  // namespace

TEST_F(FormatosEscolhidos, TheSymbolAndDateFormatChosenReachTheWindowsAfterARestart) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2027, 1, 10), QTime(9, 0)));
    mostra();
    escolhe("US$", 1, "M/dd/yyyy");

    // The next start is another process: the formats as a process starts with them.
    s.reset();
    qv::fmt::current() = qv::fmt::FormatSettings::brazilian();
    inicia();
    dados();
    mostra();
    EXPECT_EQ(Componentes().DataFormato, u8("M/dd/yyyy"));

    // The payment grid, whose query is opened with the window.
    QString cobrado, vencimento, digitado;
    qvtest::dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
        auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
        EXPECT_TRUE(grade && grade->datasetModel()->rowCount() == 1);
        if (!grade || grade->datasetModel()->rowCount() != 1) return int(QDialog::Accepted);
        cobrado = celula(grade, 0, "ValorCobr");
        vencimento = celula(grade, 0, "DataVenc");
        // A due date typed as the grid shows dates.
        qv::models::DatasetModel* m = grade->datasetModel();
        const QModelIndex venc = m->index(0, m->columnOf(u8("DataVenc")));
        grade->setCurrentIndex(venc);
        grade->edit(venc);
        auto* editor = grade->findChild<QDateEdit*>();
        EXPECT_TRUE(editor);
        if (!editor) return int(QDialog::Accepted);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, u8("02/01/2027"));
        digitado = editor->text();
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        DM().QryPgm.post();
        return int(QDialog::Accepted);
    });
    Componentes().WinPagtosForm({});
    EXPECT_EQ(cobrado, u8("1.234,50 US$"));
    EXPECT_EQ(vencimento, u8("1/25/2027"));
    EXPECT_EQ(digitado, u8("02/01/2027"));
    EXPECT_EQ(db().scalar(u8("SELECT DataVenc FROM PAGAMENTOS")).toString(), u8("2027-02-01"));

    // The check-in window, on a stay opened with it.
    DM().FechaAbre(DM().QryTBRecep);
    ASSERT_TRUE(DM().MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8("000001")));
    QString entrada, diaria;
    qvtest::dialogs().allowUnanswered(true);  // leaving the new stay may ask
    qvtest::dialogs().onExec(u8("EditRegEntr"), [&](QDialog& d) {
        if (auto* e =
                qobject_cast<QDateTimeEdit*>(qv::records::editorFor(d, u8("ENT_DATAENTRADA"))))
            entrada = e->text();
        if (auto* e = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("ENT_VALORDIARIA"))))
            diaria = e->text();
        return int(QDialog::Rejected);
    });
    Componentes().EntradaExecute();
    EXPECT_EQ(entrada, u8("01/10/2027"));  // edited with a two-digit month, month first
    EXPECT_EQ(diaria, u8("1.234,50 US$"));

    // The billing list, over the billing records it opens.
    db().exec(
        u8("INSERT INTO COBRANCAS (NomeSacado, CNPJCPFSacado, EnderecoSacado, BairroSacado,"
           " CidadeSacado, EstadoSacado, CEPSacado, DataVencimento, ValorBoleto, NossoNumero,"
           " ValorPago, NumRegCobr, Periodo, DataDoc) VALUES ('Ana', '1', 'Rua A', 'Centro',"
           " 'Recife', 'PE', '50.000-000', '2027-01-25', 1234.5, '00001', 0, 1, '0',"
           " '2027-01-10')"));
    QString valorBoleto, vencimentoBoleto;
    qvtest::dialogs().answerChoice(1);  // the manual engine
    qvtest::dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        qv::models::DbGrid* grade = static_cast<qv::search::TBuscWin&>(d).NJGrid;
        EXPECT_EQ(grade->datasetModel()->rowCount(), 1);
        if (grade->datasetModel()->rowCount() < 1) return int(QDialog::Rejected);
        valorBoleto = celula(grade, 0, "ValorBoleto");
        vencimentoBoleto = celula(grade, 0, "DataVencimento");
        return int(QDialog::Rejected);
    });
    Componentes().EmissCobrExecute();
    EXPECT_EQ(valorBoleto, u8("1.234,50 US$"));
    EXPECT_EQ(vencimentoBoleto, u8("1/25/2027"));
}
