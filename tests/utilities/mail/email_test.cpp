// The e-mail actions: the support messages, the two ways a mail leaves, the marked guests.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>

#include "MailFixture.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "windows/export/GridExport.h"

using namespace mailtest;
namespace mail = qv::utilities;

namespace {

const QString kNaoContem = u8("O(s) registro(s) selecionado(s) não contem e-mail(s)!");

class Email : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        insert("EMPRESA", {{u8("EMP_EMPRESA"), u8("Hotel Sol")},
                           {u8("EMP_EMAIL"), u8("hotel@sol.test")},
                           {u8("EMP_CIDADE"), u8("Campinas")}});
    }
    // The user's message typed into the memo dialog.
    void digitaMensagem(const QString& texto) {
        dialogs().onExec(u8("MemoMensagem"), [texto](QDialog& d) {
            d.findChild<QPlainTextEdit*>(u8("MemoTexto"))->setPlainText(texto);
            return int(QDialog::Accepted);
        });
    }
    int perguntasDeEndereco() const {
        int n = 0;
        for (const auto& s : qvtest::dialogs().shownOfKind(u8("input")))
            if (s.text == u8("Digite o seu endereço de E-Mail")) ++n;
        return n;
    }
};

}  // namespace

// "Dúvidas/Sugestões" through the program's mailer: to the support address, from the account,
// the user as Reply-To, the system block and the user's message in the body.
TEST_F(Email, ContactGoesToSupportWithTheSystemBlockAndTheUserAsReplyTo) {
    dialogs().answerMessage(mrYes);
    dialogs().answerInput(u8("José Alves"));
    dialogs().answerInput(u8("jose@casa.test"));
    digitaMensagem(u8("Linha um\nLinha dois"));
    dialogs().answerChoice(0);
    dialogs().answerMessage(mrOk);
    mail::MenuContatoExecute();

    ASSERT_EQ(server->messages.size(), 1u);
    const SmtpStandIn::Message& m = server->messages[0];
    EXPECT_EQ(m.from, u8("conta@hotel.test"));
    EXPECT_EQ(m.to, QStringList{kSuporte});
    EXPECT_EQ(header(m.data, "Subject"), u8("Dúvidas/Sugestões"));
    EXPECT_EQ(header(m.data, "Reply-To"), u8("José Alves <jose@casa.test>"));
    const QString corpo = body(m.data);
    for (const QString& linha :
         {u8("Nome do Usuário: José Alves"), u8("E-mail do Usuário: jose@casa.test"),
          u8("Nome da Empresa: Hotel Sol"), u8("Cidade: Campinas"),
          u8("Mensagem do Usuário: Linha um\nLinha dois"), u8("Número da Versão: ")})
        EXPECT_TRUE(corpo.contains(linha)) << linha.toStdString() << "\n" << corpo.toStdString();
    EXPECT_EQ(dialogs().messagesShown().back(), u8("A mensagem foi enviada com sucesso!"));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(mail::EMail().Destinatarios.isEmpty());
    EXPECT_TRUE(mail::MSG().isEmpty());

    // A second send in the run asks the address no more; several recipients: the first only.
    mail::EMail().Destinatarios << mail::TEMail::Destinatario{u8("a@t.test"), u8("A")}
                                << mail::TEMail::Destinatario{u8("b@t.test"), u8("B")};
    mail::EMail().Assunto = u8("Outra");
    dialogs().clearShown();
    dialogs().answerChoice(0);
    dialogs().answerMessage(mrOk);
    EXPECT_TRUE(mail::SendEmail(true, {}));
    EXPECT_EQ(perguntasDeEndereco(), 0);
    ASSERT_EQ(server->messages.size(), 2u);
    EXPECT_EQ(server->messages[1].to, QStringList{u8("a@t.test")});
}

// What stops the contact action before anything is sent.
TEST_F(Email, ContactStopsOnNoCancelAndEmptyAnswers) {
    struct Case {
        const char* name;
        std::function<void()> answers;
        QString lastMessage;
    };
    const Case cases[] = {
        {"No to the question", [] { qvtest::dialogs().answerMessage(mrNo); }, {}},
        {"empty name",
         [] {
             qvtest::dialogs().answerMessage(mrYes);
             qvtest::dialogs().answerInput(u8("  "));
             qvtest::dialogs().answerInput(u8("x@casa.test"));
         },
         u8("Preenchimento insuficiente dos campos detectado!")},
        {"address cancelled",
         [] {
             qvtest::dialogs().answerMessage(mrYes);
             qvtest::dialogs().answerInput(u8("Maria"));
             qvtest::dialogs().answerInput(std::nullopt);
         },
         {}},
        {"message cancelled",
         [] {
             qvtest::dialogs().answerMessage(mrYes);
             qvtest::dialogs().answerInput(u8("Maria"));
             qvtest::dialogs().answerInput(u8("m@casa.test"));
             qvtest::dialogs().answerExec(u8("MemoMensagem"), QDialog::Rejected);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        mail::ImputDlgNome().clear();
        c.answers();
        if (!c.lastMessage.isEmpty()) dialogs().allowUnanswered(true);
        mail::MenuContatoExecute();
        dialogs().allowUnanswered(false);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_TRUE(server->messages.empty());
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());
        if (!c.lastMessage.isEmpty()) {
            EXPECT_EQ(dialogs().messagesShown().back(), c.lastMessage);
        }
    }
}

// Without the account the program's mailer is not offered; the desktop's mail program gets the
// mail as an argument list, and its failure is the cancellation notice.
TEST_F(Email, WithoutAnAccountOnlyTheDesktopMailProgramIsOffered) {
    comp.WriteSetting(u8("Config"), u8("SmtpHost"), QString());
    mail::EMail().Destinatarios << mail::TEMail::Destinatario{u8("a@t.test"), u8("A")}
                                << mail::TEMail::Destinatario{u8("--attach"), {}}
                                << mail::TEMail::Destinatario{u8("b@t.test"), u8("B")};
    mail::EMail().Assunto = u8("Assunto");
    mail::EMail().Corpo = QStringList{u8("Corpo")};
    dialogs().answerChoice(1);
    EXPECT_TRUE(mail::SendEmail(true, {}));
    const auto escolhas = dialogs().shownOfKind(u8("choice"));
    ASSERT_EQ(escolhas.size(), 1u);
    EXPECT_EQ(escolhas[0].disabled, QList<int>{0});
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].target, u8("xdg-email"));
    EXPECT_EQ(enderecos(launcher.calls[0]), (QStringList{u8("a@t.test"), u8("b@t.test")}));
    EXPECT_TRUE(launcher.calls[0].arguments.contains(u8("Assunto")));

    launcher.answer = false;
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(mail::SendEmail(false, {}));
    EXPECT_EQ(dialogs().messagesShown().back(),
              u8("Foi detectado o cancelamento do processo de envio do e-mail!"));
    EXPECT_TRUE(server->messages.empty());
}

// A kind EmailSendClear does not know sends nothing and empties the mail; the support kind
// without a support address says so.
TEST_F(Email, UnknownKindAndMissingSupportAddressSendNothing) {
    mail::EMail().Destinatarios << mail::TEMail::Destinatario{u8("a@t.test"), {}};
    mail::EMail().Assunto = u8("X");
    mail::EmailSendClear(u8("Outro"), {});
    EXPECT_TRUE(mail::EMail().Destinatarios.isEmpty());
    EXPECT_TRUE(mail::EMail().Assunto.isEmpty());

    comp.WriteSetting(u8("Config"), u8("EmailSuporte"), QString());
    dialogs().answerMessage(mrOk);
    mail::EmailSendClear(mail::TipoSuporte(), {});
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("O endereço de e-mail do suporte não está configurado.")});
    EXPECT_TRUE(server->messages.empty());
    EXPECT_TRUE(launcher.calls.empty());
}

// The performance test lists every table of the data module but the hotel's record, the version
// and the report dictionary, and leaves each as it found it.
TEST_F(Email, PerformanceLinesSkipTheExcludedTablesAndLeaveTablesAsFound) {
    dm.TBHosp.open();
    const QStringList l = mail::TesteTabelas();
    QStringList nomes;
    for (const QString& s : l)
        if (s.startsWith(u8("Nome da Tabela: "))) nomes << s.mid(16);
    EXPECT_TRUE(nomes.contains(u8("TBHosp")));
    EXPECT_TRUE(nomes.contains(u8("TBApart")));
    EXPECT_FALSE(nomes.contains(u8("CadEmp")));
    for (qv::db::Dataset* ds : dm.Datasets.all()) {
        auto* t = qobject_cast<qv::db::Table*>(ds);
        if (!t) continue;
        static const QStringList fora = {u8("EMPRESA"), u8("VERSAO"),   u8("RB_FIELD"),
                                         u8("RB_JOIN"), u8("RB_TABLE"), u8("RB_FOLDER"),
                                         u8("RB_ITEM")};
        EXPECT_EQ(nomes.contains(t->name()), !fora.contains(t->tableName().toUpper()))
            << t->name().toStdString();
        EXPECT_EQ(t->active(), t == &dm.TBHosp) << t->name().toStdString();
    }
    EXPECT_EQ(l.filter(u8("Quantidade de Registros: ")).size(), nomes.size());
}

// The performance test sends its lines and a zip of the program's windows to support; the board
// and the notices come back.
TEST_F(Email, PerformanceTestMailsItsLinesAndThePicture) {
    dialogs().answerMessage(mrYes);
    dialogs().answerInput(u8("Ana"));
    dialogs().answerInput(u8("ana@casa.test"));
    dialogs().answerChoice(0);
    dialogs().answerMessage(mrOk);
    mail::MenuUtilTesteExecute();
    ASSERT_EQ(server->messages.size(), 1u);
    const QByteArray& d = server->messages[0].data;
    EXPECT_EQ(header(d, "Subject"), u8("Teste de Desempenho"));
    const QString corpo = body(d);
    EXPECT_TRUE(corpo.contains(u8("Iniciando teste de desempenho...")));
    EXPECT_TRUE(corpo.contains(u8("Nome da Tabela: TBHosp")));
    EXPECT_TRUE(corpo.contains(u8("Tempo total do teste: ")));
    EXPECT_EQ(d.count("filename=\"TesteDesempenho.zip\""), 1) << d.left(2000).toStdString();
    EXPECT_TRUE(dialogs().messagesShown().front().contains(
        u8("Uma imagem das janelas do programa será anexada à mensagem.")));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(DialogProgress::isOpen());
}

// The marked guests of a grid: each found by its code, so that a namesake is never mailed; a
// guest without e-mail left out; none at all: the notice and nothing handed over.
TEST_F(Email, MarkedGuestsAreFoundByCodeAndHandedToTheMailProgram) {
    const struct {
        const char *code, *name, *mail;
    } hospedes[] = {{"000001", "Sant'Anna", "santanna@t.test"},
                    {"000002", "Sant'Anna", "outra@t.test"},
                    {"000003", "Sem Email", nullptr},
                    {"000004", "Bruno", "bruno@t.test"}};
    // The namesake with the lower code must not be taken for the other: it is inserted second.
    for (int i : {1, 0, 2, 3}) {
        QVariantMap v{{u8("HOS_CODHOSPEDE"), u8(hospedes[i].code)},
                      {u8("HOS_HOSPEDE"), u8(hospedes[i].name)},
                      {u8("HOS_SALARIO"), 0}};
        if (hospedes[i].mail) v.insert(u8("HOS_INTERNET"), u8(hospedes[i].mail));
        insert("HOSPEDE", v);
    }
    qv::db::Query q(dm.IBD, u8("Marcados"));
    q.setSql(u8("SELECT HOS_CODHOSPEDE, HOS_HOSPEDE FROM HOSPEDE ORDER BY HOS_CODHOSPEDE"));
    q.open();
    qv::db::DataSource src(&q, u8("DsMarcados"));
    qv::models::DbGrid grid;
    grid.setDataSource(&src);
    // Marks the second Sant'Anna (code 000002), the guest without mail and Bruno.
    for (int r : {1, 2, 3}) grid.datasetModel()->setMarked(r, true);

    dialogs().answerChoice(0);
    EXPECT_TRUE(qv::gridexport::EmailHospedesSelecionados(&grid));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(enderecos(launcher.calls[0]), (QStringList{u8("outra@t.test"), u8("bruno@t.test")}));
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_TRUE(mail::EMail().Destinatarios.isEmpty());

    // Only the guest without e-mail.
    grid.datasetModel()->clearMarks();
    grid.datasetModel()->setMarked(2, true);
    dialogs().answerChoice(0);
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(qv::gridexport::EmailHospedesSelecionados(&grid));
    EXPECT_EQ(dialogs().messagesShown().back(), kNaoContem);
    EXPECT_EQ(launcher.calls.size(), 1u);

    // A row without a code: by name, the first guest of that name.
    qv::db::Query n(dm.IBD, u8("SoNome"));
    n.setSql(u8("SELECT 'Sant''Anna' AS HOS_HOSPEDE"));
    n.open();
    qv::db::DataSource srcN(&n, u8("DsSoNome"));
    qv::models::DbGrid gridN;
    gridN.setDataSource(&srcN);
    dialogs().answerChoice(0);
    EXPECT_TRUE(qv::gridexport::EmailHospedesSelecionados(&gridN));
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(enderecos(launcher.calls[1]), QStringList{u8("santanna@t.test")});
}

// The billing kind mails the slip's PDF to the current record's payer through the program's
// mailer only: the desktop's mail program, which would read the file after it is gone, is never
// started, also when the account is not set.
TEST_F(Email, TheBillingKindMailsTheSlipThroughTheProgramsMailerOnly) {
    insert("CONTACOBR", {{u8("Banco"), u8("237")}, {u8("NomeCedente"), u8("Hotel Sol")}});
    insert("COBRANCAS", {{u8("ChaveContaCorrente"), conn().lastInsertRowId()},
                         {u8("NossoNumero"), u8("00041")},
                         {u8("NomeSacado"), u8("Ana Lima")},
                         {u8("EnderecoEmailSacado"), u8("ana@pagador.test")}});
    const QString pdf = qvtest::tempPath(u8("Boleto.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 boleto");
    }
    qv::db::OpenScope lista({&dm.TBCobr});
    ASSERT_FALSE(dm.TBCobr.isEmpty());

    dialogs().answerMessage(mrOk);
    mail::EmailSendClear(mail::TipoCobranca(), pdf);
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(server->messages[0].to, QStringList{u8("ana@pagador.test")});
    EXPECT_EQ(header(server->messages[0].data, "Subject"), u8("Boleto de cobrança"));
    EXPECT_TRUE(server->messages[0].data.contains("Boleto.pdf"));
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("A mensagem foi enviada com sucesso!")});

    qv::ui::setMailAccount({});
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    mail::EmailSendClear(mail::TipoCobranca(), pdf);
    EXPECT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Não foi possível enviar a mensagem, ocorreu o seguinte problema: ") +
                          qv::ui::mailAccountMissingText()});
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(mail::EMail().Destinatarios.isEmpty());
}
