// The billing windows over the billing writes: the account and record windows' rules on post and
// delete, the payer read on demand, and the entry points to the billing list.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include "data/Cascade.h"
#include "data/CompErrors.h"
#include "data/registers/RegFixture.h"
#include "finance/FinanceFixture.h"
#include "finance/billing/BillingDesk.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/Payments.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/format/Format.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/system/Launcher.h"
#include "platform/system/Paths.h"
#include "reports/CompReports.h"
#include "reports/Reports.h"
#include "support/Consistency.h"
#include "support/MainWindowStandIn.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "support/TableReads.h"
#include "support/TestEnv.h"
#include "windows/records/WindowHelpers.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"
#include "windows/search/ValuesDialog.h"

using qv::db::Dataset;
using regtest::u8;
using wintest::button;
using wintest::type;

namespace {

class BillingWindows : public regtest::Regras {
protected:
    qint64 account(const char* fim = "00100", const char* ultimo = "00041", bool manual = true) {
        QVariantMap v = fintest::accountRow("00001", fim, ultimo, manual);
        if (manual) v.insert(u8("TipoInscricaoF"), false);
        insert("CONTACOBR", v);
        return conn().lastInsertRowId();
    }
    // A guest with the address a payer takes from it.
    void payer(const char* code, const char* name) {
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8(code)},
                           {u8("HOS_HOSPEDE"), u8(name)},
                           {u8("HOS_SALARIO"), 0},
                           {u8("HOS_ENDERECO"), u8("Rua A")},
                           {u8("HOS_BAIRRO"), u8("Centro")},
                           {u8("HOS_CIDADE"), u8("Recife")},
                           {u8("HOS_ESTADO"), u8("PE")},
                           {u8("HOS_CEP"), u8("50.000-000")},
                           {u8("HOS_CPF"), u8("529.982.247-25")}});
    }
    // A new record typed into TBCobr as the record window does, the payer by name.
    void typeRecord(double valor, int parcelas, const char* numero = nullptr) {
        Dataset& b = dm.TBCobr;
        b.append();
        b.field(u8("NomeSacado")).setAsString(u8("joana d'ávila"));
        b.field(u8("ValorBoleto")).setAsFloat(valor);
        b.field(u8("NumRegCobr")).setAsInteger(parcelas);
        b.field(u8("DataVencimento")).setAsDate(QDate(2024, 1, 31));
        if (numero) b.field(u8("NossoNumero")).setAsString(u8(numero));
    }
    // Posts the dataset as the window's button does: a refusal leaves it being edited.
    bool post(Dataset& d) {
        try {
            d.post();
            return true;
        } catch (const qv::db::Abort&) {
            return false;
        }
    }
    QStringList rows(qint64 key) {
        qv::db::Statement st(conn(),
                             u8("SELECT ValorCobr, ValorPago, DataVenc, NossoNumero FROM"
                                " PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"));
        st.bind(1, key);
        QStringList out;
        while (st.step())
            out << QStringLiteral("%1/%2/%3/%4")
                       .arg(st.value(0).toDouble(), 0, 'f', 2)
                       .arg(st.value(1).toDouble(), 0, 'f', 2)
                       .arg(st.value(2).toString(), st.value(3).toString());
        return out;
    }
    QString ultimo(qint64 acc) {
        return value(u8("SELECT ProximoNossoNumero FROM CONTACOBR WHERE ChaveContaCorrente = ?"),
                     {acc})
            .toString();
    }
};

}  // namespace

// The account window: the manual engine's account normalised on post and its issuer's CPF/CNPJ
// checked; a refused number is said, cleared and nothing is saved, with no transaction left.
TEST_F(BillingWindows, TheAccountWindowNormalisesAndChecksTheIssuer) {
    login();
    int janelas = 0;
    dialogs().onExec(u8("EditRegContCobr"), [&](QDialog& d) {
        ++janelas;
        button(d, "nbInsert")->click();
        auto* banco = qobject_cast<QComboBox*>(qv::records::editorFor(d, u8("BCIndex")));
        EXPECT_NE(banco, nullptr);
        if (banco) banco->setCurrentIndex(2);
        type(d, "AgenciaCedente", u8("1234"));
        type(d, "ContaCorrenteCedente", u8("12345"));
        type(d, "CodigoCedente", u8("77"));
        type(d, "NomeCedente", u8("Hotel Mar"));
        type(d, "CNPJCPFCedente", u8("11.222.333/0001-80"));
        type(d, "IdentificacaoCedenteBolet", u8("Hotel Mar"));
        type(d, "InicioNossoNumero", u8("1"));
        type(d, "FimNossoNumero", u8("100"));
        dialogs().answerMessage(qv::dlg::Ok);
        button(d, "nbPost")->click();
        EXPECT_EQ(dialogs().messagesShown().value(0), u8("O CNPJ digitado é inválido!"));
        EXPECT_TRUE(dm.TBContCobr.isEditing());
        EXPECT_TRUE(dm.TBContCobr.field(u8("CNPJCPFCedente")).isNull());
        EXPECT_EQ(count(u8("SELECT COUNT(*) FROM CONTACOBR")), 0);
        EXPECT_FALSE(conn().inTransaction());
        type(d, "CNPJCPFCedente", u8("11.222.333/0001-81"));
        button(d, "nbPost")->click();
        EXPECT_FALSE(dm.TBContCobr.isEditing());
        return int(QDialog::Accepted);
    });
    comp.BuscContCobrUserButton1Click();
    ASSERT_EQ(janelas, 1);
    qv::db::Statement st(conn(), u8("SELECT Banco, AgenciaCedente, ContaCorrenteCedente,"
                                    " CodigoCedente, InicioNossoNumero, FimNossoNumero,"
                                    " TipoCobranca, Emissor FROM CONTACOBR"));
    ASSERT_TRUE(st.step());
    QStringList got;
    for (int i = 0; i < 8; ++i) got << st.value(i).toString();
    EXPECT_EQ(got, (QStringList{u8("33"), u8("01234"), u8("000012345"), u8("000077"), u8("00001"),
                                u8("00100"), u8("cobSantander"), u8("3")}));
    EXPECT_TRUE(log.last().startsWith(u8(
        "1:Gravações foram efetuadas em \"Conta Emissora de Cobrança\" no código de registro: ")));
}

// The last number typed on an account never falls below the highest its records were given;
// an account of the other engine keeps its bank and has no CPF/CNPJ check.
TEST_F(BillingWindows, AnAccountsLastNumberNeverFallsBelowWhatWasIssued) {
    const qint64 acc = account();
    const qint64 outra = account("00100", "00005", false);
    conn().exec(u8("UPDATE CONTACOBR SET Banco = '001', CNPJCPFCedente = '1' WHERE"
                   " ChaveContaCorrente = ?"),
                {outra});
    payer("000001", "Joana D'Ávila");
    QVariantMap r{{u8("ChaveContaCorrente"), acc},    {u8("NomeSacado"), u8("Joana D'Ávila")},
                  {u8("CNPJCPFSacado"), u8("1")},     {u8("EnderecoSacado"), u8("Rua A")},
                  {u8("BairroSacado"), u8("Centro")}, {u8("CidadeSacado"), u8("Recife")},
                  {u8("EstadoSacado"), u8("PE")},     {u8("CEPSacado"), u8("50.000-000")},
                  {u8("ValorBoleto"), 300.0},         {u8("NumRegCobr"), 3},
                  {u8("NossoNumero"), u8("")}};
    ASSERT_TRUE(qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), true, 0, {}}).saved);
    ASSERT_EQ(ultimo(acc), u8("00044"));
    qv::db::OpenScope contas({&dm.TBContCobr});
    struct Case {
        qint64 acc;
        const char* typed;
        const char* stored;
        const char* banco;
    };
    const Case cases[] = {
        {acc, "10", "00044", "33"}, {acc, "60", "00060", "33"}, {outra, "3", "00003", "001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dm.TBContCobr.locate(u8("ChaveContaCorrente"), c.acc));
        dm.TBContCobr.edit();
        dm.TBContCobr.field(u8("ProximoNossoNumero")).setAsString(u8(c.typed));
        EXPECT_TRUE(post(dm.TBContCobr));
        EXPECT_EQ(ultimo(c.acc), u8(c.stored));
        EXPECT_EQ(value(u8("SELECT Banco FROM CONTACOBR WHERE ChaveContaCorrente = ?"), {c.acc})
                      .toString(),
                  u8(c.banco));
    }
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
}

// A record typed in the record window: the payer's address from the guest of that name (read
// when typed), one numbered row per instalment, the account's last number, one record row; the
// range refused with the number cleared and nothing saved; an edit of the instructions alone
// keeps what the rows were paid.
TEST_F(BillingWindows, TheRecordWindowSavesThroughTheBillingWrites) {
    login();
    const qint64 acc = account();
    payer("000007", "Joana D'Ávila");
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    typeRecord(300, 3);
    Dataset& b = dm.TBCobr;
    EXPECT_EQ(b.field(u8("NossoNumero")).asString(), u8("00042"));  // proposed from the account
    EXPECT_EQ(b.field(u8("CidadeSacado")).asString(), u8("Recife"));
    EXPECT_EQ(b.field(u8("CNPJCPFSacado")).asString(), u8("529.982.247-25"));
    EXPECT_EQ(b.field(u8("BOL_CODCLIENTE")).asString(), u8("000007"));
    ASSERT_TRUE(post(b));
    EXPECT_FALSE(b.isEditing());
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 1);
    const qint64 key = b.field(u8("ChaveBoleto")).asLargeInt();
    EXPECT_EQ(value(u8("SELECT MAX(ChaveBoleto) FROM COBRANCAS")).toLongLong(), key);
    EXPECT_EQ(rows(key),
              (QStringList{u8("100.00/0.00/2024-01-31/00042"), u8("100.00/0.00/2024-02-29/00043"),
                           u8("100.00/0.00/2024-03-31/00044")}));
    EXPECT_EQ(ultimo(acc), u8("00044"));
    EXPECT_EQ(dm.TBContCobr.field(u8("ProximoNossoNumero")).asString(), u8("00044"));
    EXPECT_FALSE(b.field(u8("DataDoc")).isNull());  // the manual engine's kind
    EXPECT_TRUE(log.last().startsWith(u8("1:Gravações foram efetuadas no ítem")));

    // Numbers out of range and taken: said, cleared, nothing saved, no transaction left.
    struct Refused {
        const char* numero;
        int parcelas;
        const char* message;
    };
    const Refused refused[] = {{"00101", 1, "não pode ser menor que"},
                               {"00000", 1, "não pode ser menor que"},
                               {"00099", 3, "não pode ser menor que"},
                               {"00043", 1, "está registrado em outra cobrança!"}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.numero);
        dialogs().clearShown();
        dialogs().answerMessage(qv::dlg::Ok);
        typeRecord(100, r.parcelas, r.numero);
        EXPECT_FALSE(post(b));
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_TRUE(dialogs().messagesShown()[0].contains(u8(r.message)));
        EXPECT_TRUE(b.isEditing());
        EXPECT_TRUE(b.field(u8("NossoNumero")).asString().isEmpty());
        EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 1);
        EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGAMENTOS")), 3);
        EXPECT_FALSE(conn().inTransaction());
        b.cancel();
    }
    EXPECT_EQ(ultimo(acc), u8("00044"));

    // The first row paid in payment control; an edit of the instructions keeps it.
    const qint64 first = value(u8("SELECT MIN(Chave) FROM PAGAMENTOS")).toLongLong();
    {
        qv::db::Transaction t(conn());
        ASSERT_TRUE(
            qv::billing::setRowsPaid(conn(), {{first, 10000, 0}}, u8("000001"), QDate(2024, 3, 10))
                .saved);
        t.commit();
    }
    b.refresh();
    ASSERT_TRUE(b.locate(u8("ChaveBoleto"), key));
    b.edit();
    b.field(u8("Instrucao1")).setAsString(u8("Não receber após o vencimento"));
    ASSERT_TRUE(post(b));
    EXPECT_EQ(value(u8("SELECT Instrucao1 FROM COBRANCAS")).toString(),
              u8("Não receber após o vencimento"));
    EXPECT_DOUBLE_EQ(value(u8("SELECT ValorPago FROM COBRANCAS")).toDouble(), 100.0);
    EXPECT_EQ(rows(key).value(0), u8("100.00/100.00/2024-01-31/00042"));
    EXPECT_DOUBLE_EQ(b.field(u8("ValorPago")).asFloat(), 100.0);  // read again after the save

    // The same field changed at another desk while it was being edited: refused, said, the
    // other's value kept.
    b.edit();
    b.field(u8("ValorBoleto")).setAsFloat(600);
    conn().exec(u8("UPDATE COBRANCAS SET ValorBoleto = 450"));
    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(post(b));
    ASSERT_EQ(dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(dialogs().messagesShown()[0].contains(u8("outra estação")));
    EXPECT_TRUE(dialogs().messagesShown()[0].contains(u8("\"Valor Total\"")));
    EXPECT_DOUBLE_EQ(value(u8("SELECT ValorBoleto FROM COBRANCAS")).toDouble(), 450.0);
    b.cancel();
}

// A payer who is no client: the notice and the client search; nothing chosen, nothing saved.
TEST_F(BillingWindows, APayerWhoIsNoClientIsAskedFor) {
    account();
    payer("000007", "Joana D'Ávila");
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    dm.TBCobr.append();
    dm.TBCobr.field(u8("NomeSacado")).setAsString(u8("Fulano"));
    dm.TBCobr.field(u8("ValorBoleto")).setAsFloat(50);
    dialogs().answerMessage(qv::dlg::Ok);
    int buscas = 0;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog&) {
        ++buscas;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(post(dm.TBCobr));
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Por favor, selecione um cliente.")});
    EXPECT_EQ(buscas, 1);
    EXPECT_TRUE(dm.TBCobr.field(u8("NomeSacado")).isNull());
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 0);
    dm.TBCobr.cancel();
}

// Deleting a record linked to a stay: No keeps everything; Yes, then No to the rows' question,
// takes its pending lines and leaves its rows detached.
TEST_F(BillingWindows, DeletingARecordAsksAndTakesItsLinksAlong) {
    login();
    account();
    payer("000007", "Joana D'Ávila");
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    typeRecord(200, 2);
    dm.TBCobr.field(u8("BOL_CODENTRADA")).setAsString(u8("000010"));
    ASSERT_TRUE(post(dm.TBCobr));
    const qint64 key = dm.TBCobr.field(u8("ChaveBoleto")).asLargeInt();
    insert("PAGPEND",
           {{u8("CODENTRADA"), u8("000010")}, {u8("CODCOBR"), key}, {u8("VALOR"), 10.0}});
    dialogs().answerMessage(qv::dlg::No);
    try {
        dm.TBCobr.remove();
    } catch (const qv::db::Abort&) {
    }
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 1);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGPEND")), 1);
    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Yes);
    dialogs().answerMessage(qv::dlg::No);
    dm.TBCobr.remove();
    EXPECT_EQ(dialogs().messagesShown().size(), 2);
    EXPECT_TRUE(dialogs().messagesShown().value(1).contains(u8("2 registro(s)")));
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 0);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGPEND")), 0);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr IS NULL")), 2);
    EXPECT_TRUE(dm.TBCobr.isEmpty());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(
        log.last().startsWith(u8("1:Foi excluído o cadastro da \"Emissão de Cobrança\": ")));
}

// The billing list's entry points: no clients, the offer to register them; in another language
// the manual engine's list unasked; from a stay, the engine asked and only that stay's records of
// that kind listed; its popup's "Pago" pays the record in full and keeps its payment date.
TEST_F(BillingWindows, TheBillingListOpensForTheEngineAndTheStay) {
    login();
    dialogs().answerMessage(qv::dlg::No);
    comp.EmissCobrExecute();
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("É necessário cadastrar clientes antes de começar a controlar "
                             "cobranças e pagamentos! Deseja cadastrar clientes agora?")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());

    const qint64 acc = account();
    payer("000007", "Joana D'Ávila");
    category("000001", "Luxo");
    room("000001", "101");
    stay("000010", "000001", "000007");
    const auto record = [&](const char* stay, bool manual) {
        QVariantMap r{{u8("ChaveContaCorrente"), acc},    {u8("NomeSacado"), u8("Joana D'Ávila")},
                      {u8("CNPJCPFSacado"), u8("1")},     {u8("EnderecoSacado"), u8("Rua A")},
                      {u8("BairroSacado"), u8("Centro")}, {u8("CidadeSacado"), u8("Recife")},
                      {u8("EstadoSacado"), u8("PE")},     {u8("CEPSacado"), u8("50.000-000")},
                      {u8("ValorBoleto"), 100.0},         {u8("BOL_CODENTRADA"), u8(stay)}};
        const auto o =
            qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), manual, 0, {}});
        EXPECT_TRUE(o.saved);
        return o.key;
    };
    const qint64 dated = record("000010", true);
    record("000010", false);
    record("000011", true);
    conn().exec(u8("UPDATE COBRANCAS SET ValorPago = 40, DataPagamento = '2024-03-01'"
                   " WHERE ChaveBoleto = ?"),
                {dated});

    QList<int> linhas;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        linhas << static_cast<qv::search::TBuscWin&>(d).NJGrid->model()->rowCount();
        return int(QDialog::Rejected);
    });
    // Another language: the manual engine's records, no engine asked.
    const int lingua = comp.LangPadrao;
    comp.LangPadrao = comp.Langpt + 1;
    dialogs().clearShown();
    comp.EmissCobrExecute();
    comp.LangPadrao = lingua;
    EXPECT_EQ(linhas, QList<int>{2});
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());

    // From the open stay: the engine asked, that stay's records of that kind only.
    qv::db::OpenScope estadia({&dm.TBEntr});
    ASSERT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), u8("000010")));
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        qv::db::Dataset* g = static_cast<qv::search::TBuscWin&>(d).gridDataSet();
        linhas << static_cast<qv::search::TBuscWin&>(d).NJGrid->model()->rowCount();
        EXPECT_EQ(g->field(u8("ChaveBoleto")).asLargeInt(), dated);
        comp.MenuCobrPagoClick(TComponentes::MarcaCobr::Pago);
        EXPECT_DOUBLE_EQ(g->field(u8("ValorPago")).asFloat(), 100.0);
        return int(QDialog::Rejected);
    });
    dialogs().answerChoice(1);  // "Preencher manualmente todos os dados bancários"
    comp.EmitCobrExecute();
    EXPECT_EQ(linhas, (QList<int>{2, 1}));
    EXPECT_DOUBLE_EQ(
        value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {dated}).toDouble(),
        100.0);
    EXPECT_EQ(
        value(u8("SELECT DataPagamento FROM COBRANCAS WHERE ChaveBoleto = ?"), {dated}).toString(),
        u8("2024-03-01"));
    EXPECT_TRUE(comp.CobrFilter.isEmpty());
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o botão \"Emitir Boleto, Carnê ou Recibo\" o usuário: "
                        "joao nome: João Silva")));
}

// The manual list's "Cadastro" on an empty list opens the manual engine's record window: the
// record it saves is of the manual kind and the list then shows it. An account saved for the
// manual engine without its issuer is refused, naming the field, and nothing is saved.
TEST_F(BillingWindows, CadastroOnAnEmptyManualListSavesARecordTheListShows) {
    login();
    comp.LangPadrao = comp.Langpt;
    account();
    payer("000007", "Joana D'Ávila");
    QStringList janelas;
    dialogs().onExec(u8("EditRegEntrCobrCBXDLL"), [&](QDialog&) {
        janelas << u8("EditRegEntrCobrCBXDLL");
        return int(QDialog::Rejected);
    });
    dialogs().onExec(u8("EditRegEntrCobr"), [&](QDialog& d) {
        janelas << u8("EditRegEntrCobr");
        if (!dm.TBCobr.isEditing()) button(d, "nbInsert")->click();
        Dataset& b = dm.TBCobr;
        b.field(u8("NomeSacado")).setAsString(u8("Joana D'Ávila"));
        b.field(u8("ValorBoleto")).setAsFloat(300);
        b.field(u8("DataVencimento")).setAsDate(QDate(2024, 1, 31));
        button(d, "nbPost")->click();
        EXPECT_FALSE(b.isEditing()) << dialogs().messagesShown().join(u8("; ")).toStdString();
        return int(QDialog::Accepted);
    });
    QList<int> linhas;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<qv::search::TBuscWin&>(d);
        linhas << w.NJGrid->model()->rowCount();
        if (linhas.size() == 1) {
            EXPECT_TRUE(w.UserButton1->isEnabled());
            w.UserButton1->click();
        }
        return int(QDialog::Rejected);
    });
    for (int vez = 0; vez < 2; ++vez) {
        dialogs().answerChoice(1);  // the manual engine
        comp.EmissCobrExecute();
    }
    EXPECT_EQ(janelas, QStringList{u8("EditRegEntrCobr")});
    EXPECT_EQ(linhas, (QList<int>{0, 1}));
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS WHERE DataDoc IS NOT NULL AND"
                       " ValorBoleto = 300")),
              1);

    // An account of the manual engine without its issuer.
    const int engine = std::exchange(qv::billing::desk().engine, 1);
    qv::db::OpenScope contas({&dm.TBContCobr});
    Dataset& a = dm.TBContCobr;
    a.append();
    for (const auto& [col, v] : {std::pair{"Banco", "033"},
                                 {"AgenciaCedente", "1234"},
                                 {"ContaCorrenteCedente", "12345"},
                                 {"CodigoCedente", "77"},
                                 {"NomeCedente", "Hotel Mar"},
                                 {"IdentificacaoCedenteBolet", "Hotel Mar"},
                                 {"InicioNossoNumero", "1"},
                                 {"FimNossoNumero", "100"}})
        a.field(u8(col)).setAsString(u8(v));
    a.field(u8("Emissor")).clear();
    try {
        a.post();
        ADD_FAILURE() << "an account without its issuer was saved";
    } catch (const qv::db::DbError& e) {
        EXPECT_EQ(e.kind(), qv::db::ErrorKind::RequiredField);
        EXPECT_EQ(errorMessageFor(e), u8("É obrigatório o preenchimento do campo \"Emissor\"."));
    }
    a.cancel();
    qv::billing::desk().engine = engine;
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM CONTACOBR")), 1);
    EXPECT_FALSE(conn().inTransaction());
}

namespace {

qint64 payRow(qv::db::Connection& c, const char* cli, double valor, QVariant pago, QDate cobr,
              QDate venc) {
    dmtest::insertRow(c, u8("PAGAMENTOS"),
                      {{u8("CodCli"), u8(cli)},
                       {u8("NomeCli"), u8("Joana D'Ávila")},
                       {u8("ValorCobr"), valor},
                       {u8("ValorPago"), pago},
                       {u8("DataCobr"), cobr},
                       {u8("DataVenc"), venc}});
    return c.lastInsertRowId();
}

}  // namespace

// The payment window: the status, month and year tabs list the rows registered or due on one
// date of that month and year; "Pendente" is off on a row with nothing paid; "Definir como Pago"
// on two marked rows asks which rows and the method, and pays both today with it.
TEST_F(BillingWindows, ThePaymentWindowFiltersAndPaysTheMarkedRows) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    const qint64 pagoJan = payRow(c, "000007", 100, 100.0, {2024, 1, 10}, {2024, 1, 20});
    const qint64 pagoDez = payRow(c, "000007", 100, 100.0, {2023, 12, 20}, {2024, 1, 5});
    payRow(c, "000007", 100, 100.0, {2023, 5, 1}, {2023, 5, 2});
    const qint64 zero = payRow(c, "000007", 80, 0.0, {2024, 3, 1}, {2024, 3, 5});
    const qint64 nulo = payRow(c, "000007", 90, QVariant(), {2024, 3, 2}, {2024, 3, 6});
    const auto chaves = [](qv::db::Dataset& q) {
        QList<qint64> out;
        for (int i = 1; i <= q.recordCount(); ++i) {
            q.setRecNo(i);
            out << q.field(u8("Chave")).asLargeInt();
        }
        return out;
    };
    int vezes = 0;
    dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
        ++vezes;
        auto* situacao = d.findChild<QTabBar*>(u8("WinPagtoPCPagPend"));
        auto* meses = d.findChild<QTabBar*>(u8("WinPagtoPCMeses"));
        auto* ano = d.findChild<QSpinBox*>(u8("WinPagtosSEAno"));
        auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
        EXPECT_TRUE(situacao && meses && ano && grade);
        if (!situacao || !meses || !ano || !grade) return int(QDialog::Rejected);
        EXPECT_EQ(ano->value(), 2024);
        EXPECT_EQ(d.findChild<QTabBar*>(u8("WinPagtoPCDown"))->count(), 2);  // "T&odos", "PE"
        qv::db::Query& q = dm.QryPgm;
        situacao->setCurrentIndex(1);
        // By their date in the period: due on 05/01, registered on 10/01.
        EXPECT_EQ(chaves(q), (QList<qint64>{pagoDez, pagoJan}));
        meses->setCurrentIndex(12);  // December 2024: registered in December 2023 does not count
        EXPECT_TRUE(chaves(q).isEmpty());
        meses->setCurrentIndex(1);
        EXPECT_EQ(chaves(q), (QList<qint64>{pagoDez, pagoJan}));
        ano->setValue(2023);
        EXPECT_EQ(chaves(q), QList<qint64>{});  // January 2023: none
        ano->setValue(2024);
        meses->setCurrentIndex(0);
        situacao->setCurrentIndex(0);
        EXPECT_EQ(chaves(q), (QList<qint64>{zero, nulo}));
        auto* pend = d.findChild<QPushButton*>(u8("WinPagtosBtnPend"));
        EXPECT_TRUE(q.locate(u8("Chave"), nulo));
        EXPECT_FALSE(pend->isEnabled());
        // Both marked: all of them, paid with the method chosen.
        grade->datasetModel()->setMarked(0, true);
        grade->datasetModel()->setMarked(1, true);
        dialogs().answerChoice(1);  // "Prosseguir com todos os registros selecionados"
        dialogs().answerExec(u8("BuscFormPagto"), QDialog::Accepted);
        d.findChild<QPushButton*>(u8("WinPagtosBtnPago"))->click();
        EXPECT_TRUE(chaves(q).isEmpty());  // no longer pending
        return int(QDialog::Accepted);
    });
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    for (qint64 k : {zero, nulo}) {
        SCOPED_TRACE(k);
        qv::db::Statement st(c, u8("SELECT ValorCobr, ValorPago, DataPagto, CodFPagto FROM"
                                   " PAGAMENTOS WHERE Chave = ?"));
        st.bind(1, k);
        ASSERT_TRUE(st.step());
        EXPECT_DOUBLE_EQ(st.value(1).toDouble(), st.value(0).toDouble());
        EXPECT_EQ(st.value(2).toString(), u8("2024-03-10"));
        EXPECT_EQ(st.value(3).toString(), u8("000001"));
    }
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o ítem \"Controle de Pagamentos\" no menu "
                        "\"Secretaria/Cobranças\" o usuário: joao nome: João Silva")));
}

// A row made recurring: the dialog proposes a month on and two days after, refuses OK at zero and
// stays open; three monthly issues join the row's group under the row's own key. A window opened
// for a room has no state tabs and its client box checked and fixed.
TEST_F(BillingWindows, ARowMadeRecurringAndAWindowOfARoom) {
    login();
    payer("000007", "Joana D'Ávila");
    category("000001", "Luxo");
    room("000001", "101");
    stay("000010", "000001", "000007");
    auto& c = conn();
    const qint64 linha = payRow(c, "000007", 100, 0.0, {2024, 1, 10}, {2024, 1, 20});
    dialogs().onExec(u8("TWinReCobr"), [&](QDialog& d) {
        auto* valor = d.findChild<QDoubleSpinBox*>(u8("WinReCobrValCobr"));
        EXPECT_EQ(d.findChild<QDateEdit*>(u8("WinReCobrDataReg"))->date(), QDate(2024, 2, 10));
        EXPECT_EQ(d.findChild<QDateEdit*>(u8("WinReCobrDataVenc"))->date(), QDate(2024, 2, 12));
        EXPECT_DOUBLE_EQ(valor->value(), 100.0);
        valor->setValue(0);
        dialogs().answerMessage(qv::dlg::Ok);
        d.findChild<QPushButton*>(u8("OKBtn"))->click();
        EXPECT_EQ(dialogs().messagesShown().value(0),
                  u8("É necessário inserir um valor maior que zero!"));
        EXPECT_EQ(d.result(), 0);  // still open
        valor->setValue(100);
        d.findChild<QSpinBox*>(u8("WinReCobrSpinEmiss"))->setValue(3);
        d.findChild<QPushButton*>(u8("OKBtn"))->click();
        return d.result();
    });
    int vezes = 0;
    dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
        ++vezes;
        EXPECT_EQ(d.findChild<QTabBar*>(u8("WinPagtoPCDown"))->count(), 1);
        auto* cliente = d.findChild<QCheckBox*>(u8("WinPagtosCBFiltrCli"));
        EXPECT_TRUE(cliente->isChecked());
        EXPECT_FALSE(cliente->isEnabled());
        EXPECT_EQ(d.findChild<QLabel*>(u8("WinPagtosNomCli"))->text(), u8("Joana D'Ávila"));
        EXPECT_EQ(dm.QryPgm.recordCount(), 1);
        d.findChild<QPushButton*>(u8("WinPagtosBtnRecor"))->click();
        return int(QDialog::Accepted);
    });
    comp.WinPagtosForm(u8("000010"));
    ASSERT_EQ(vezes, 1);
    qv::db::Statement st(c, u8("SELECT DataCobr, DataVenc, CodRecor FROM PAGAMENTOS WHERE"
                               " Chave <> ? ORDER BY DataVenc"));
    st.bind(1, linha);
    QStringList got;
    while (st.step())
        got << st.value(0).toString() + u8("/") + st.value(1).toString() + u8("/") +
                   QString::number(st.value(2).toLongLong() == linha);
    EXPECT_EQ(got, (QStringList{u8("2024-02-10/2024-02-12/1"), u8("2024-02-10/2024-03-12/1"),
                                u8("2024-02-10/2024-04-12/1")}));
    EXPECT_EQ(value(u8("SELECT CodRecor FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toLongLong(),
              linha);
}

// Amounts typed under the C and the United States locales: "200,75" in the recurring-charge dialog
// is a charge of R$ 200,75 and "100,50" in the payment grid's Paid cell R$ 100,50 paid; the grid
// shows its amounts with the currency and two decimals.
TEST_F(BillingWindows, AmountsTypedInTheProgramsFormatWhateverTheLocale) {
    login();
    qv::fmt::current().currencyFormat = 0;  // as the program sets it at start: "R$150,50"
    payer("000007", "Joana D'Ávila");
    category("000001", "Luxo");
    room("000001", "101");
    stay("000010", "000001", "000007");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    struct SystemLocaleBack {
        ~SystemLocaleBack() { QLocale::setDefault(QLocale::system()); }
    } back;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        c.exec(u8("DELETE FROM PAGAMENTOS"));
        const qint64 linha = payRow(c, "000007", 150, 0.0, {2024, 1, 10}, {2024, 1, 20});
        c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {linha});
        QString mostrado;
        dialogs().onExec(u8("TWinReCobr"), [&](QDialog& d) {
            auto* valor = d.findChild<QDoubleSpinBox*>(u8("WinReCobrValCobr"));
            mostrado = valor->text();
            valor->selectAll();
            QTest::keyClicks(valor, u8("200,75"));
            d.findChild<QSpinBox*>(u8("WinReCobrSpinEmiss"))->setValue(1);
            d.findChild<QPushButton*>(u8("OKBtn"))->click();
            return d.result();
        });
        int vezes = 0;
        dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
            ++vezes;
            auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
            qv::models::DatasetModel* m = grade->datasetModel();
            qv::db::Query& q = dm.QryPgm;
            EXPECT_TRUE(q.locate(u8("Chave"), linha));
            const int row = q.recNo() - 1;
            const QModelIndex cobrado = m->index(row, m->columnOf(u8("ValorCobr")));
            const QModelIndex pago = m->index(row, m->columnOf(u8("ValorPago")));
            EXPECT_EQ(m->data(cobrado, Qt::DisplayRole).toString(), u8("R$150,00"));
            EXPECT_EQ(m->data(pago, Qt::DisplayRole).toString(), u8("R$0,00"));
            // The Paid cell typed and left with Enter, the row saved.
            grade->setCurrentIndex(pago);
            grade->edit(pago);
            auto* editor = grade->findChild<QDoubleSpinBox*>();
            EXPECT_TRUE(editor);
            if (!editor) return int(QDialog::Accepted);
            editor->selectAll();
            QTest::keyClicks(editor, u8("100,50"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();  // the view commits the cell once Enter is seen
            q.post();
            EXPECT_TRUE(q.locate(u8("Chave"), linha));
            EXPECT_EQ(m->data(m->index(q.recNo() - 1, pago.column()), Qt::DisplayRole).toString(),
                      u8("R$100,50"));
            d.findChild<QPushButton*>(u8("WinPagtosBtnRecor"))->click();
            return int(QDialog::Accepted);
        });
        comp.WinPagtosForm(u8("000010"));
        ASSERT_EQ(vezes, 1);
        EXPECT_EQ(mostrado, u8("R$150,00"));
        EXPECT_DOUBLE_EQ(
            value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toDouble(),
            100.50);
        EXPECT_EQ(
            value(u8("SELECT GROUP_CONCAT(ValorCobr) FROM PAGAMENTOS WHERE Chave <> ?"), {linha})
                .toString(),
            u8("200.75"));
    }
}

namespace {

// The payment window opened from the menu, the test run on it while it is shown.
void onPaymentWindow(qv::dlg::ScriptedDialogHost& host, std::function<void(QDialog&)> f,
                     int* vezes) {
    host.onExec(u8("TWinPagtos"), [f, vezes](QDialog& d) {
        ++*vezes;
        f(d);
        return int(QDialog::Accepted);
    });
}

}  // namespace

// "Novo" for three clients chosen in the client search: one row each, the values typed once; on
// 29/02 with the year box at 2023 the new rows are registered and due on 28/02/2023.
TEST_F(BillingWindows, ANewChargeForSeveralClientsAndTheLeapDay) {
    login();
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    payer("000001", "Ana");
    payer("000002", "Bruno D'Ávila");
    payer("000003", "Carla");
    payer("000004", "Davi");
    int vezes = 0;
    QDate proposto;
    dialogs().onExec(u8("TBuscWin"), [](QDialog& d) {
        auto* m = static_cast<qv::search::TBuscWin&>(d).NJGrid->datasetModel();
        for (int r = 0; r < 3; ++r) m->setMarked(r, true);
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("EditaValoresCobranca"), [&](QDialog& d) {
        auto& v = static_cast<qv::search::ValuesDialog&>(d);
        proposto = v.registro->date();
        v.cobrado->setValue(50);
        return int(QDialog::Accepted);
    });
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            d.findChild<QSpinBox*>(u8("WinPagtosSEAno"))->setValue(2023);
            dialogs().answerChoice(1);  // "Selecionar vários clientes"
            d.findChild<QPushButton*>(u8("WinPagtosBtnNovo"))->click();
            EXPECT_EQ(dm.QryPgm.recordCount(), 3);  // listed under 2023
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(proposto, QDate(2023, 2, 28));
    qv::db::Statement st(conn(), u8("SELECT CodCli, NomeCli, ValorCobr, ValorPago, DataCobr,"
                                    " DataVenc, CodRecor FROM PAGAMENTOS ORDER BY CodCli"));
    QStringList got;
    while (st.step()) {
        QStringList r;
        for (int i = 0; i < 7; ++i) r << st.value(i).toString();
        got << r.join(u8("|"));
    }
    EXPECT_EQ(got, (QStringList{u8("000001|Ana|50|0|2023-02-28|2023-02-28|"),
                                u8("000002|Bruno D'Ávila|50|0|2023-02-28|2023-02-28|"),
                                u8("000003|Carla|50|0|2023-02-28|2023-02-28|")}));
    EXPECT_FALSE(conn().inTransaction());
}

// The window's deletes: one row linked to a record asks about the record (No keeps it, the row
// goes and its group of two is dissolved); two marked rows, asked once, take their record and its
// pending lines and leave the record's third row detached.
TEST_F(BillingWindows, ThePaymentWindowDeletesOneRowOrTheMarkedRows) {
    login();
    qvtest::MainWindowStandIn principal;  // the delete's audit line is written while it exists
    const qint64 acc = account();
    payer("000007", "Joana D'Ávila");
    QVariantMap r{{u8("ChaveContaCorrente"), acc},
                  {u8("NomeSacado"), u8("Joana D'Ávila")},
                  {u8("BOL_CODCLIENTE"), u8("000007")},
                  {u8("CNPJCPFSacado"), u8("1")},
                  {u8("EnderecoSacado"), u8("Rua A")},
                  {u8("BairroSacado"), u8("Centro")},
                  {u8("CidadeSacado"), u8("Recife")},
                  {u8("EstadoSacado"), u8("PE")},
                  {u8("CEPSacado"), u8("50.000-000")},
                  {u8("ValorBoleto"), 300.0},
                  {u8("NumRegCobr"), 3}};
    const auto rec = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 1, 10), true, 0, {}});
    ASSERT_TRUE(rec.saved);
    insert("PAGPEND",
           {{u8("CODENTRADA"), u8("000010")}, {u8("CODCOBR"), rec.key}, {u8("VALOR"), 300.0}});
    auto& c = conn();
    const qint64 g1 = payRow(c, "000007", 20, 0.0, {2024, 5, 1}, {2024, 5, 1});
    const qint64 g2 = payRow(c, "000007", 20, 0.0, {2024, 6, 1}, {2024, 6, 1});
    c.exec(u8("UPDATE PAGAMENTOS SET CodRecor = ?, ChaveCobr = ? WHERE Chave IN (?, ?)"),
           {g1, rec.key, g1, g2});
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            qv::db::Query& q = dm.QryPgm;
            auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
            ASSERT_EQ(q.recordCount(), 5);
            // One row, its record kept: the question, then the row gone, its group dissolved.
            ASSERT_TRUE(q.locate(u8("Chave"), g1));
            dialogs().answerMessage(qv::dlg::No);
            d.findChild<QPushButton*>(u8("WinPagtosBtnExcluir"))->click();
            EXPECT_EQ(dialogs().messagesShown().value(0),
                      u8("Este registro de pagamento está associado à uma cobrança bancária "
                         "deseja excluí-la também?"));
            EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE Chave = ?"), {g1}), 0);
            EXPECT_TRUE(
                value(u8("SELECT CodRecor FROM PAGAMENTOS WHERE Chave = ?"), {g2}).isNull());
            EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 1);
            EXPECT_TRUE(log.last().startsWith(u8("1:Foi excluído o registro ")))
                << log.last().toStdString();
            // Two of the record's rows marked: asked once, the record and its lines go.
            ASSERT_EQ(q.recordCount(), 4);
            // Marked by a click on the first column's check boxes.
            qv::models::DatasetModel* m = grade->datasetModel();
            const int marca = m->columnOf(u8("Selected"));
            ASSERT_GE(marca, 0);
            EXPECT_EQ(grade->horizontalHeader()->logicalIndex(0), marca);
            EXPECT_EQ(m->headerData(marca, Qt::Horizontal, Qt::DisplayRole).toString(),
                      u8("Selecionar?"));
            for (int r : {0, 1, 2}) Q_EMIT grade->clicked(m->index(r, marca));
            Q_EMIT grade->clicked(m->index(2, marca));  // and off again
            EXPECT_EQ(m->markedRows(), (QList<int>{0, 1}));
            dialogs().clearShown();
            dialogs().answerChoice(1);  // "Prosseguir com todos os registros selecionados"
            dialogs().answerMessage(qv::dlg::Yes);
            d.findChild<QPushButton*>(u8("WinPagtosBtnExcluir"))->click();
            EXPECT_EQ(dialogs().messagesShown().value(0),
                      u8("Deseja excluir estes registros de pagamento e todas as cobranças "
                         "bancárias associadas?"));
            EXPECT_EQ(q.recordCount(), 2);
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 0);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGPEND")), 0);
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr IS NULL")), 2);
    EXPECT_FALSE(conn().inTransaction());
}

// Printing from the window: the receipt holds the row alone, the booklet its whole group; the
// payment table is left closed and unfiltered.
TEST_F(BillingWindows, PrintingAReceiptOrTheBookletOfTheGroup) {
    login();
    TListReport listas;
    payer("000007", "Joana D'Ávila");
    auto& c = conn();
    const qint64 a = payRow(c, "000007", 100, 0.0, {2024, 1, 10}, {2024, 1, 20});
    const qint64 b = payRow(c, "000007", 100, 0.0, {2024, 1, 10}, {2024, 2, 20});
    const qint64 s = payRow(c, "000007", 70, 0.0, {2024, 1, 11}, {2024, 1, 21});
    c.exec(u8("UPDATE PAGAMENTOS SET CodRecor = ? WHERE Chave IN (?, ?)"), {a, a, b});
    QList<QList<qint64>> documentos;
    QStringList desenhos;
    dialogs().onExec(u8("ReportDesigner"), [&](QDialog& d) {
        desenhos << d.windowTitle();
        QList<qint64> k;
        for (dm.TBPagto.first(); !dm.TBPagto.eof(); dm.TBPagto.next())
            k << dm.TBPagto.field(u8("Chave")).asLargeInt();
        documentos << k;
        return int(QDialog::Rejected);
    });
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            struct Case {
                qint64 row;
                int choice;  // 1 receipt, 3 booklet (their editable layouts)
            };
            for (const Case& k : {Case{b, 1}, Case{b, 3}, Case{s, 3}}) {
                ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), k.row));
                dialogs().answerChoice(k.choice);
                d.findChild<QPushButton*>(u8("WinPagtosBtnPrint"))->click();
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(documentos, (QList<QList<qint64>>{{b}, {a, b}, {s}}));
    EXPECT_EQ(desenhos.size(), 3);
    EXPECT_FALSE(dm.TBPagto.active());
    EXPECT_FALSE(dm.TBPagto.filtered());
}

// "Co&brança bancária" on a row without a record: the engine asked, the record window opened on a
// new record of the row's client, amount and due date, the row its first instalment; the window
// cancelled, nothing saved.
TEST_F(BillingWindows, ABankRecordIssuedFromAPaymentRow) {
    login();
    comp.LangPadrao = comp.Langpt;  // the command is offered in Portuguese only
    account();
    payer("000007", "Joana D'Ávila");
    const qint64 row = payRow(conn(), "000007", 120, 0.0, {2024, 3, 1}, {2024, 3, 25});
    QStringList visto;
    dialogs().onExec(u8("EditRegEntrCobr"), [&](QDialog&) {
        qv::db::Dataset& b = dm.TBCobr;
        visto << b.field(u8("BOL_CODCLIENTE")).asString() << b.field(u8("NomeSacado")).asString()
              << QString::number(b.field(u8("ValorBoleto")).asFloat())
              << b.field(u8("DataVencimento")).asDate().toString(Qt::ISODate);
        dialogs().answerMessage(qv::dlg::Yes);  // "Deseja cancelar as alterações ...?"
        return int(QDialog::Rejected);
    });
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), row));
            dialogs().answerChoice(1);  // "Preencher manualmente todos os dados bancários"
            d.findChild<QPushButton*>(u8("WinPagtosBtnGCobr"))->click();
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(visto, (QStringList{u8("000007"), u8("Joana D'Ávila"), u8("120"), u8("2024-03-25")}));
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM COBRANCAS")), 0);
    EXPECT_FALSE(dm.TBCobr.isEditing());
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o botão \"Cobrança Bancária\" no controle de "
                        "pagamentos o usuário: joao nome: João Silva")));
}

// "Co&brança bancária" on a row that received 50,00 (the desk's or the bank's): the record window
// opens showing what the row received, and saved as it opens the row keeps its 50,00, its
// receipt and its date; the record holds them as its paid.
TEST_F(BillingWindows, ABankRecordFromAPaidRowSavedAsItOpensKeepsTheReceipt) {
    login();
    comp.LangPadrao = comp.Langpt;
    account();
    payer("000007", "Joana D'Ávila");
    qv::billing::ensureReceipts(conn());
    for (const char* origin : {"D", "B"}) {
        SCOPED_TRACE(origin);
        const qint64 row = payRow(conn(), "000007", 120, 0.0, {2024, 3, 1}, {2024, 3, 25});
        conn().exec(u8("INSERT INTO QV_RECEBIMENTOS (ChavePagto, Origem, Valor, Data)"
                       " VALUES (?, ?, 50, '2024-03-05')"),
                    {row, u8(origin)});
        qv::billing::rowFromReceipts(conn(), row);
        double shown = -1;
        dialogs().onExec(u8("EditRegEntrCobr"), [&](QDialog& d) {
            shown = dm.TBCobr.field(u8("ValorPago")).asFloat();
            button(d, "nbPost")->click();
            EXPECT_FALSE(dm.TBCobr.isEditing())
                << dialogs().messagesShown().join(u8("; ")).toStdString();
            return int(QDialog::Accepted);
        });
        int vezes = 0;
        onPaymentWindow(
            dialogs(),
            [&](QDialog& d) {
                ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), row));
                dialogs().answerChoice(1);  // "Preencher manualmente todos os dados bancários"
                d.findChild<QPushButton*>(u8("WinPagtosBtnGCobr"))->click();
            },
            &vezes);
        comp.CtrlPagExecute();
        ASSERT_EQ(vezes, 1);
        EXPECT_DOUBLE_EQ(shown, 50.0);
        const QVariant record =
            value(u8("SELECT ChaveCobr FROM PAGAMENTOS WHERE Chave = ?"), {row});
        ASSERT_FALSE(record.isNull());
        EXPECT_EQ(value(u8("SELECT printf('%.2f', ValorPago) || '/' || DataPagto FROM PAGAMENTOS"
                           " WHERE Chave = ?"),
                        {row})
                      .toString(),
                  u8("50.00/2024-03-05"));
        EXPECT_EQ(value(u8("SELECT group_concat(Origem || ':' || printf('%.2f', Valor)) FROM"
                           " QV_RECEBIMENTOS WHERE ChavePagto = ?"),
                        {row})
                      .toString(),
                  u8(origin) + u8(":50.00"));
        EXPECT_EQ(qv::billing::toCents(
                      value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {record})),
                  5000);
        EXPECT_FALSE(conn().inTransaction());
    }
}

// The billing list where its menu item is hidden (a hotel outside Brazil): said, nothing opened.
TEST_F(BillingWindows, TheBillingListOnlyForHotelsInBrazil) {
    login();
    payer("000007", "Joana D'Ávila");
    qvtest::MainWindowStandIn principal;
    QAction emissao(u8("Emissão"));
    emissao.setVisible(false);
    principal.parts[qv::ui::MainWindowLink::Named::BillingIssueItem] = &emissao;
    dialogs().answerMessage(qv::dlg::Ok);
    comp.EmissCobrExecute();
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Esta opção está disponível somente para hotéis localizados em "
                             "território brasileiro!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
}

// Another desk pays a row between the window's reading and its "Definir como Pago": refused with
// the message, the other desk's payment kept, nothing written.
TEST_F(BillingWindows, ARowPaidAtAnotherDeskIsRefusedInTheWindow) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    insert("ACADFPGT", {{u8("CODIGO"), u8("000002")}, {u8("NOME"), u8("Cartão")}});
    const qint64 row = payRow(conn(), "000007", 80, 0.0, {2024, 3, 1}, {2024, 3, 5});
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), row));
            qvtest::OtherDeskOptions o;
            o.file = abs();
            o.rawKey = dmtest::kRawKey;
            const qvtest::DeskRun outra =
                qvtest::runOtherDesk(o, {u8("pagar"), QString::number(row)});
            ASSERT_TRUE(outra.ran()) << outra.errors.toStdString();
            dialogs().answerExec(u8("BuscFormPagto"), QDialog::Accepted);
            dialogs().answerMessage(qv::dlg::Ok);
            d.findChild<QPushButton*>(u8("WinPagtosBtnPago"))->click();
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Um registro de pagamento foi alterado ou excluído em outra estação "
                             "de trabalho. Confira a lista e repita a operação.")});
    qv::db::Statement st(conn(), u8("SELECT ValorPago, CodFPagto, DataPagto FROM PAGAMENTOS"));
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.value(0).toDouble(), 80.0);
    EXPECT_EQ(st.value(1).toString(), u8("000001"));  // the other desk's method
    EXPECT_EQ(st.value(2).toString(), u8("2024-03-10"));
    EXPECT_EQ(count(u8("SELECT COUNT(*) FROM PAGAMENTOS")), 1);
    EXPECT_FALSE(conn().inTransaction());
}

// The payment window's period is found through the date indexes, in date order, never by reading
// every row of the years before it or sorting; with a state and a client as well.
TEST_F(BillingWindows, ThePaymentListReadsItsPeriodByTheDateIndexes) {
    for (const bool mes : {false, true})
        for (const bool filtros : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(mes).arg(filtros).toStdString());
            qv::billing::PaymentsFilter f;
            f.ano = 2024;
            f.mes = mes ? 3 : 0;
            f.pagos = filtros;
            if (filtros) {
                f.estado = u8("PE");
                f.cliente = true;
                f.codCliente = u8("000007");
            }
            const qv::search::Sql sql = qv::billing::paymentsQuery(f);
            qv::db::Statement st(conn(), u8("EXPLAIN QUERY PLAN ") + sql.text);
            for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
                st.bind(u8(":") + it.key(), it.value());
            QStringList plano;
            while (st.step()) plano << st.value(3).toString();
            const QString texto = plano.join(u8("\n"));
            EXPECT_TRUE(texto.contains(u8("QV_PAGAMENTOS_REGISTRO_ORDEM"))) << texto.toStdString();
            // The rows due in it and registered elsewhere: those due in another month or year.
            EXPECT_TRUE(texto.contains(mes ? u8("QV_PAGAMENTOS_VENCE_OUTRO_MES")
                                           : u8("QV_PAGAMENTOS_VENCE_OUTRO_ANO")))
                << texto.toStdString();
            static const QRegularExpression varre(u8("SCAN (TABLE )?PAGAMENTOS\\b"));
            EXPECT_FALSE(texto.contains(varre)) << texto.toStdString();
            EXPECT_FALSE(texto.contains(u8("TEMP B-TREE"))) << texto.toStdString();
        }
}

// Opened on a file whose keys run against its dates (thousands of rows of the years before,
// numbered in no order of their dates, between the year's own rows), the payment window lists a
// year's or a month's rows by their date in it (the registration date, else the due date), then
// by key; every statement it runs reads the period through the date indexes (no scan of the
// table, no sort: the plan and the engine's counts) and visits none of the other years' rows.
TEST_F(BillingWindows, ThePaymentWindowReadsItsYearAloneInDateOrder) {
    login();
    payer("000007", "Joana D'Ávila");
    auto& c = conn();
    const qint64 a = payRow(c, "000007", 90, QVariant(), {2024, 3, 2}, {2024, 3, 6});
    const qint64 b = payRow(c, "000007", 80, 0.0, {2023, 12, 20}, {2024, 1, 5});
    // 5,800 rows registered from 2016 to 2023 in an order of keys unrelated to their dates, due
    // 20 days later; one in eleven without a registration date.
    c.exec(
        u8("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5799)"
           " INSERT INTO PAGAMENTOS (CodCli, NomeCli, ValorCobr, ValorPago, DataCobr,"
           " DataVenc) SELECT '000007', 'Joana', 100, 0, CASE WHEN i % 11 = 0 THEN NULL ELSE"
           " date('2016-01-01', '+' || ((i * 7919) % 5800 / 2) || ' days') END,"
           " date('2016-01-21', '+' || ((i * 7919) % 5800 / 2) || ' days') FROM n"));
    const qint64 cc = payRow(c, "000007", 90, 0.0, {2024, 7, 1}, {2024, 7, 10});
    const qint64 d = payRow(c, "000007", 90, 0.0, {2024, 1, 5}, {2024, 2, 1});  // b's date
    const qint64 e = payRow(c, "000007", 90, 0.0, {2016, 1, 1}, {2024, 2, 10});
    c.exec(u8("UPDATE PAGAMENTOS SET DataCobr = NULL WHERE Chave = ?"), {e});
    const qint64 pago = payRow(c, "000007", 90, 90.0, {2024, 8, 1}, {2024, 8, 10});
    payRow(c, "000007", 80, 0.0, {2023, 11, 2}, {2023, 12, 5});
    const qint64 h = payRow(c, "000007", 90, 0.0, {2024, 12, 20}, {2025, 1, 5});
    const qint64 i = payRow(c, "000007", 90, 0.0, {2025, 1, 2}, {2024, 12, 30});
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 9, 15), QTime(10, 0)));
    struct Case {
        int situacao, mes;
        QList<qint64> keys;
    };
    const Case cases[] = {{0, 1, {b, d}},
                          {0, 2, {d, e}},
                          {0, 12, {h, i}},
                          {1, 0, {pago}},
                          {0, 0, {b, d, e, a, cc, h, i}}};
    int shown = 0, sorts = -1, scanSteps = -1;
    qint64 vmSteps = -1;
    QStringList statements;
    dialogs().onExec(u8("TWinPagtos"), [&](QDialog& dlg) {
        ++shown;
        auto* situacao = dlg.findChild<QTabBar*>(u8("WinPagtoPCPagPend"));
        auto* meses = dlg.findChild<QTabBar*>(u8("WinPagtoPCMeses"));
        EXPECT_TRUE(situacao && meses);
        if (!situacao || !meses) return int(QDialog::Rejected);
        const qvtest::TableReads reads(c.handle(), {u8("PAGAMENTOS")});
        qv::db::Query& q = dm.QryPgm;
        for (const Case& k : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.situacao).arg(k.mes).toStdString());
            situacao->setCurrentIndex(k.situacao);
            meses->setCurrentIndex(k.mes);
            QList<qint64> keys;
            for (int r = 1; r <= q.recordCount(); ++r) {
                q.setRecNo(r);
                keys << q.field(u8("Chave")).asLargeInt();
            }
            EXPECT_EQ(keys, k.keys);
        }
        sorts = reads.sorts;
        scanSteps = reads.scanSteps;
        vmSteps = reads.vmSteps;
        statements = reads.statements;
        return int(QDialog::Rejected);
    });
    comp.WinPagtosForm({});
    ASSERT_EQ(shown, 1);
    const std::string texts = statements.join(u8("\n")).toStdString();
    EXPECT_EQ(sorts, 0) << texts;
    EXPECT_EQ(scanSteps, 0) << texts;
    // A visit to the 5,800 rows of the other years would take tens of thousands of steps.
    EXPECT_LT(vmSteps, 8000) << texts;
    ASSERT_FALSE(statements.isEmpty());
    static const QRegularExpression varre(u8("SCAN (TABLE )?PAGAMENTOS\\b"));
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        qv::db::Statement st(c, u8("EXPLAIN QUERY PLAN ") + sql);
        QStringList plano;
        while (st.step()) plano << st.value(3).toString();
        const QString texto = plano.join(u8("\n"));
        EXPECT_FALSE(texto.contains(varre)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u8("TEMP B-TREE"))) << texto.toStdString();
    }
}

// Titles settled with the bank's interest, discount and abatimento, in cents that do not add in
// binary (186,11 + 5,83 is 191,94000000000003 as a double): what a title owes is its value with
// the bank's figures, in integer cents. Every title paid in full is under "Pagos", never under
// "Pendentes", and green in the payments window and in the billing list, whether the list shows
// its records (filter mode) or its own query (query mode); a cent short stays pending, yellow. The
// amounts received on a record and with a guest are the cents received.
TEST_F(BillingWindows, ATitlePaidInFullIsPaidInEveryListAndColour) {
    login();
    payer("000007", "Joana D'Ávila");
    const qint64 acc = account();
    const QColor verde(0xC0, 0xDC, 0xC0), amarelo(0xFF, 0xFF, 0xB3), salmao(0xE3, 0xC9, 0xB9);
    struct Settled {
        double valor, juros, desconto, abatimento, pago;
        bool quitado;
        qint64 recebido;  // cents, by hand
    };
    const Settled table[] = {
        {186.11, 5.83, 0, 0, 191.94, true, 19194},     {14.15, 0, 3.62, 0, 10.53, true, 1053},
        {50.10, 0, 0, 0.30, 49.80, true, 4980},        {72.35, 0.17, 0.21, 0.10, 72.21, true, 7221},
        {100.00, 0, 0, 0, 100.00, true, 10000},        {100.00, 1.50, 0, 0, 103.00, true, 10300},
        {186.11, 5.83, 0, 0, 191.93, false, 19193},    {14.15, 0, 3.62, 0, 10.52, false, 1052},
        {72.35, 0.17, 0.21, 0.10, 72.20, false, 7220}, {40.00, 0, 0, 0, 0, false, 0}};
    const auto nulo = [](double v) { return v == 0 ? QVariant() : QVariant(v); };
    QMap<qint64, const Settled*> porLinha, porRegistro;
    for (const Settled& t : table) {
        QVariantMap r{{u8("ChaveContaCorrente"), acc},      {u8("NomeSacado"), u8("Joana D'Ávila")},
                      {u8("CNPJCPFSacado"), u8("1")},       {u8("EnderecoSacado"), u8("Rua A")},
                      {u8("BairroSacado"), u8("Centro")},   {u8("CidadeSacado"), u8("Recife")},
                      {u8("EstadoSacado"), u8("PE")},       {u8("CEPSacado"), u8("50.000-000")},
                      {u8("BOL_CODCLIENTE"), u8("000007")}, {u8("ValorBoleto"), t.valor}};
        const auto o = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), true, 0, {}});
        ASSERT_TRUE(o.saved);
        const qint64 linha =
            value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"), {o.key}).toLongLong();
        // Settled as the bank's return file leaves a row and its record.
        const QVariant data = t.pago > 0 ? QVariant(QDate(2024, 3, 9)) : QVariant();
        conn().exec(u8("UPDATE PAGAMENTOS SET ValorPago = ?, ValorMJ = ?, ValorDes = ?,"
                       " ValorAbat = ?, DataPagto = ? WHERE Chave = ?"),
                    {t.pago, nulo(t.juros), nulo(t.desconto), nulo(t.abatimento), data, linha});
        conn().exec(u8("UPDATE COBRANCAS SET ValorPago = ?, DataPagamento = ? WHERE"
                       " ChaveBoleto = ?"),
                    {t.pago, data, o.key});
        porLinha.insert(linha, &t);
        porRegistro.insert(o.key, &t);
        EXPECT_EQ(qv::data::receivedOnRecord(conn(), o.key), t.recebido) << t.pago;
    }
    // 191,94 + 10,53 + 49,80 + 72,21 + 100,00 + 103,00 + 191,93 + 10,52 + 72,20
    EXPECT_EQ(qv::data::receivedWithGuest(conn(), u8("000007")).payments, 80213);
    const auto cor = [&](const Settled& t) {
        return t.quitado ? verde : t.pago > 0 ? amarelo : salmao;
    };
    // The rows of a grid, by their key, with the colour each is drawn with.
    const auto lidas = [](qv::models::DbGrid& grade, qv::db::Dataset& ds, const char* chave) {
        QMap<qint64, QColor> out;
        QAbstractItemModel* m = grade.model();
        for (int r = 0; r < m->rowCount(); ++r) {
            ds.setRecNo(r + 1);
            out.insert(ds.field(u8(chave)).asLargeInt(),
                       m->data(m->index(r, 1), Qt::BackgroundRole).value<QColor>());
        }
        return out;
    };

    int vezes = 0;
    dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
        ++vezes;
        auto* situacao = d.findChild<QTabBar*>(u8("WinPagtoPCPagPend"));
        auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
        EXPECT_TRUE(situacao && grade);
        if (!situacao || !grade) return int(QDialog::Rejected);
        for (const int aba : {0, 1}) {
            SCOPED_TRACE(aba == 1 ? "Pagos" : "Pendentes");
            situacao->setCurrentIndex(aba);
            const QMap<qint64, QColor> lista = lidas(*grade, dm.QryPgm, "Chave");
            for (auto it = porLinha.cbegin(); it != porLinha.cend(); ++it) {
                const Settled& t = **it;
                SCOPED_TRACE(QStringLiteral("%1 + %2 - %3 - %4, pago %5")
                                 .arg(t.valor)
                                 .arg(t.juros)
                                 .arg(t.desconto)
                                 .arg(t.abatimento)
                                 .arg(t.pago)
                                 .toStdString());
                EXPECT_EQ(lista.contains(it.key()), t.quitado == (aba == 1));
                if (lista.contains(it.key())) {
                    EXPECT_EQ(lista.value(it.key()), cor(t));
                }
            }
            EXPECT_EQ(lista.size(), aba == 1 ? 6 : 4);
        }
        return int(QDialog::Rejected);
    });
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);

    // The billing list: its records as they are, then its own query (ordered by code).
    QList<int> modos;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<qv::search::TBuscWin&>(d);
        for (const int ordem : {0, 2}) {
            SCOPED_TRACE(ordem);
            w.Combo2->setCurrentIndex(ordem);
            qv::db::Dataset* g = w.gridDataSet();
            EXPECT_TRUE(g);
            if (!g) break;
            modos << (g == &dm.TBCobr ? 0 : 1);
            const QMap<qint64, QColor> lista = lidas(*w.NJGrid, *g, "ChaveBoleto");
            EXPECT_EQ(lista.size(), int(std::size(table)));
            for (auto it = porRegistro.cbegin(); it != porRegistro.cend(); ++it)
                EXPECT_EQ(lista.value(it.key()), cor(**it)) << (*it)->pago;
        }
        return int(QDialog::Rejected);
    });
    const int lingua = comp.LangPadrao;
    comp.LangPadrao = comp.Langpt + 1;  // the manual engine's records, no engine asked
    comp.EmissCobrExecute();
    comp.LangPadrao = lingua;
    EXPECT_EQ(modos, (QList<int>{0, 1}));
}

// The account window's controls: the wallet choices follow the bank chosen or shown (style, codes
// and length), a wallet the new bank cannot take is cleared; the wallet and the CPF/CNPJ take
// only their characters; the state is chosen from the 27 states in Portuguese.
TEST_F(BillingWindows, TheAccountWindowOffersTheBanksWalletsAndFiltersKeys) {
    login();
    comp.LangPadrao = comp.Langpt;
    const qint64 itau = account();
    const qint64 caixa = account();
    conn().exec(u8("UPDATE CONTACOBR SET BCIndex = 6, Carteira = '109' WHERE ChaveContaCorrente"
                   " = ?"),
                {itau});
    conn().exec(u8("UPDATE CONTACOBR SET BCIndex = 3 WHERE ChaveContaCorrente = ?"), {caixa});
    int janelas = 0;
    dialogs().onExec(u8("EditRegContCobr"), [&](QDialog& d) {
        ++janelas;
        auto* banco = qobject_cast<QComboBox*>(qv::records::editorFor(d, u8("BCIndex")));
        auto* carteira = qobject_cast<QComboBox*>(qv::records::editorFor(d, u8("Carteira")));
        auto* uf = qobject_cast<QComboBox*>(qv::records::editorFor(d, u8("UFCedente")));
        auto* doc = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("CNPJCPFCedente")));
        if (!banco || !carteira || !uf || !doc) {
            ADD_FAILURE() << "an editor is missing";
            return int(QDialog::Rejected);
        }
        const auto itens = [carteira] {
            QStringList l;
            for (int i = 0; i < carteira->count(); ++i) l << carteira->itemText(i);
            return l;
        };
        // The stored account shows Itaú's wallets and its own.
        EXPECT_EQ(itens(),
                  (QStringList{u8("102"), u8("103"), u8("107"), u8("172"), u8("173"), u8("196")}));
        EXPECT_EQ(carteira->currentText(), u8("109"));

        dm.TBContCobr.edit();
        struct Case {
            int banco;
            bool digita;  // typed codes taken
            QStringList codigos;
            const char* teclas;  // typed into an empty wallet
            const char* fica;    // what it holds
        };
        const Case casos[] = {
            {1, true, {u8("11"), u8("12"), u8("15"), u8("31"), u8("51")}, "4a7\b19", "41"},
            {2, false, {u8("101"), u8("102"), u8("201")}, "", ""},
            {3, false, {u8("RG"), u8("SR")}, "", ""},
            {5, true, {}, "x-93 1", "93"},
            {9, true, {}, "123", "1"},
            {0, true, {}, "123456789", "123456789"},
        };
        for (const Case& k : casos) {
            SCOPED_TRACE(k.banco);
            banco->setCurrentIndex(k.banco);
            EXPECT_EQ(itens(), k.codigos);
            EXPECT_EQ(carteira->isEditable(), k.digita);
            if (!k.digita) continue;
            carteira->setEditText(QString());
            QTest::keyClicks(carteira->lineEdit(), u8(k.teclas));
            EXPECT_EQ(carteira->currentText(), u8(k.fica));
        }
        // A wallet the new bank lists is kept; one it cannot take is cleared.
        qv::db::Field& cart = dm.TBContCobr.field(u8("Carteira"));
        banco->setCurrentIndex(6);
        cart.setAsString(u8("102"));
        banco->setCurrentIndex(2);
        EXPECT_EQ(cart.asString(), u8("102"));
        EXPECT_EQ(carteira->currentText(), u8("102"));
        cart.setAsString(u8("109"));
        banco->setCurrentIndex(6);
        EXPECT_EQ(cart.asString(), u8("109"));
        banco->setCurrentIndex(2);
        EXPECT_TRUE(cart.isNull());
        carteira->setCurrentIndex(1);

        // The CPF/CNPJ takes digits and letters, upper case, and the editing keys.
        doc->clear();
        QTest::keyClicks(doc, u8("12.abc.345/01de-35x"));
        QTest::keyClick(doc, Qt::Key_Backspace);
        EXPECT_EQ(doc->text(), u8("12ABC34501DE35"));

        // The states in Portuguese.
        EXPECT_EQ(uf->count(), 27);
        EXPECT_FALSE(uf->isEditable());
        uf->setCurrentIndex(uf->findText(u8("PE")));
        button(d, "nbPost")->click();
        EXPECT_FALSE(dm.TBContCobr.isEditing());
        // Another account shown: its bank's wallets.
        button(d, "nbNext")->click();
        EXPECT_EQ(dm.TBContCobr.field(u8("ChaveContaCorrente")).asLargeInt(), caixa);
        EXPECT_EQ(itens(), (QStringList{u8("RG"), u8("SR")}));
        EXPECT_FALSE(carteira->isEditable());
        return int(QDialog::Accepted);
    });
    comp.BuscContCobrUserButton1Click();
    ASSERT_EQ(janelas, 1);
    qv::db::Statement st(conn(), u8("SELECT BCIndex, Banco, Carteira, UFCedente, CNPJCPFCedente,"
                                    " TipoCobranca FROM CONTACOBR WHERE ChaveContaCorrente = ?"));
    st.bind(1, itau);
    ASSERT_TRUE(st.step());
    QStringList got;
    for (int i = 0; i < 6; ++i) got << st.value(i).toString();
    EXPECT_EQ(got, (QStringList{u8("2"), u8("33"), u8("102"), u8("PE"), u8("12ABC34501DE35"),
                                u8("cobSantander")}));
}

// The logo of an account of the older engine: the picture dialog starts in the logos' folder (or
// the current logo's), a chosen file's path is stored and shown, a missing one is said and a
// cancel changes nothing.
TEST_F(BillingWindows, TheLogoOfAnAccountIsChosenFromAFile) {
    login();
    account("00100", "00041", false);
    const QString logo = qvtest::tempPath(u8("logo hotel.bmp"));
    {
        QFile f(logo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM");
    }
    const QString pasta = QDir(qv::sys::Paths::dataDir()).filePath(u8("CobrIMGs"));
    int janelas = 0;
    dialogs().onExec(u8("EditRegContCobrCBXDLL"), [&](QDialog& d) {
        ++janelas;
        auto* edit =
            qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("CaminhoLogotipoBoletoImpr")));
        QAction* botao = edit ? edit->findChild<QAction*>(u8("DBEdit2Button")) : nullptr;
        if (!botao) {
            ADD_FAILURE() << "no logo button";
            return int(QDialog::Rejected);
        }
        dialogs().answerFiles({});
        botao->trigger();
        EXPECT_FALSE(dm.TBContCobr.isEditing());
        dialogs().answerFiles({qvtest::tempPath(u8("nenhum.bmp"))});
        dialogs().answerMessage(qv::dlg::Ok);
        botao->trigger();
        EXPECT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_TRUE(dm.TBContCobr.field(u8("CaminhoLogotipoBoletoImpr")).isNull());
        dialogs().answerFiles({logo});
        botao->trigger();
        EXPECT_EQ(edit->text(), logo);
        button(d, "nbPost")->click();
        EXPECT_FALSE(dm.TBContCobr.isEditing());
        dialogs().answerFiles({});
        botao->trigger();  // now from the current logo's folder
        return int(QDialog::Accepted);
    });
    qv::billing::desk().engine = 0;
    comp.BuscContCobrUserButton1Click();
    qv::billing::desk().engine = 1;
    ASSERT_EQ(janelas, 1);
    QStringList pastas;
    for (const auto& s : dialogs().shownOfKind(u8("file"))) pastas << s.text;
    EXPECT_EQ(pastas, (QStringList{pasta, pasta, pasta, QFileInfo(logo).absolutePath()}));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    EXPECT_EQ(value(u8("SELECT CaminhoLogotipoBoletoImpr FROM CONTACOBR")).toString(), logo);
    EXPECT_EQ(value(u8("SELECT Banco FROM CONTACOBR")).toString(), u8("33"));
}

// The print list of a row: with a billing record (in Portuguese) "PrintOPCPagtoCobr", whose
// first choice opens the print menu of the record's engine and whose others print as the plain
// list does; a row without a record, or any row in another language, "PrintOPCPagto"; a cancel
// prints nothing.
TEST_F(BillingWindows, ThePrintListOfARowOfABillingRecord) {
    login();
    TListReport listas;
    payer("000007", "Joana D'Ávila");
    const qint64 manual = account();
    const qint64 antiga = account("00100", "00041", false);
    const auto registro = [&](qint64 conta) {
        QVariantMap r{
            {u8("ChaveContaCorrente"), conta},          {u8("NomeSacado"), u8("Joana D'Ávila")},
            {u8("BOL_CODCLIENTE"), u8("000007")},       {u8("CNPJCPFSacado"), u8("1")},
            {u8("EnderecoSacado"), u8("Rua A")},        {u8("BairroSacado"), u8("Centro")},
            {u8("CidadeSacado"), u8("Recife")},         {u8("EstadoSacado"), u8("PE")},
            {u8("CEPSacado"), u8("50.000-000")},        {u8("ValorBoleto"), 100.0},
            {u8("DataVencimento"), QDate(2024, 2, 10)}, {u8("NumRegCobr"), 1}};
        const auto o =
            qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 1, 10), conta == manual, 0, {}});
        EXPECT_TRUE(o.saved);
        return value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"), {o.key}).toLongLong();
    };
    const qint64 deManual = registro(manual);
    const qint64 deAntiga = registro(antiga);
    const qint64 solta = payRow(conn(), "000007", 70, 0.0, {2024, 1, 11}, {2024, 1, 21});
    QList<qint64> impressos;
    dialogs().onExec(u8("ReportDesigner"), [&](QDialog&) {
        for (dm.TBPagto.first(); !dm.TBPagto.eof(); dm.TBPagto.next())
            impressos << dm.TBPagto.field(u8("Chave")).asLargeInt();
        return int(QDialog::Rejected);
    });
    struct Case {
        bool portugues;
        qint64 row;
        std::optional<int> choice;
        QStringList lists;  // the option lists shown
        bool printed;
    };
    const Case casos[] = {
        {true, deManual, 0, {u8("PrintOPCPagtoCobr"), u8("EmitCobrOPC")}, false},
        {true, deAntiga, 0, {u8("PrintOPCPagtoCobr"), u8("EmitCobrCBXDLLOPC")}, false},
        {true, deManual, 2, {u8("PrintOPCPagtoCobr")}, true},
        {true, deManual, std::nullopt, {u8("PrintOPCPagtoCobr")}, false},
        {true, solta, 1, {u8("PrintOPCPagto")}, true},
        {false, deManual, 1, {u8("PrintOPCPagto")}, true},
    };
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            for (const Case& k : casos) {
                SCOPED_TRACE(int(&k - casos));
                comp.LangPadrao = k.portugues ? comp.Langpt : comp.Langpt + 1;
                dm.QryPgm.first();
                ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), k.row));
                dialogs().clearShown();
                impressos.clear();
                dialogs().answerChoice(k.choice);
                if (k.lists.size() > 1) dialogs().answerChoice(std::nullopt);
                d.findChild<QPushButton*>(u8("WinPagtosBtnPrint"))->click();
                QStringList listas;
                for (const auto& s : dialogs().shownOfKind(u8("choice"))) listas << s.objectName;
                EXPECT_EQ(listas, k.lists);
                EXPECT_EQ(impressos, k.printed ? QList<qint64>{k.row} : QList<qint64>{});
            }
            // The record's slip needs the right of its menu item.
            comp.LangPadrao = comp.Langpt;
            comp.MenuItemEnabledHook = [](const QString& item) {
                return item != u8("MEmissaoCobr");
            };
            ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), deManual));
            dialogs().clearShown();
            dialogs().answerChoice(0);
            dialogs().answerMessage(qv::dlg::Ok);
            d.findChild<QPushButton*>(u8("WinPagtosBtnPrint"))->click();
            EXPECT_EQ(dialogs().messagesShown(),
                      QStringList{u8("Usuário não autorizado, acesso negado!")});
            EXPECT_EQ(dialogs().shownOfKind(u8("choice")).size(), 1u);
            comp.MenuItemEnabledHook = {};
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

// A payment typed into the grid without a known method: said, the methods' lookup offered; the
// method chosen is saved with it, none chosen saves the row without one; with a method, nothing
// is asked.
TEST_F(BillingWindows, APaymentTypedWithoutAMethodAsksForIt) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    const qint64 a = payRow(c, "000007", 100, 0.0, {2024, 3, 1}, {2024, 3, 5});
    const qint64 b = payRow(c, "000007", 80, 0.0, {2024, 3, 2}, {2024, 3, 6});
    const qint64 e = payRow(c, "000007", 60, 0.0, {2024, 3, 3}, {2024, 3, 7});
    c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {e});
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            struct Case {
                qint64 row;
                std::optional<int> picker;  // the lookup's answer; none: not shown
                int messages;
            };
            for (const Case& k : {Case{a, QDialog::Accepted, 1}, Case{b, QDialog::Rejected, 1},
                                  Case{e, std::nullopt, 0}}) {
                SCOPED_TRACE(k.row);
                dialogs().clearShown();
                qv::db::Query& q = dm.QryPgm;
                ASSERT_TRUE(q.locate(u8("Chave"), k.row));
                q.edit();
                q.field(u8("ValorPago")).setAsFloat(40);
                if (k.messages) dialogs().answerMessage(qv::dlg::Ok);
                if (k.picker) dialogs().answerExec(u8("BuscFormPagto"), *k.picker);
                d.findChild<QPushButton*>(u8("WinPagtosBtnGravar"))->click();
                EXPECT_FALSE(q.isEditing());
                EXPECT_EQ(dialogs().messagesShown(),
                          k.messages ? QStringList{u8("É necessário selecionar a forma de "
                                                      "pagamento!")}
                                     : QStringList{});
                EXPECT_EQ(dialogs().shownOfKind(u8("window")).size(), k.picker ? 1u : 0u);
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    QStringList got;
    qv::db::Statement st(c, u8("SELECT ValorPago, DataPagto, COALESCE(CodFPagto, '-') FROM"
                               " PAGAMENTOS ORDER BY Chave"));
    while (st.step())
        got << QStringLiteral("%1/%2/%3")
                   .arg(st.value(0).toDouble())
                   .arg(st.value(1).toString(), st.value(2).toString());
    EXPECT_EQ(got, (QStringList{u8("40/2024-03-10/000001"), u8("40/2024-03-10/-"),
                                u8("40/2024-03-10/000001")}))
        << got.join(u8(" ")).toStdString();
}

// Billing and payments without any client: the offer to register clients (No: nothing opens),
// or the empty-list notice for a user who may not open the guest register.
TEST_F(BillingWindows, WithoutClientsTheRegisterIsOffered) {
    login();
    comp.LangPadrao = comp.Langpt;
    const QString cobrancas =
        u8("É necessário cadastrar clientes antes de começar a controlar cobranças e pagamentos! "
           "Deseja cadastrar clientes agora?");
    const QString pagamentos =
        u8("É necessário cadastrar clientes antes de começar a controlar pagamentos! Deseja "
           "cadastrar clientes agora?");
    struct Case {
        void (TComponentes::*command)();
        bool mayRegister;
        QString said;
    };
    const Case casos[] = {{&TComponentes::EmissCobrExecute, true, cobrancas},
                          {&TComponentes::CtrlPagExecute, true, pagamentos},
                          {&TComponentes::EmissCobrExecute, false, u8("A lista esta vazia!")}};
    for (const Case& k : casos) {
        SCOPED_TRACE(k.said.left(60).toStdString());
        dialogs().clearShown();
        comp.MenuItemEnabledHook = [&k](const QString& item) {
            return k.mayRegister || item != u8("Hospede1");
        };
        dialogs().answerMessage(k.mayRegister ? qv::dlg::No : qv::dlg::Ok);
        (comp.*k.command)();
        QStringList ditos = dialogs().messagesShown();
        for (const auto& n : dialogs().shownOfKind(u8("notice"))) ditos << n.text;
        EXPECT_EQ(ditos, QStringList{k.said});
        EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
        EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());
    }
    comp.MenuItemEnabledHook = {};
}

namespace {

// Another desk (a process of its own) on the test's file; its run must end well (what it did is
// read back from the file).
void otherDesk(const QString& file, const QStringList& command) {
    qvtest::OtherDeskOptions o;
    o.file = file;
    o.rawKey = dmtest::kRawKey;
    const qvtest::DeskRun run = qvtest::runOtherDesk(o, command);
    EXPECT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
}

// What the stock tool reads of the file, a row a line.
QString judged(const QString& file, const char* sql) {
    const qvtest::ToolRun r = qvtest::sqlcipher(file, dmtest::kRawKey, u8(sql));
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    return r.out;
}

QString changedMessage(const char* field, const QString& row) {
    return u8("O campo \"") + u8(field) + u8("\" do registro ") + row +
           u8(" foi alterado em outra estação de trabalho. Nada foi gravado: confira o valor "
              "atual e repita a operação.");
}

}  // namespace

// The record window saves a record again after another desk paid one of its rows, or did
// nothing: the other desk's payment stays in the row and in the record's sum, the clerk's change
// goes in; the paid amount changed here over the other desk's is refused naming the record and
// the field, nothing of it written. Read back with the stock tool.
TEST_F(BillingWindows, ARecordSavedAgainKeepsTheRowsAnotherDeskPaid) {
    login();
    account();
    payer("000007", "Joana D'Ávila");
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    typeRecord(300, 3);
    Dataset& b = dm.TBCobr;
    ASSERT_TRUE(post(b));
    const qint64 key = b.field(u8("ChaveBoleto")).asLargeInt();
    QList<qint64> linhas;
    {
        qv::db::Statement st(conn(), u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc"));
        st.bind(1, key);
        while (st.step()) linhas << st.value(0).toLongLong();
    }
    ASSERT_EQ(linhas.size(), 3);
    struct Case {
        const char* name;
        int row;  // the row the other desk pays; -1: it does nothing
        const char* paid;
        std::function<void(Dataset&)> edit;
        bool refused;
    };
    const Case cases[] = {
        {"a row paid elsewhere, the instructions here", 0, "40",
         [](Dataset& d) { d.field(u8("Instrucao1")).setAsString(u8("Não receber após")); }, false},
        {"nothing elsewhere, the total here", -1, "",
         [](Dataset& d) { d.field(u8("ValorBoleto")).setAsFloat(600); }, false},
        {"a row paid elsewhere, the paid amount here", 1, "30",
         [](Dataset& d) { d.field(u8("ValorPago")).setAsFloat(100); }, true},
    };
    const char* const kRecord =
        "SELECT printf('%.2f', ValorBoleto), printf('%.2f', ValorPago), COALESCE(Instrucao1, '-')"
        " FROM COBRANCAS;\nSELECT printf('%.2f', ValorCobr), printf('%.2f', ValorPago) FROM"
        " PAGAMENTOS ORDER BY DataVenc;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.refresh();
        ASSERT_TRUE(b.locate(u8("ChaveBoleto"), key));
        b.edit();  // the window reads the record
        if (c.row >= 0) otherDesk(abs(), {u8("pagar"), QString::number(linhas[c.row]), u8(c.paid)});
        const QString before = judged(abs(), kRecord);
        c.edit(b);
        dialogs().clearShown();
        if (c.refused) dialogs().answerMessage(qv::dlg::Ok);
        EXPECT_EQ(post(b), !c.refused);
        if (c.refused) {
            EXPECT_EQ(dialogs().messagesShown(),
                      QStringList{changedMessage(
                          "Valor Pago",
                          u8("'") + value(u8("SELECT NomeSacado FROM COBRANCAS")).toString() +
                              u8("' / '00042'"))});
            EXPECT_EQ(judged(abs(), kRecord), before);
            b.cancel();
        } else {
            EXPECT_TRUE(dialogs().messagesShown().isEmpty())
                << dialogs().messagesShown().join(u8("|")).toStdString();
        }
        EXPECT_FALSE(conn().inTransaction());
    }
    // The total and the instructions typed here, the payments of the other desk in the rows and
    // in the record's sum.
    EXPECT_EQ(judged(abs(), kRecord),
              u8("600.00|70.00|Não receber após\n200.00|40.00\n200.00|30.00\n200.00|0.00"));
    EXPECT_EQ(qvtest::Consistency::check(conn()), QStringList{});
}

// The payment grid saves a row again after another desk paid part of it: the payment stays, the
// clerk's due date and charge go in; a payment typed here over the other desk's is refused naming
// the row and the field, nothing written. Read back with the stock tool.
TEST_F(BillingWindows, APaymentRowSavedAgainKeepsWhatAnotherDeskPaid) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    const qint64 row = payRow(conn(), "000007", 80, 0.0, {2024, 3, 1}, {2024, 3, 5});
    struct Case {
        const char* name;
        const char* paid;  // paid by the other desk; empty: it does nothing
        const char* field;
        QVariant value;
        bool refused;
    };
    const Case cases[] = {
        {"paid elsewhere, the due date here", "40", "DataVenc", QDate(2024, 3, 20), false},
        {"nothing elsewhere, the charge here", "", "ValorCobr", 90.0, false},
        {"paid elsewhere, the payment here", "50", "ValorPago", 60.0, true},
    };
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            qv::db::Query& q = dm.QryPgm;
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                ASSERT_TRUE(q.locate(u8("Chave"), row));  // the row as the grid read it
                if (*c.paid) otherDesk(abs(), {u8("pagar"), QString::number(row), u8(c.paid)});
                const QString before =
                    judged(abs(), "SELECT ValorCobr, ValorPago, DataVenc FROM PAGAMENTOS;\n");
                q.edit();
                q.field(u8(c.field)).setValue(c.value);
                dialogs().clearShown();
                if (c.refused) dialogs().answerMessage(qv::dlg::Ok);
                d.findChild<QPushButton*>(u8("WinPagtosBtnGravar"))->click();
                if (c.refused) {
                    EXPECT_EQ(
                        dialogs().messagesShown(),
                        QStringList{changedMessage("Pago", u8("'Joana D'Ávila' / '20/03/2024'"))});
                    EXPECT_EQ(judged(abs(),
                                     "SELECT ValorCobr, ValorPago, DataVenc FROM "
                                     "PAGAMENTOS;\n"),
                              before);
                    q.cancel();
                } else {
                    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
                        << dialogs().messagesShown().join(u8("|")).toStdString();
                }
                EXPECT_FALSE(q.isEditing());
                EXPECT_FALSE(conn().inTransaction());
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(judged(abs(),
                     "SELECT ValorCobr, ValorPago, DataVenc, DataPagto, CodFPagto FROM"
                     " PAGAMENTOS;\n"),
              u8("90.0|50.0|2024-03-20|2024-03-10|000001"));
    EXPECT_EQ(qvtest::Consistency::check(conn()), QStringList{});
}

// The record window's delete asks whether the rows go too; while the question waits another
// desk pays 40 on the first row: the delete is refused naming that row and field, the record and
// the payment kept (read back with the stock tool); asked again, the delete goes ahead.
TEST_F(BillingWindows, ADeleteRefusesAPaymentMadeWhileItsQuestionWaited) {
    login();
    account();
    payer("000007", "Joana D'Ávila");
    qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
    typeRecord(200, 2);
    Dataset& b = dm.TBCobr;
    ASSERT_TRUE(post(b));
    const qint64 first =
        value(u8("SELECT Chave FROM PAGAMENTOS ORDER BY DataVenc LIMIT 1")).toLongLong();
    bool paid = false;
    dialogs().onMessage([&](const qv::dlg::MessageRequest& m) {
        if (paid || !m.text.contains(u8("registro(s) do controle de pagamentos"))) return;
        paid = true;
        otherDesk(abs(), {u8("pagar"), QString::number(first), u8("40")});
    });
    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Yes);  // the rows go too
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(b.remove(), qv::db::Abort);
    dialogs().onMessage({});
    ASSERT_TRUE(paid);
    ASSERT_EQ(dialogs().messagesShown().size(), 2);
    EXPECT_EQ(dialogs().messagesShown()[1],
              changedMessage(
                  "Pago", u8("'") + value(u8("SELECT NomeCli FROM PAGAMENTOS LIMIT 1")).toString() +
                              u8("' / '31/01/2024'")));
    EXPECT_EQ(judged(abs(),
                     "SELECT COUNT(*) FROM COBRANCAS;\n"
                     "SELECT ValorPago FROM PAGAMENTOS ORDER BY DataVenc;\n"),
              u8("1\n40.0\n0.0"));
    EXPECT_FALSE(conn().inTransaction());

    // Asked again, the record and its unpaid row go; the paid row stays, detached, and is named.
    b.refresh();
    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Yes);
    dialogs().answerMessage(qv::dlg::Ok);
    b.remove();
    EXPECT_EQ(dialogs().messagesShown().value(1),
              u8("Parcelas já pagas foram mantidas no controle de pagamentos: 1"));
    EXPECT_EQ(judged(abs(),
                     "SELECT COUNT(*) FROM COBRANCAS;\n"
                     "SELECT ValorPago, ChaveCobr IS NULL FROM PAGAMENTOS;\n"),
              u8("0\n40.0|1"));
    EXPECT_EQ(qvtest::Consistency::check(conn()), QStringList{});
}

// The receipt of a payment row, printed from the payment window to the PDF and read back: the
// value, the amount received and its date, and what is to be refunded (101,50 of which 40,00
// received; 141,50 received, 40,00 to refund). A row that received nothing has no receipt: said,
// nothing printed.
TEST_F(BillingWindows, TheReceiptStatesWhatTheRowReceived) {
    login();
    comp.LangPadrao = comp.Langpt;
    TListReport listas;
    qv::sys::ScopedRecordingLauncher abridor;
    QFont::insertSubstitution(u8("Arial"), qvtest::fixtureFont());
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));  // to the PDF file
    payer("000007", "Joana D'Ávila");
    auto& c = conn();
    const qint64 parte = payRow(c, "000007", 101.5, 40.0, {2024, 1, 10}, {2024, 1, 20});
    const qint64 acima = payRow(c, "000007", 101.5, 141.5, {2024, 1, 10}, {2024, 1, 20});
    const qint64 nada = payRow(c, "000007", 101.5, 0.0, {2024, 1, 10}, {2024, 1, 20});
    c.exec(u8("UPDATE PAGAMENTOS SET DataPagto = '2024-01-18' WHERE Chave IN (?, ?)"),
           {parte, acima});
    const QString pdf = qv::part<CompReports>().ArquivoPDF();
    QMap<qint64, QString> textos;
    QMap<qint64, QStringList> ditos;
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            auto* situacao = d.findChild<QTabBar*>(u8("WinPagtoPCPagPend"));
            ASSERT_TRUE(situacao);
            for (const qint64 k : {parte, nada, acima}) {
                situacao->setCurrentIndex(k == acima ? 1 : 0);
                QFile::remove(pdf);
                ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), k));
                dialogs().clearShown();
                dialogs().answerChoice(0);  // "Recibo"
                if (k == nada) dialogs().answerMessage(mrOk);
                d.findChild<QPushButton*>(u8("WinPagtosBtnPrint"))->click();
                ditos[k] = dialogs().messagesShown();
                if (!QFile::exists(pdf)) continue;
                QProcess p;
                p.start(u8("pdftotext"), {u8("-layout"), pdf, u8("-")});
                ASSERT_TRUE(p.waitForFinished(60000));
                textos[k] = QString::fromUtf8(p.readAllStandardOutput());
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    QFont::removeSubstitutions(u8("Arial"));
    ASSERT_EQ(vezes, 1);
    for (const qint64 k : {parte, acima}) {
        SCOPED_TRACE(k);
        const QString& t = textos.value(k);
        EXPECT_TRUE(t.contains(u8("VALOR RECEBIDO:"))) << t.toStdString();
        EXPECT_TRUE(t.contains(u8("101,50"))) << t.toStdString();
        EXPECT_TRUE(t.contains(u8("18/01/2024"))) << t.toStdString();
        EXPECT_TRUE(ditos.value(k).isEmpty());
    }
    EXPECT_TRUE(textos.value(parte).contains(u8("40,00")));
    EXPECT_FALSE(textos.value(parte).contains(u8("A devolver")));
    EXPECT_TRUE(textos.value(acima).contains(u8("141,50")));
    EXPECT_TRUE(textos.value(acima).contains(u8("A devolver: R$ 40,00")))
        << textos.value(acima).toStdString();
    EXPECT_FALSE(textos.contains(nada));
    EXPECT_EQ(ditos.value(nada),
              QStringList{u8("Este registro de pagamento não recebeu nenhum valor: não há recibo "
                             "a imprimir.")});
}

// A row the bank paid 61,50 of (1,50 of it interest), typed in the payment window's grid to 0 or
// to 50,00: the question names the bank's amount; No keeps everything, Yes leaves the desk's
// amount alone on the row, with none of the bank's figures.
TEST_F(BillingWindows, TypingLessThanTheBanksPaymentAsksFirst) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    struct Case {
        const char* what;
        double typed;
        int answer;
        const char* row;  // "paid/interest/date" after
        const char* receipts;
    };
    const Case cases[] = {
        {"0, No", 0.0, mrNo, "61.50/1.50/2024-03-16", "B61.5"},
        {"50,00, No", 50.0, mrNo, "61.50/1.50/2024-03-16", "B61.5"},
        {"50,00, Yes", 50.0, mrYes, "50.00/-/2024-03-16", "D50.0"},
        {"0, Yes", 0.0, mrYes, "0.00/-/", ""},
    };
    QList<qint64> rows;
    qv::billing::ensureReceipts(c);  // the bank's receipts written below, as a return file does
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint64 row = payRow(c, "000007", 100, 61.5, {2024, 3, 10}, {2024, 3, 20});
        c.exec(u8("UPDATE PAGAMENTOS SET ValorMJ = 1.5, ValorDes = 0, ValorAbat = 0, DataPagto ="
                  " '2024-03-16', CodFPagto = '000001' WHERE Chave = ?"),
               {row});
        c.exec(u8("INSERT INTO QV_RECEBIMENTOS (ChavePagto, Origem, Valor, ValorMJ, ValorDes,"
                  " ValorAbat, Data) VALUES (?, 'B', 61.5, 1.5, 0, 0, '2024-03-16')"),
               {row});
        rows << row;
    }
    const auto text = [&](qint64 row) {
        const QVariantMap r = qv::billing::readRow(
            c, u8("SELECT ValorPago, ValorMJ, DataPagto FROM PAGAMENTOS WHERE Chave = ?"), {row});
        return u8("%1/%2/%3")
            .arg(r.value(u8("ValorPago")).toDouble(), 0, 'f', 2)
            .arg(r.value(u8("ValorMJ")).isNull()
                     ? u8("-")
                     : u8("%1").arg(r.value(u8("ValorMJ")).toDouble(), 0, 'f', 2))
            .arg(r.value(u8("DataPagto")).toString());
    };
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            qv::db::Query& q = dm.QryPgm;
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case& k = cases[i];
                SCOPED_TRACE(k.what);
                ASSERT_TRUE(q.locate(u8("Chave"), rows[int(i)]));
                q.edit();
                q.field(u8("ValorPago")).setValue(k.typed);
                dialogs().clearShown();
                dialogs().answerMessage(k.answer);
                d.findChild<QPushButton*>(u8("WinPagtosBtnGravar"))->click();
                EXPECT_EQ(dialogs().messagesShown(),
                          QStringList{u8("O banco já pagou 61,50 desta(s) parcela(s). Deseja mesmo "
                                         "marcá-la(s) como pendente(s), apagando esse "
                                         "recebimento?")});
                if (q.isEditing()) q.cancel();
                EXPECT_EQ(text(rows[int(i)]), u8(k.row));
                EXPECT_EQ(c.scalar(u8("SELECT COALESCE(group_concat(Origem || Valor, ' '), '')"
                                      " FROM QV_RECEBIMENTOS WHERE ChavePagto = ?"),
                                   {rows[int(i)]})
                              .toString(),
                          u8(k.receipts));
                EXPECT_FALSE(conn().inTransaction());
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
}

// A row of 100,00 the bank paid twice, 101,50 each with 1,50 of interest, typed in the grid to
// the 101,50 it keeps: the question names the refund of 101,50; No keeps everything, Yes keeps
// both bank receipts and adds the refund, negative: paid in full, nothing to refund.
TEST_F(BillingWindows, TypingTheAmountKeptRecordsTheRefund) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    struct Case {
        const char* what;
        int answer;
        const char* row;  // "paid/interest/date" after
        const char* receipts;
    };
    const Case cases[] = {
        {"No", mrNo, "203.00/1.50/2024-03-17", "B101.5 B101.5"},
        {"Yes", mrYes, "101.50/1.50/2024-03-17", "B101.5 B101.5 R-101.5"},
    };
    QList<qint64> rows;
    qv::billing::ensureReceipts(c);  // the bank's receipts written below, as a return file does
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint64 row = payRow(c, "000007", 100, 203.0, {2024, 3, 10}, {2024, 3, 20});
        c.exec(u8("UPDATE PAGAMENTOS SET ValorMJ = 1.5, ValorDes = 0, ValorAbat = 0, DataPagto ="
                  " '2024-03-17', CodFPagto = '000001' WHERE Chave = ?"),
               {row});
        for (const char* data : {"2024-03-16", "2024-03-17"})
            c.exec(u8("INSERT INTO QV_RECEBIMENTOS (ChavePagto, Origem, Valor, ValorMJ, ValorDes,"
                      " ValorAbat, Data) VALUES (?, 'B', 101.5, 1.5, 0, 0, ?)"),
                   {row, u8(data)});
        rows << row;
    }
    const auto text = [&](qint64 row) {
        const QVariantMap r = qv::billing::readRow(
            c, u8("SELECT ValorPago, ValorMJ, DataPagto FROM PAGAMENTOS WHERE Chave = ?"), {row});
        return u8("%1/%2/%3")
            .arg(r.value(u8("ValorPago")).toDouble(), 0, 'f', 2)
            .arg(r.value(u8("ValorMJ")).toDouble(), 0, 'f', 2)
            .arg(r.value(u8("DataPagto")).toString());
    };
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            qv::db::Query& q = dm.QryPgm;
            auto* situacao = d.findChild<QTabBar*>(u8("WinPagtoPCPagPend"));
            ASSERT_TRUE(situacao);
            situacao->setCurrentIndex(1);  // "Pagos"
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case& k = cases[i];
                SCOPED_TRACE(k.what);
                ASSERT_TRUE(q.locate(u8("Chave"), rows[int(i)]));
                q.edit();
                q.field(u8("ValorPago")).setValue(101.5);
                dialogs().clearShown();
                dialogs().answerMessage(k.answer);
                d.findChild<QPushButton*>(u8("WinPagtosBtnGravar"))->click();
                EXPECT_EQ(dialogs().messagesShown(),
                          QStringList{u8("Deseja registrar a devolução de 101,50 da parcela "
                                         "'Joana D'Ávila' / '20/03/2024'? Os recebimentos do "
                                         "banco continuam registrados.")});
                if (q.isEditing()) q.cancel();
                EXPECT_EQ(text(rows[int(i)]), u8(k.row));
                EXPECT_EQ(c.scalar(u8("SELECT group_concat(Origem || Valor, ' ') FROM (SELECT"
                                      " Origem, Valor FROM QV_RECEBIMENTOS WHERE ChavePagto = ?"
                                      " ORDER BY Chave)"),
                                   {rows[int(i)]})
                              .toString(),
                          u8(k.receipts));
                EXPECT_FALSE(conn().inTransaction());
            }
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
}

// The slips the payment window's "Cobrança Bancária" prints for a row of a carnê of 3 x 100,00
// whose first instalment was paid and whose total was raised to 400,00: the two open instalments
// at 150,00 each, read back from the PDF; the paid one is not issued again.
TEST_F(BillingWindows, ThePaymentWindowsSlipsAskWhatEachRowStillOwes) {
    login();
    comp.LangPadrao = comp.Langpt;
    payer("000007", "Joana D'Ávila");
    insert("CONTACOBR", {{u8("Banco"), u8("237")},
                         {u8("AgenciaCedente"), u8("1234-5")},
                         {u8("ContaCorrenteCedente"), u8("0012345-6")},
                         {u8("CodigoCedente"), u8("4567890")},
                         {u8("Carteira"), u8("09")},
                         {u8("NomeCedente"), u8("Hotel Serra Azul")},
                         {u8("CNPJCPFCedente"), u8("11.222.333/0001-81")},
                         {u8("InicioNossoNumero"), u8("00001")},
                         {u8("FimNossoNumero"), u8("99999")},
                         {u8("ProximoNossoNumero"), u8("00040")},
                         {u8("IdentificacaoCedenteBolet"), u8("Hotel")},
                         {u8("Emissor"), 1}});
    const qint64 conta = conn().lastInsertRowId();
    QVariantMap r{{u8("ChaveContaCorrente"), conta},
                  {u8("NomeSacado"), u8("Joana D'Ávila")},
                  {u8("BOL_CODCLIENTE"), u8("000007")},
                  {u8("CNPJCPFSacado"), u8("529.982.247-25")},
                  {u8("EnderecoSacado"), u8("Rua A")},
                  {u8("BairroSacado"), u8("Centro")},
                  {u8("CidadeSacado"), u8("Recife")},
                  {u8("EstadoSacado"), u8("PE")},
                  {u8("CEPSacado"), u8("50.000-000")},
                  {u8("EspecieDoc"), u8("DM")},
                  {u8("DataVencimento"), QDate(2024, 2, 10)},
                  {u8("ValorBoleto"), 300.0},
                  {u8("NumRegCobr"), 3},
                  {u8("Periodo"), u8("3")}};
    auto o = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 1, 10), true, 0, {}});
    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
    const qint64 carne = o.key;
    QList<qint64> linhas;
    for (const QVariantMap& l : qv::billing::readRows(
             conn(), u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc"),
             {carne}))
        linhas << l.value(u8("Chave")).toLongLong();
    ASSERT_EQ(linhas.size(), 3);
    ASSERT_TRUE(
        qv::billing::setRowsPaid(conn(), {{linhas[0], 10000, 0}}, u8("01"), QDate(2024, 1, 11))
            .saved);
    const QVariantMap lido =
        qv::billing::readRow(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne});
    QVariantMap novo = lido;
    novo[u8("ValorBoleto")] = 400.0;
    o = qv::billing::saveBillingRecord(conn(), novo, {QDate(2024, 1, 12), true, 0, lido});
    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();

    const QString pdf = qvtest::tempPath(u8("janela-boletos.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    comp.DefaultPrinter = &printer;
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            ASSERT_TRUE(dm.QryPgm.locate(u8("Chave"), linhas[1]));
            dialogs().answerChoice(0);  // "Cobrança Bancária"
            dialogs().answerChoice(1);  // "Carnê"
            dialogs().answerExec(u8("BoletoPrintDialog"), QDialog::Accepted);
            d.findChild<QPushButton*>(u8("WinPagtosBtnPrint"))->click();
        },
        &vezes);
    comp.CtrlPagExecute();
    comp.DefaultPrinter = nullptr;
    ASSERT_EQ(vezes, 1);
    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
        << dialogs().messagesShown().join(u8("|")).toStdString();
    QProcess p;
    p.start(u8("pdftotext"), {u8("-layout"), pdf, u8("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(texto.count(u8("Ficha de Compensação")), 2) << texto.toStdString();
    EXPECT_GE(texto.count(u8("150,00")), 2) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("133,33")));
}

// An amount typed in a row's "Pago" cell (left by Enter or not), then "Fechar": the cell is ended
// and the clerk asked whether to save the row; Yes stores it, No drops it, Cancel keeps the window
// open with the amount typed; nothing is dropped without a word.
TEST_F(BillingWindows, ClosingThePaymentWindowAsksToSaveTheRowTyped) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    const QString question = u8("Deseja gravar as alterações efetuadas no registro?");
    for (const bool enter : {false, true})
        for (const int answer : {qv::dlg::Yes, qv::dlg::No, qv::dlg::Cancel}) {
            SCOPED_TRACE(testing::Message() << "enter " << enter << " answer " << answer);
            c.exec(u8("DELETE FROM PAGAMENTOS"));
            const qint64 linha = payRow(c, "000007", 150, 0.0, {2024, 3, 1}, {2024, 3, 5});
            c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {linha});
            int vezes = 0;
            onPaymentWindow(
                dialogs(),
                [&](QDialog& d) {
                    d.show();
                    QApplication::setActiveWindow(&d);
                    auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
                    qv::models::DatasetModel* m = grade->datasetModel();
                    qv::db::Query& q = dm.QryPgm;
                    ASSERT_TRUE(q.locate(u8("Chave"), linha));
                    const QModelIndex pago = m->index(q.recNo() - 1, m->columnOf(u8("ValorPago")));
                    grade->setCurrentIndex(pago);
                    grade->edit(pago);
                    auto* editor = grade->findChild<QDoubleSpinBox*>();
                    ASSERT_TRUE(editor);
                    editor->setFocus();
                    editor->selectAll();
                    QTest::keyClicks(editor, u8("100,50"));
                    if (enter) {
                        QTest::keyClick(editor, Qt::Key_Return);
                        QCoreApplication::sendPostedEvents();
                    }
                    dialogs().clearShown();
                    dialogs().answerMessage(answer);
                    auto* fechar = d.findChild<QPushButton*>(u8("WinPagtosBtnFechar"));
                    QTest::mouseClick(fechar, Qt::LeftButton);
                    EXPECT_EQ(dialogs().messagesShown(), QStringList{question});
                    EXPECT_EQ(d.isVisible(), answer == qv::dlg::Cancel);
                    if (answer == qv::dlg::Cancel) {
                        // Still there, the amount typed with it; then closed without it.
                        EXPECT_TRUE(q.isEditing());
                        EXPECT_DOUBLE_EQ(q.field(u8("ValorPago")).asFloat(), 100.50);
                        dialogs().answerMessage(qv::dlg::No);
                        d.findChild<QPushButton*>(u8("WinPagtosBtnFechar"))->click();
                        EXPECT_FALSE(d.isVisible());
                    }
                },
                &vezes);
            comp.CtrlPagExecute();
            ASSERT_EQ(vezes, 1);
            EXPECT_EQ(dialogs().pendingAnswers(), 0);
            dialogs().dropAnswers();
            EXPECT_DOUBLE_EQ(
                value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toDouble(),
                answer == qv::dlg::Yes ? 100.50 : 0.0);
        }
}

// The payment grid's Paid cell and the recurring-charge dialog read a point typed where no comma
// is, and the keypad's decimal key, as the decimal separator, under every system locale: the
// cents are stored, never dropped.
TEST_F(BillingWindows, AmountsTypedWithAPointKeepTheirCents) {
    login();
    qv::fmt::current().currencyFormat = 0;
    payer("000007", "Joana D'Ávila");
    category("000001", "Luxo");
    room("000001", "101");
    stay("000010", "000001", "000007");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    struct SystemLocaleBack {
        ~SystemLocaleBack() { QLocale::setDefault(QLocale::system()); }
    } back;
    const auto typeWithKeypad = [](QWidget* w, const char* text) {
        for (const char* p = text; *p; ++p) {
            if (*p == '|') {  // the keypad's decimal key
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, u8("."));
                QApplication::sendEvent(w, &press);
            } else {
                QTest::keyClick(w, *p);
            }
        }
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Portuguese, QLocale::Brazil)})
        for (const auto& [paid, recurring] :
             {std::pair{"100.5", "200.75"}, std::pair{"100|5", "200|75"}}) {
            SCOPED_TRACE(locale.name().toStdString() + " " + paid);
            QLocale::setDefault(locale);
            dialogs().clearShown();
            c.exec(u8("DELETE FROM PAGAMENTOS"));
            const qint64 linha = payRow(c, "000007", 150, 0.0, {2024, 1, 10}, {2024, 1, 20});
            c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {linha});
            dialogs().onExec(u8("TWinReCobr"), [&](QDialog& d) {
                auto* valor = d.findChild<QDoubleSpinBox*>(u8("WinReCobrValCobr"));
                valor->selectAll();
                typeWithKeypad(valor, recurring);
                d.findChild<QSpinBox*>(u8("WinReCobrSpinEmiss"))->setValue(1);
                d.findChild<QPushButton*>(u8("OKBtn"))->click();
                return d.result();
            });
            dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
                auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
                qv::models::DatasetModel* m = grade->datasetModel();
                qv::db::Query& q = dm.QryPgm;
                EXPECT_TRUE(q.locate(u8("Chave"), linha));
                const QModelIndex pago = m->index(q.recNo() - 1, m->columnOf(u8("ValorPago")));
                grade->setCurrentIndex(pago);
                grade->edit(pago);
                auto* editor = grade->findChild<QDoubleSpinBox*>();
                EXPECT_TRUE(editor);
                if (!editor) return int(QDialog::Accepted);
                editor->selectAll();
                typeWithKeypad(editor, paid);
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::sendPostedEvents();
                q.post();
                d.findChild<QPushButton*>(u8("WinPagtosBtnRecor"))->click();
                return int(QDialog::Accepted);
            });
            comp.WinPagtosForm(u8("000010"));
            EXPECT_DOUBLE_EQ(
                value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toDouble(),
                100.50);
            EXPECT_EQ(value(u8("SELECT GROUP_CONCAT(ValorCobr) FROM PAGAMENTOS WHERE Chave <> ?"),
                            {linha})
                          .toString(),
                      u8("200.75"));
            EXPECT_TRUE(dialogs().messagesShown().isEmpty())
                << dialogs().messagesShown().join(u8("|")).toStdString();
        }
}

// A negative amount pasted into the payment grid's Paid cell is refused and told naming the
// column; the row keeps what it had.
TEST_F(BillingWindows, ANegativeAmountPastedInThePaymentGridIsRefused) {
    login();
    payer("000007", "Joana D'Ávila");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    const qint64 linha = payRow(c, "000007", 150, 40.0, {2024, 3, 1}, {2024, 3, 5});
    c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {linha});
    int vezes = 0;
    onPaymentWindow(
        dialogs(),
        [&](QDialog& d) {
            auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
            qv::models::DatasetModel* m = grade->datasetModel();
            qv::db::Query& q = dm.QryPgm;
            ASSERT_TRUE(q.locate(u8("Chave"), linha));
            const QModelIndex pago = m->index(q.recNo() - 1, m->columnOf(u8("ValorPago")));
            grade->setCurrentIndex(pago);
            grade->edit(pago);
            auto* editor = grade->findChild<QDoubleSpinBox*>();
            ASSERT_TRUE(editor);
            editor->setFocus();
            editor->selectAll();
            dialogs().clearShown();
            dialogs().allowUnanswered(true);
            QApplication::clipboard()->setText(u8("-25,00"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            const std::vector<qv::dlg::Shown> told = dialogs().shownOfKind(u8("message"));
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told.front().objectName, u8("AmountRefused"));
            EXPECT_TRUE(told.front().text.startsWith(u8("Pago: ")))
                << told.front().text.toStdString();
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();
            if (q.isEditing()) q.post();
        },
        &vezes);
    comp.CtrlPagExecute();
    ASSERT_EQ(vezes, 1);
    EXPECT_DOUBLE_EQ(
        value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toDouble(), 40.0);
}

// The payment grid's due date under each date format offered: the cell shows the date in it, and
// a date typed in its editor as the grid shows dates is stored as meant ("01/02/2027" the 2nd of
// January under M/dd/yyyy, "2027-01-25" taken under yyyy-MM-dd).
TEST_F(BillingWindows, ADateTypedInThePaymentGridIsReadInTheChosenFormat) {
    login();
    payer("000007", "Joana D'Ávila");
    category("000001", "Luxo");
    room("000001", "101");
    stay("000010", "000001", "000007");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    auto& c = conn();
    const struct {
        const char* format;
        const char* shown;  // 20/01/2024
        const char* typed;
        QDate meant;
    } cases[] = {
        {"dd/MM/yyyy", "20/01/2024", "01/02/2027", {2027, 2, 1}},
        {"M/dd/yyyy", "1/20/2024", "01/02/2027", {2027, 1, 2}},
        {"yyyy-MM-dd", "2024-01-20", "2027-01-25", {2027, 1, 25}},
        {"dd.MM.yyyy", "20.01.2024", "25.01.2027", {2027, 1, 25}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.format);
        comp.DataFormato = u8(k.format);
        comp.AplicaFormatoData(comp.DataFormato);
        dialogs().clearShown();
        c.exec(u8("DELETE FROM PAGAMENTOS"));
        const qint64 linha = payRow(c, "000007", 150, 0.0, {2024, 1, 10}, {2024, 1, 20});
        c.exec(u8("UPDATE PAGAMENTOS SET CodFPagto = '000001' WHERE Chave = ?"), {linha});
        QString mostrado, digitado;
        dialogs().onExec(u8("TWinPagtos"), [&](QDialog& d) {
            auto* grade = d.findChild<qv::models::DbGrid*>(u8("WinPagtosDBGrid"));
            qv::models::DatasetModel* m = grade->datasetModel();
            qv::db::Query& q = dm.QryPgm;
            EXPECT_TRUE(q.locate(u8("Chave"), linha));
            const QModelIndex venc = m->index(q.recNo() - 1, m->columnOf(u8("DataVenc")));
            mostrado = m->data(venc, Qt::DisplayRole).toString();
            grade->setCurrentIndex(venc);
            grade->edit(venc);
            auto* editor = grade->findChild<QDateEdit*>();
            EXPECT_TRUE(editor);
            if (!editor) return int(QDialog::Accepted);
            editor->setFocus();
            editor->selectAll();
            QTest::keyClicks(editor, u8(k.typed));
            digitado = editor->text();
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();  // the view commits the cell once Enter is seen
            q.post();
            return int(QDialog::Accepted);
        });
        comp.WinPagtosForm(u8("000010"));
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("|")).toStdString();
        EXPECT_EQ(mostrado, u8(k.shown));
        EXPECT_EQ(digitado, u8(k.typed));
        EXPECT_EQ(value(u8("SELECT DataVenc FROM PAGAMENTOS WHERE Chave = ?"), {linha}).toString(),
                  k.meant.toString(Qt::ISODate));
    }
    comp.DataFormato = u8("dd/MM/yyyy");
    comp.AplicaFormatoData(comp.DataFormato);
}

// The payment window's "Co&brança Bancária" button writes its access line naming the caption as
// the clerk reads it: no line of the users' log keeps an accelerator's "&".
TEST_F(BillingWindows, TheAccessLineOfAButtonNamesItsCaptionWithoutTheAccelerator) {
    login();
    comp.LangPadrao = comp.Langpt;  // the command is offered in Portuguese only
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 1, 15), QTime(10, 0)));
    payer("000007", "Joana D'Ávila");
    payRow(conn(), "000007", 150, 0.0, {2024, 1, 10}, {2024, 1, 20});
    dialogs().allowUnanswered(true);  // the engine's choice left unanswered: nothing issued
    int vezes = 0;
    onPaymentWindow(
        dialogs(), [](QDialog& d) { d.findChild<QPushButton*>(u8("WinPagtosBtnGCobr"))->click(); },
        &vezes);
    log.clear();
    comp.WinPagtosForm({});
    ASSERT_EQ(vezes, 1);
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o botão \"Cobrança Bancária\" no controle de pagamentos "
                        "o usuário: joao nome: João Silva")))
        << log.join(u8("\n")).toStdString();
    for (const QString& linha : log)
        EXPECT_FALSE(linha.contains(QLatin1Char('&'))) << linha.toStdString();
}
