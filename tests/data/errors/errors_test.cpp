#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <stdexcept>

#include "data/CompErrors.h"
#include "platform/archive/Zip.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/net/NetError.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/MainWindowStandIn.h"
#include "support/OtherDesk.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"
#include "ui/Traduz.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::net::NetError;
using qvtest::SmtpStandIn;

namespace {

// A plain `std::runtime_error`, so the rules can only match on the message text, unlike the
// `DbError` and `NetError` cases that carry typed fields.
std::runtime_error erro(const char* text) {
    return std::runtime_error(text);
}

}  // namespace

// The rules in their order: the first that matches decides, whatever the case of the message.
TEST(ErrorRules, EachMessageFallsUnderTheFirstRuleThatMatches) {
    TComponentes comp;
    using A = ErrorAction;
    // Several inputs share one message: both "socket 11001" and "curl: no host" expect
    // `naoEncontrado`, so text-based and code-based network errors reach the same wording.
    const QString naoEncontrado = QStringLiteral(
        "Arquivo não encontrado ou indisponível no momento, verifique sua conexão com a internet "
        "ou tente novamente mais tarde!");
    const QString interrompido = QStringLiteral(
        "Houve uma interrupção no acesso, verifique sua conexão com a internet ou tente novamente "
        "mais tarde!");
    const QString instavel = QStringLiteral(
        "A conexão com o servidor está instável, não é possível concluir este procedimento no "
        "momento, tente novamente mais tarde!");
    // The order of the rules matters where one text matches two rules. The field-qualified integer
    // text also contains "is not a valid integer value", so it shows a message only because its
    // rule is tried before the silent one.
    const struct {
        const char* what;
        std::function<ErrorRule()> rule;
        A action;
        // Left empty for the actions whose wording is not checked here (`Silent`, `End`,
        // `Decrypt`, ...); only the action is compared then.
        QString message;  // compared when not empty
    } cases[] = {
        {"bitmap", [] { return errorRuleFor(erro("Bitmap image is not valid")); }, A::Message,
         QStringLiteral("A imagem está corrompida ou em formato inválido.")},
        {"integer for a field before the silent integer rule",
         [] { return errorRuleFor(erro("'x' is not a valid integer value for field 'Qtd'")); },
         A::Message,
         QStringLiteral("Este não é um número inteiro válido para ser preenchido neste campo!")},
        {"integer elsewhere: silent",
         [] { return errorRuleFor(erro("'x' is not a valid integer value")); },
         A::Silent,
         {}},
        {"a grid index",
         [] { return errorRuleFor(erro("Grid index out of range")); },
         A::Silent,
         {}},
        {"socket 11001", [] { return errorRuleFor(erro("Socket Error # 11001 Host not found")); },
         A::Message, naoEncontrado},
        {"socket 10054", [] { return errorRuleFor(erro("socket error # 10054 reset")); },
         A::Message, interrompido},
        {"curl: no host", [] { return errorRuleFor(NetError(6, 0, QStringLiteral("x"))); },
         A::Message, naoEncontrado},
        {"curl: refused", [] { return errorRuleFor(NetError(7, 0, QStringLiteral("x"))); },
         A::Message, naoEncontrado},
        {"http 404", [] { return errorRuleFor(NetError(0, 404, QStringLiteral("HTTP 404"))); },
         A::Message, naoEncontrado},
        {"curl: reset", [] { return errorRuleFor(NetError(56, 0, QStringLiteral("x"))); },
         A::Message, interrompido},
        {"curl: timeout", [] { return errorRuleFor(NetError(28, 0, QStringLiteral("x"))); },
         A::Message, instavel},
        {"curl: another code",
         [] { return errorRuleFor(NetError(35, 0, QStringLiteral("ssl"))); },
         A::Report,
         {}},
        {"cannot create file", [] { return errorRuleFor(erro("Cannot create file /tmp/a b.txt")); },
         A::Message,
         QStringLiteral("O arquivo '/tmp/a b.txt' não pode ser gerado, pode estar em uso ou "
                        "indisponível para leitura ou gravação!")},
        {"cannot open file", [] { return errorRuleFor(erro("Cannot open file /tmp/c.txt")); },
         A::Message,
         QStringLiteral("O arquivo '/tmp/c.txt' não pode ser acessado, pode estar em uso ou "
                        "indisponível para leitura ou gravação!")},
        {"picture extension",
         [] { return errorRuleFor(erro("Unknown picture file extension (.xyz)")); }, A::Message,
         QStringLiteral("A extenção '.xyz' não representa um formato de imagem válido!")},
        {"printing",
         [] {
             // The printing text is echoed in full, page number included, with a hint about paper
             // size appended.
             return errorRuleFor(
                 erro("Posição de impressão excede o espaço disponível na página 2."));
         },
         A::Message,
         QStringLiteral("Posição de impressão excede o espaço disponível na página 2. Altere o "
                        "tamanho do papel nas configurações de sua impressora para uma folha com "
                        "maiores dimensões.")},
        {"exclusive upgrade, before the grid rule",
         [] {
             // The text contains both "exclusive mode" and "Grid index out of range". Getting
             // `MessageAndEnd` rather than `Silent` shows the exclusive-mode rule comes first.
             return errorRuleFor(
                 erro("Error altering table VERSAO in exclusive mode; Grid index out of range"));
         },
         A::MessageAndEnd,
         {}},
        {"mailslot", [] { return errorRuleFor(erro("Mailslot already exists")); }, A::End, {}},
        {"native 10026",
         [] { return errorRuleFor(erro("Native error: 10026")); },
         A::DecryptAndEnd,
         {}},
        {"decrypt", [] { return errorRuleFor(erro("decrypt page error")); }, A::Decrypt, {}},
        {"entry value",
         [] { return errorRuleFor(erro("Valor de entrada inválido")); },
         A::AbandonEdit,
         {}},
        {"a row another desk changed, with its field",
         [] {
             // With a label and a row, the message names the field by its label "Adiantamento",
             // never by the column `ENT_TOTALPAGO`, and quotes the row as given.
             return errorRuleFor(
                 DbError(ErrorKind::RecordChanged, QStringLiteral("ENTRAHOSPEDE: changed"))
                     .withTarget(QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_TOTALPAGO"))
                     .withLabel(QStringLiteral("Adiantamento"))
                     .withRow(QStringLiteral("'Ana' / '101'")));
         },
         A::Message,
         QStringLiteral("O campo \"Adiantamento\" do registro 'Ana' / '101' foi alterado em "
                        "outra estação de trabalho. Nada foi gravado: confira o valor atual e "
                        "repita a operação.")},
        {"a record changed, naming the field that changed",
         [] {
             // A label but no row gives the other wording, with the label appended as the changed
             // field.
             return errorRuleFor(
                 DbError(ErrorKind::RecordChanged, QStringLiteral("TBX: changed"))
                     .withTarget(QStringLiteral("TBX"), QStringLiteral("HOS_CIDADE"))
                     .withLabel(QStringLiteral("Cidade")));
         },
         A::Message,
         QStringLiteral("O registro que você está tentando excluir foi alterado por outro "
                        "usuário na rede. Campo alterado: \"Cidade\".")},
        {"a record changed, no field known",
         [] {
             // No target and no label: the same sentence ends without any "Campo alterado" part.
             return errorRuleFor(DbError(ErrorKind::RecordChanged, QStringLiteral("TBX: changed")));
         },
         A::Message,
         QStringLiteral("O registro que você está tentando excluir foi alterado por outro "
                        "usuário na rede.")},
        {"a value beyond its limits, named as the window labels its editor",
         [] {
             // `withShownLabel` takes precedence: "Quantidade" appears even though `withLabel`
             // holds the column name, and the limits 1 and 10 fill the range.
             return errorRuleFor(DbError(ErrorKind::OutOfRange, QStringLiteral("'X': 99"))
                                     .withTarget(QStringLiteral("TBX"), QStringLiteral("EVT_QTD"))
                                     .withLabel(QStringLiteral("EVT_QTD"))
                                     .withLimits(QStringLiteral("1"), QStringLiteral("10"))
                                     .withShownLabel(QStringLiteral("Quantidade")));
         },
         A::Message, QStringLiteral("O valor do campo \"Quantidade\" deve estar entre 1 e 10.")},
        {"a value beyond its limits, never named by its column",
         [] {
             // With no shown label, and a label equal to the column name, the message falls back
             // to "deste campo" rather than printing `EVT_QTD`.
             return errorRuleFor(DbError(ErrorKind::OutOfRange, QStringLiteral("'X': 99"))
                                     .withTarget(QStringLiteral("TBX"), QStringLiteral("EVT_QTD"))
                                     .withLabel(QStringLiteral("EVT_QTD"))
                                     .withLimits(QStringLiteral("1"), QStringLiteral("10")));
         },
         A::Message, QStringLiteral("O valor deste campo deve estar entre 1 e 10.")},
        {"unknown", [] { return errorRuleFor(erro("some test")); }, A::Report,
         QStringLiteral("Foi encontrado o erro \"SOME TEST\".")},
    };
    // The last case is the fallback: unmatched text gets `Report`, and the text is quoted in upper
    // case ("some test" becomes "SOME TEST").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorRule r = c.rule();
        // Compared as `int` so a failure prints the action's number.
        EXPECT_EQ(int(r.action), int(c.action));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

// The rules that end the program end it, with or without their message; the silent ones show
// nothing and go on.
TEST(ErrorRules, EndingAndSilentRulesThroughTheHandler) {
    TComponentes comp;
    int terminou = 0;
    // Counts each end request instead of ending the test process.
    comp.TerminaHook = [&] { ++terminou; };
    const struct {
        const char* message;
        int messages;
        int ends;
    } cases[] = {{"Mailslot already exists", 0, 1},
                 {"Error altering table X in exclusive mode", 1, 1},
                 {"Grid index out of range", 0, 0},
                 {"Valor de entrada inválido", 0, 0},
                 {"Bitmap image is not valid", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Reset per case so each count covers one raised error only.
        terminou = 0;
        qvtest::dialogs().clearShown();
        // An OK is queued only where a message is expected. Zero pending answers afterwards then
        // proves the message appeared, and a silent rule shows nothing that would consume an
        // answer.
        if (c.messages) qvtest::dialogs().answerMessage(mrOk);
        comp.ApplicationEventsException(nullptr, erro(c.message));
        EXPECT_EQ(int(qvtest::dialogs().messagesShown().size()), c.messages);
        EXPECT_EQ(terminou, c.ends);
        EXPECT_EQ(qvtest::dialogs().pendingAnswers(), 0);
    }
}

namespace {

const QString kPassword = QStringLiteral("Xq7-senha-da-conta");
// The destination the report is expected to be sent to; a later test clears it to show no report
// is offered.
const QString kSuporte = QStringLiteral("suporte@quarvel.test");

// The attachment of a received mail, decoded.
QByteArray attachment(const QByteArray& data, const QByteArray& name) {
    // Walks the raw mail to the line naming the file, skips that part's headers up to the blank
    // line, then joins base64 lines until the next boundary starting with "--". If the name is
    // absent, the index runs to the end and an empty array comes back.
    const QList<QByteArray> lines = data.split('\n');
    int i = 0;
    while (i < lines.size() && !lines[i].contains("filename=\"" + name + "\"")) ++i;
    while (i < lines.size() && !lines[i].trimmed().isEmpty()) ++i;
    QByteArray b64;
    for (++i; i < lines.size() && !lines[i].startsWith("--"); ++i) b64 += lines[i].trimmed();
    return QByteArray::fromBase64(b64);
}

// Member order matters: `id` is declared before `server`, because `script()` reads `id` while
// `server` is being initialised.
class Report : public ::testing::Test {
protected:
    // The main window is shown at a fixed size so that grabbing it yields a real picture, whose
    // size is checked against the mailed one.
    void SetUp() override {
        main.setObjectName(QStringLiteral("JanelaPrincipal"));
        main.resize(320, 200);
        main.show();
        qv::ui::setMailAccount(qvtest::standInAccount(*server, id, kPassword, qvtest::dataDir()));
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("EmailSuporte"), kSuporte);
    }
    // Closes any progress dialog still open once a test ends.
    void TearDown() override { EventHandlers::CloseDialogProgress(); }
    SmtpStandIn::Script script() {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kPassword;
        return s;
    }
    // Lists report leftovers, hidden ones included; an empty list means the report wrote nothing
    // or removed all it wrote.
    QStringList leftInDataFolder() {
        return QDir(qvtest::dataDir())
            .entryList(
                {QStringLiteral("ErroTela*"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp")},
                QDir::Files | QDir::Hidden);
    }
    // "some test" matches no rule, so the handler falls to `Report` and offers the mail.
    void raise() { comp.ApplicationEventsException(nullptr, erro("some test")); }

    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    std::unique_ptr<SmtpStandIn> server = std::make_unique<SmtpStandIn>(script());
    TComponentes comp;
    qvtest::MainWindowStandIn main;
    // The offer begins with the `Report` rule's own message and then asks whether to send.
    const QString pergunta = QStringLiteral(
        "Foi encontrado o erro \"SOME TEST\". Este programa possui um recurso que possibilita "
        "enviar um e-mail com um relatório técnico detalhado do erro ocorrido ao programador "
        "responsável pelo desenvolvimento do sistema. Você deseja utilizar este recurso para "
        "informá-lo do problema? O relatório leva uma imagem das janelas deste programa.");
};

}  // namespace

// Declined: nothing more is asked, no picture is taken and nothing is sent.
TEST_F(Report, DeclinedAsksNothingMoreAndTakesNoPicture) {
    // Declining the offer.
    qvtest::dialogs().answerMessage(mrNo);
    raise();
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{pergunta});
    EXPECT_EQ(qvtest::dialogs().shown().size(), 1u);
    EXPECT_EQ(leftInDataFolder(), QStringList{});
    EXPECT_TRUE(server->messages.empty());

    // Without a support address nothing is offered: the error is only told.
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("EmailSuporte"), QString());
    // With the address cleared, only the plain message is expected, answered by a single OK.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrOk);
    raise();
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("Foi encontrado o erro \"SOME TEST\".")});
    // The dialog offers one button only.
    EXPECT_EQ(qvtest::dialogs().shown()[0].items.size(), 1) << "OK only";
}

// An empty name or address: the insufficient-filling notice and no mail.
TEST_F(Report, AnEmptyNameSendsNothing) {
    // A name of spaces only counts as empty and leads to the notice, just as an empty address
    // would.
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerInput(QStringLiteral("   "));
    qvtest::dialogs().answerInput(QStringLiteral("ana@casa.test"));
    // Answer tied to the dialog named `MsgNotPreench`, so it can only be used by that notice.
    qvtest::dialogs().answerMessage(QStringLiteral("MsgNotPreench"), mrOk);
    raise();
    EXPECT_EQ(qvtest::dialogs().messagesShown().value(1),
              QStringLiteral("Preenchimento insuficiente dos campos detectado!"));
    EXPECT_EQ(qvtest::dialogs().pendingAnswers(), 0);
    EXPECT_TRUE(server->messages.empty());
    // No send-option choice appeared, so the flow stopped before sending.
    EXPECT_TRUE(qvtest::dialogs().shownOfKind(QStringLiteral("choice")).empty());
    EXPECT_EQ(leftInDataFolder(), QStringList{});
}

// Both typed: one mail to the support address only, with the report lines and the zipped
// picture of the program's window; the archive is gone afterwards; the name is offered again.
TEST_F(Report, BothTypedSendsOneMailWithThePictureOfTheProgramsWindow) {
    // Answers in the order they are asked: the offer, name, address, no description, the first
    // send option, then the OK after sending.
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerInput(QStringLiteral("Ana"));
    qvtest::dialogs().answerInput(QStringLiteral("ana@casa.test"));
    qvtest::dialogs().answerMessage(mrNo);  // no description
    qvtest::dialogs().answerChoice(QStringLiteral("SendMailOPC"), 0);
    qvtest::dialogs().answerMessage(mrOk);  // sent
    raise();
    ASSERT_EQ(server->messages.size(), 1u);
    const auto& m = server->messages.front();
    EXPECT_EQ(m.to, QStringList{kSuporte});
    // The clerk's address travels as Reply-To, while `To` holds only the support address.
    EXPECT_TRUE(m.data.contains("Reply-To:")) << m.data.left(400).toStdString();
    EXPECT_TRUE(m.data.contains("ana@casa.test"));
    const QByteArray zip = attachment(m.data, "ErroTela.zip");
    ASSERT_FALSE(zip.isEmpty());
    // `ZipReader` reads from a path, so the attachment is written to a temporary file first.
    const QString copia = qvtest::tempPath(QStringLiteral("recebido.zip"));
    {
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zip);
    }
    qv::archive::ZipReader r(copia);
    EXPECT_EQ(r.entryNames(), QStringList{QStringLiteral("ErroTela.jpg")});
    QImage picture;
    ASSERT_TRUE(
        picture.loadFromData(r.read(QStringLiteral("ErroTela.jpg")).value_or(QByteArray())));
    // A picture of the same size as the window's own grab shows the report captured the program's
    // window.
    EXPECT_EQ(picture.size(), main.grab().size());
    QFile::remove(copia);
    // The archive and picture made for the mail are gone from the data folder.
    EXPECT_EQ(leftInDataFolder(), QStringList{});
    EXPECT_EQ(qvtest::dialogs().pendingAnswers(), 0);
    // The name and address come back in the next report of the run.
    EXPECT_EQ(comp.ImputDlgNome, QStringLiteral("Ana"));
    EXPECT_EQ(comp.ImputDlgEmail, QStringLiteral("ana@casa.test"));
}

// Another workstation (a process of its own) holds the file's write lock: the save of a table
// without rules is refused with the busy message, the record stays in Edit with what was typed,
// and once the other desk lets go the same record saves.
TEST(ErrorHandler, ALockedSaveKeepsTheTypedValuesForANewTry) {
    // 64 hex characters, stored as `x'...'` in `DBKey` and passed as the same raw key to the other
    // desk so both open the same encrypted file.
    const QByteArray key =
        QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    TComponentes comp;
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"),
                      QStringLiteral("x'") + QString::fromLatin1(key) + QLatin1Char('\''));
    TDM dm;
    // Connects using the `DBKey` setting written just above.
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.IBD.connected());
    dm.IBD.connection().exec(QStringLiteral("CREATE TABLE RECADO (CODIGO TEXT, NOME TEXT)"));
    dm.IBD.connection().exec(QStringLiteral("INSERT INTO RECADO VALUES (?, ?)"),
                             {QStringLiteral("000001"), QStringLiteral("Ana")});
    qv::db::Table guest(dm.IBD, QStringLiteral("RecadoTeste"), QStringLiteral("RECADO"));
    guest.open();
    guest.edit();
    // An apostrophe and an accented letter, checked later to survive unchanged both in the edit
    // buffer and in the file.
    guest.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("Maria D'Ávila"));

    // The other desk runs as a separate process told to "hold"; this desk acts only after the
    // "held" line confirms the lock is taken.
    qvtest::RunningDesk other({.file = dm.IBD.fileName(), .rawKey = key}, {QStringLiteral("hold")});
    ASSERT_TRUE(other.waitForProgress(1)) << other.output().toStdString();
    ASSERT_TRUE(other.output().contains(QStringLiteral("held"))) << other.output().toStdString();

    qvtest::dialogs().answerMessage(mrOk);
    // Run through `Comando` so the lock error reaches the handler and becomes the busy message
    // instead of escaping the test.
    comp.Comando([&] { guest.post(); });
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("O banco de dados está em uso por outra estação de "
                                         "trabalho neste momento e nada foi gravado. Aguarde "
                                         "alguns instantes e repita a operação.")});
    // The failed save left no transaction open, so the retry below starts clean.
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(guest.state(), qv::db::DataSetState::Edit);
    EXPECT_EQ(guest.fieldByName(QStringLiteral("NOME")).asString(),
              QStringLiteral("Maria D'Ávila"));

    // Killing the holder frees the lock. The retry is called directly, not through `Comando`, so
    // any error would throw and fail the test.
    other.kill();
    guest.post();
    EXPECT_EQ(dm.IBD.connection()
                  .scalar(QStringLiteral("SELECT NOME FROM RECADO WHERE CODIGO = ?"),
                          {QStringLiteral("000001")})
                  .toString(),
              QStringLiteral("Maria D'Ávila"));
}
