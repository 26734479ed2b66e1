#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <stdexcept>

#include "data/network/Notices.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"
#include "ui/Traduz.h"
#include "windows/export/ImportExport.h"
#include "windows/export/ImportRuns.h"

namespace {

const QString kEstaEstacao = QStringLiteral("0A1B2C3D");  // the station ID of every test
const QString kOutraEstacao = QStringLiteral("FFFF0001");

void setting(const QString& key, const QString& value) {
    qv::settings::RegIniCtrl().writeString(QStringLiteral("Config"), key, value);
}

// The program started headless on a fresh database, in Portuguese, with the running version
// and the end of the program in the test's hands.
class StartConfig : public ::testing::Test {
protected:
    void SetUp() override {
        setting(
            QStringLiteral("DBKey"),
            QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'"));
        setting(QStringLiteral("NewLang"), QStringLiteral("106"));
        setting(QStringLiteral("Lang"), QStringLiteral("28"));
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        s = std::make_unique<qv::start::TStart>();
        ASSERT_EQ(qv::start::RunStart(*s), qv::start::StartResult::MainWindow);
        Componentes().VersaoProgramaHook = [this] { return programa; };
        Componentes().TerminaAplicacaoHook = [this] { ++terminou; };
    }

    void TearDown() override {
        s.reset();
        qv::sys::Paths::setExeDir({});
    }

    static qv::db::Connection& db() { return DM().IBD.connection(); }

    static void versao(const QString& numVers, const QString& prog = QStringLiteral("Quarvel")) {
        db().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?, Programa = ?"), {numVers, prog});
    }
    static QString numVers() {
        return db().scalar(QStringLiteral("SELECT NumVers FROM VERSAO")).toString();
    }

    // Another workstation that renewed its presence just now.
    static void outraEstacao() {
        db().exec(
            QStringLiteral(
                "INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) VALUES (?, ?, ?)"),
            {kOutraEstacao, qv::notices::momentText(qv::sys::Clock::now()),
             qv::notices::momentText(qv::sys::Clock::now())});
    }

    static QString iniId() {
        return qv::settings::IniFile(Componentes().IniFileBase())
            .readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID"));
    }
    static void gravaIniId(const QString& id) {
        qv::settings::IniFile ini(Componentes().IniFileBase());
        ini.writeString(QStringLiteral("SERVIDOR"), QStringLiteral("ID"), id);
        ASSERT_TRUE(ini.save());
    }

    static QStringList mensagens() {
        QStringList nomes;
        for (const auto& m : qvtest::dialogs().shownOfKind(QStringLiteral("message")))
            nomes << m.objectName;
        return nomes;
    }

    static QString docs() { return qvtest::tempPath(QStringLiteral("Docs")); }
    static void criaDocs() {
        ASSERT_TRUE(QDir().mkpath(docs()));
        QFile f(docs() + QStringLiteral("/Recibo.dft"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("layout");
    }

    static void roda() { Componentes().InicialConfig(); }

    std::unique_ptr<qv::start::TStart> s;
    QString programa = QStringLiteral("2.3.3.4");
    int terminou = 0;
};

// ---------------------------------------------------------------- version row and clean-ups

class VersaoAntiga : public StartConfig, public ::testing::WithParamInterface<bool> {};

TEST_P(VersaoAntiga, StockOfDeletedConsumptionGoesAndOnlyALoneStationUpgradesTheRow) {
    const bool outra = GetParam();
    versao(QStringLiteral("2.3.3.3"));
    db().exec(QStringLiteral(
        "INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, BAR_DATA, BAR_QUANTIDADE,"
        " BAR_VALORUNITARIO) VALUES (7, '000001', '000001', '2024-03-01', 1, 5)"));
    // Stock rows: of the line above, of a line that is gone, of no line.
    const QVariantList barControle = {7, 99, QVariant()};
    for (int i = 0; i < barControle.size(); ++i)
        db().exec(
            QStringLiteral(
                "INSERT INTO ESTQPROD (PRODUTO, CONTROLE, BAR_CONTROLE) VALUES ('000001', ?, ?)"),
            {i + 1, barControle[i]});
    criaDocs();
    if (outra) outraEstacao();

    roda();

    EXPECT_EQ(db().scalar(QStringLiteral(
                              "SELECT group_concat(CONTROLE) FROM (SELECT CONTROLE FROM ESTQPROD"
                              " ORDER BY CONTROLE)"))
                  .toString(),
              QStringLiteral("1,3"))
        << "only the row of a consumption line that is gone";
    EXPECT_EQ(numVers(), outra ? QStringLiteral("2.3.3.3") : QStringLiteral("2.3.3.4"));
    EXPECT_EQ(QFileInfo::exists(docs()), outra);
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
    EXPECT_EQ(terminou, 0);
    EXPECT_TRUE(DM().MQryTBRecep.active()) << "the room board was built";
    EXPECT_FALSE(DM().CadVers.active());
}

INSTANTIATE_TEST_SUITE_P(Estacoes, VersaoAntiga, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ComOutraEstacao" : "Sozinha";
});

// A fill of the upgrade the opening could not finish (the file held by another program) keeps
// the older version, told, so that the next start runs the fills again; once they are done the
// version follows the program.
TEST_F(StartConfig, AnUpgradeFillLeftUnfinishedKeepsTheOlderVersionAndIsTold) {
    versao(QStringLiteral("2.3.3.3"));
    DM().PreenchimentosPendentes = true;
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    roda();
    EXPECT_EQ(numVers(), QStringLiteral("2.3.3.3"));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("InicialConfigAtualizacaoPendente")});
    EXPECT_EQ(terminou, 0);

    qvtest::dialogs().clearShown();
    DM().PreenchimentosPendentes = false;
    roda();
    EXPECT_EQ(numVers(), QStringLiteral("2.3.3.4"));
    EXPECT_TRUE(mensagens().isEmpty());
}

struct ParVersoes {
    const char* nome;
    const char* banco;
    const char* programa;
    bool bancoMaisNovo;
    const char* depois;  // NumVers afterwards
};

// Printed by its name, so that the test's name is the same in every build.
void PrintTo(const ParVersoes& p, std::ostream* os) {
    *os << p.nome;
}

class Versoes : public StartConfig, public ::testing::WithParamInterface<ParVersoes> {};

TEST_P(Versoes, ComparedNumberByNumber) {
    const ParVersoes& p = GetParam();
    versao(QString::fromLatin1(p.banco));
    programa = QString::fromLatin1(p.programa);
    if (p.bancoMaisNovo) {
        qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigBancoNovo"), mrNo);
        qvtest::dialogs().answerMessage(QStringLiteral("ConfirmSelBD"), mrNo);
    }

    roda();

    EXPECT_EQ(numVers(), QString::fromLatin1(p.depois));
    if (p.bancoMaisNovo) {
        EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("InicialConfigBancoNovo"),
                                            QStringLiteral("ConfirmSelBD")}));
        const QString pergunta = qvtest::dialogs().messagesShown().front();
        EXPECT_TRUE(pergunta.contains(DM().ArqABS)) << pergunta.toStdString();
        EXPECT_TRUE(pergunta.contains(QStringLiteral("'Quarvel'"))) << pergunta.toStdString();
        EXPECT_TRUE(pergunta.contains(QString::fromLatin1(p.banco))) << pergunta.toStdString();
        EXPECT_EQ(terminou, 1) << "No to both keeps the same file: the program ends";
    } else {
        EXPECT_TRUE(qvtest::dialogs().shown().empty());
        EXPECT_EQ(terminou, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pares, Versoes,
    ::testing::Values(
        ParVersoes{"ProgramaMaisNovoNoUltimoNumero", "2.3.3.9", "2.3.3.10", false, "2.3.3.10"},
        ParVersoes{"ProgramaMaisNovoNoPrimeiroNumero", "2.9.9.9", "10.0.0.0", false, "10.0.0.0"},
        ParVersoes{"BancoMaisNovoNoUltimoNumero", "2.3.3.10", "2.3.3.9", true, "2.3.3.10"},
        ParVersoes{"BancoMaisNovoNoSegundoNumero", "2.10.0.0", "2.9.9.9", true, "2.10.0.0"},
        ParVersoes{"Iguais", "2.3.3.4", "2.3.3.4", false, "2.3.3.4"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(StartConfig, YesToTheNewerDatabaseTellsToInstallTheNewerProgramAndEnds) {
    versao(QStringLiteral("2.4.0.0"));
    qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigBancoNovo"), mrYes);
    qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigAtualizar"), mrOk);

    roda();

    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("InicialConfigBancoNovo"),
                                        QStringLiteral("InicialConfigAtualizar")}));
    EXPECT_TRUE(qvtest::dialogs().messagesShown().last().contains(QStringLiteral("2.4.0.0")));
    EXPECT_EQ(terminou, 1);
    EXPECT_EQ(numVers(), QStringLiteral("2.4.0.0"));
}

// ---------------------------------------------------------------- choosing another database

// Keeping the file open now (No, a cancelled choice) ends the program; another file chosen and
// opened lets it go on there.
TEST_F(StartConfig, ConfirmSelBDEndsUnlessAnotherFileIsOpenAfterwards) {
    const QString novo = qvtest::tempPath(QStringLiteral("outra/Novo.ABS"));
    QDir().mkpath(QFileInfo(novo).absolutePath());
    const struct {
        const char* what;
        int resposta;
        std::optional<int> opcao;  // BDOPC; nullopt: cancelled
        bool termina;
    } casos[] = {{"No", mrNo, std::nullopt, true},
                 {"Yes, then cancelled", mrYes, std::nullopt, true},
                 {"Yes, another file", mrYes, 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        terminou = 0;
        Componentes().TerminacaoPedida = false;  // each case is a run of its own
        const QString aberto = DM().ArqABS;
        qvtest::dialogs().answerMessage(QStringLiteral("ConfirmSelBD"), c.resposta);
        if (c.resposta == mrYes) qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), c.opcao);
        if (c.opcao) {
            qvtest::dialogs().answerFiles({novo});
            qvtest::dialogs().answerMessage(mrYes);  // create it
        }

        Componentes().ConfirmSelBD(aberto);

        EXPECT_EQ(qvtest::dialogs().pendingAnswers(), 0);
        EXPECT_EQ(terminou, c.termina ? 1 : 0);
        EXPECT_EQ(DM().ArqABS, c.termina ? aberto : novo);
        EXPECT_TRUE(DM().IBD.connected());
    }
}

TEST_F(StartConfig, ADatabaseOfAnotherProgramIsNamedAndAnotherOneOffered) {
    versao(QStringLiteral("1.5.0.0"), QStringLiteral("Hotelaria XYZ"));
    qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigOutroPrograma"), mrOk);
    qvtest::dialogs().answerMessage(QStringLiteral("ConfirmSelBD"), mrNo);

    roda();

    ASSERT_EQ(mensagens(), (QStringList{QStringLiteral("InicialConfigOutroPrograma"),
                                        QStringLiteral("ConfirmSelBD")}));
    const auto info = qvtest::dialogs().shownOfKind(QStringLiteral("message")).front();
    EXPECT_EQ(info.caption, QStringLiteral("Informação"));
    EXPECT_TRUE(info.text.contains(QLatin1Char('\'') + DM().ArqABS + QLatin1Char('\'')))
        << info.text.toStdString();
    EXPECT_TRUE(info.text.contains(QStringLiteral("'Hotelaria XYZ'"))) << info.text.toStdString();
    EXPECT_TRUE(info.text.contains(QStringLiteral("1.5.0.0"))) << info.text.toStdString();
    EXPECT_EQ(terminou, 1);
    EXPECT_EQ(numVers(), QStringLiteral("1.5.0.0")) << "another program's row is left as it is";
}

// ---------------------------------------------------------------- formats

struct Formatos {
    const char* nome;
    bool localeComPonto;  // the locale writes decimals with "."
    const char* dateFormat;
    const char* dataFormato;
    const char* numero;  // 1234.5 as "#,##0.00"
};

void PrintTo(const Formatos& f, std::ostream* os) {
    *os << f.nome;
}

class FormatosTest : public StartConfig, public ::testing::WithParamInterface<Formatos> {};

TEST_P(FormatosTest, DatesTimesAndThousandsAreSetWhateverTheLocale) {
    const Formatos& f = GetParam();
    qv::fmt::current() = f.localeComPonto ? qv::fmt::FormatSettings::english()
                                          : qv::fmt::FormatSettings::brazilian();
    setting(QStringLiteral("DateFormat"), QString::fromLatin1(f.dateFormat));
    versao(programa);

    roda();

    EXPECT_EQ(Componentes().DataFormato, QString::fromLatin1(f.dataFormato));
    EXPECT_EQ(qv::fmt::formatFloat(QStringLiteral("#,##0.00"), 1234.5),
              QString::fromLatin1(f.numero));
    EXPECT_EQ(qv::fmt::dateToStr(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(qv::fmt::formatDateTime(QStringLiteral("t"), QTime(13, 5, 9)),
              QStringLiteral("13:05"));
    EXPECT_EQ(qv::fmt::timeToStr(QTime(13, 5, 9)), QStringLiteral("13:05:09"));
    EXPECT_NE(qv::fmt::current().thousandSeparator, qv::fmt::current().decimalSeparator);
    EXPECT_EQ(qv::fmt::current().currencyDecimals, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FormatosTest,
    ::testing::Values(Formatos{"VirgulaSemFormatoDeData", false, "", "dd/MM/yyyy", "1.234,50"},
                      Formatos{"VirgulaComFormatoDeData", false, "yyyy-MM-dd", "yyyy-MM-dd",
                               "1.234,50"},
                      Formatos{"PontoDecimal", true, "", "dd/MM/yyyy", "1,234.50"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- the recorded folder

struct Pasta {
    const char* nome;
    const char* arquivoNaAntiga;  // empty: the old folder is empty; "*": the program's own file
    std::optional<int> resposta;  // the question's answer; none: no question
    bool termina;
};

void PrintTo(const Pasta& p, std::ostream* os) {
    *os << p.nome;
}

class PastaGravada : public StartConfig, public ::testing::WithParamInterface<Pasta> {};

TEST_P(PastaGravada, AMovedProgramRecordsItsFolderOrEndsWhenTheOldOneIsKept) {
    const Pasta& p = GetParam();
    const QString antiga = qvtest::tempPath(QStringLiteral("antiga"));
    const QString nova = qvtest::tempPath(QStringLiteral("nova"));
    ASSERT_TRUE(QDir().mkpath(antiga) && QDir().mkpath(nova));
    const QString arquivo = QString::fromLatin1(p.arquivoNaAntiga);
    if (!arquivo.isEmpty()) {
        QFile f(antiga + QLatin1Char('/') +
                (arquivo == QLatin1String("*") ? qv::sys::Paths::exeName() : arquivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    setting(QStringLiteral("SoftPath"), antiga + QLatin1Char('/'));
    qv::sys::Paths::setExeDir(nova);
    versao(QStringLiteral("2.3.3.3"));
    criaDocs();
    if (p.resposta)
        qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigPasta"), *p.resposta);

    roda();

    if (p.resposta) {
        ASSERT_EQ(mensagens(), QStringList{QStringLiteral("InicialConfigPasta")});
        const QString pergunta = qvtest::dialogs().messagesShown().front();
        EXPECT_TRUE(pergunta.contains(QLatin1Char('\'') + antiga + QLatin1Char('\'')))
            << pergunta.toStdString();
        EXPECT_TRUE(pergunta.contains(QLatin1Char('\'') + nova + QLatin1Char('\'')))
            << pergunta.toStdString();
        EXPECT_TRUE(pergunta.contains(QStringLiteral("'Quarvel'"))) << pergunta.toStdString();
    } else {
        EXPECT_TRUE(qvtest::dialogs().shown().empty());
    }
    EXPECT_EQ(terminou, p.termina ? 1 : 0);
    EXPECT_EQ(Componentes().ConfigText(QStringLiteral("SoftPath")),
              (p.termina ? antiga : nova) + QLatin1Char('/'));
    // The desktop shortcut made at the start follows the folder only when it is recorded.
    QFile atalho(qv::sys::Paths::desktopDir() + QStringLiteral("/quarvel.desktop"));
    ASSERT_TRUE(atalho.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(atalho.readAll()).contains(nova + QLatin1Char('/')), !p.termina);
    // A program that ends leaves the shared database and the layouts as they were.
    EXPECT_EQ(numVers(), p.termina ? QStringLiteral("2.3.3.3") : QStringLiteral("2.3.3.4"));
    EXPECT_EQ(QFileInfo::exists(docs()), p.termina);
}

INSTANTIATE_TEST_SUITE_P(
    Pastas, PastaGravada,
    ::testing::Values(Pasta{"AntigaVazia", "", std::nullopt, false},
                      Pasta{"AntigaComOutroArquivo", "leiame.txt", std::nullopt, false},
                      Pasta{"AntigaComOProgramaNao", "*", mrNo, true},
                      Pasta{"AntigaComOBancoNao", "Quarvel.ABS", mrNo, true},
                      Pasta{"AntigaComOBancoSim", "Quarvel.ABS", mrYes, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- the station's identity

class Estacao : public StartConfig, public ::testing::WithParamInterface<bool> {};

TEST_P(Estacao, AnotherIdIsRewrittenWhenAloneAndEndsTheProgramOtherwise) {
    const bool outra = GetParam();
    versao(programa);
    gravaIniId(QStringLiteral("12345678"));
    if (outra) {
        outraEstacao();
        qvtest::dialogs().answerMessage(QStringLiteral("InicialConfigEstacao"), mrOk);
    }

    roda();

    if (outra) {
        const auto shown = qvtest::dialogs().shownOfKind(QStringLiteral("message"));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front().caption, QStringLiteral("Confirme"));
        EXPECT_EQ(shown.front().items, QStringList{QStringLiteral("&OK")});
        EXPECT_TRUE(shown.front().text.contains(Componentes().IniFileBase()))
            << shown.front().text.toStdString();
    } else {
        EXPECT_TRUE(qvtest::dialogs().shown().empty());
    }
    EXPECT_EQ(terminou, outra ? 1 : 0);
    EXPECT_EQ(iniId(), outra ? QStringLiteral("12345678") : kEstaEstacao);
    EXPECT_EQ(qv::settings::IniFile(Componentes().IniFileBase())
                  .readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor")),
              DM().ArqABS)
        << "the database the station file names is kept";
}

INSTANTIATE_TEST_SUITE_P(Estacoes, Estacao, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ComOutraEstacao" : "Sozinha";
});

// ---------------------------------------------------------------- a version row that is not a
// version

class NumVersInvalido : public StartConfig, public ::testing::WithParamInterface<const char*> {};

TEST_P(NumVersInvalido, StopsWithAnErrorForTheHandlerBeforeAnyOtherStep) {
    const QString invalido = QString::fromUtf8(GetParam());
    versao(invalido);
    db().exec(QStringLiteral(
        "INSERT INTO ESTQPROD (PRODUTO, CONTROLE, BAR_CONTROLE) VALUES ('000001', 1, 99)"));
    setting(QStringLiteral("DateFormat"), QStringLiteral("yyyy-MM-dd"));
    gravaIniId(QStringLiteral("12345678"));

    std::exception_ptr erro;
    try {
        roda();
    } catch (const std::exception&) {
        erro = std::current_exception();
    }
    ASSERT_TRUE(erro);
    qvtest::dialogs().answerMessage(mrOk);
    qv::start::HandleException(nullptr, erro);

    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    const QString msg = qvtest::dialogs().messagesShown().front();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Foi encontrado o erro "))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1Char('\'') + invalido.toUpper() + QLatin1Char('\'')))
        << msg.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ESTQPROD")).toInt(), 1);
    EXPECT_EQ(Componentes().DataFormato, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(iniId(), QStringLiteral("12345678"));
    EXPECT_EQ(numVers(), invalido);
    EXPECT_FALSE(DM().MQryTBRecep.active());
    EXPECT_EQ(terminou, 0);
}

INSTANTIATE_TEST_SUITE_P(Valores, NumVersInvalido, ::testing::Values("2.3.a.4", "", "2..3", "v2.3"),
                         [](const auto& info) { return "Caso" + std::to_string(info.index); });

// ---------------------------------------------------------------- helpers and wiring

TEST(ComparaVersao, ComparesNumberByNumber) {
    struct {
        const char *a, *b;
        int r;
    } casos[] = {
        {"2.3.3.10", "2.3.3.9", 1},    {"2.3.3.9", "2.3.3.10", -1},
        {"2.3.3.4", "2.3.3.4", 0},     {"0", "0.0.0.1", -1},
        {"2.3", "2.3.0.0", 0},         {"02.3.3.4", "2.3.3.4", 0},
        {"10.0.0.0", "9.99.99.99", 1}, {"99999999999999999999.1", "99999999999999999998.9", 1}};
    for (const auto& c : casos)
        EXPECT_EQ(
            CompInicialConfig::ComparaVersao(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
            c.r)
            << c.a << " x " << c.b;
}

// An import its desk left unfinished (its run in the file, claimed by no process, as a killed
// desk leaves it): the start removes its guests, with their client twins, through the register's
// rules and tells it once; a guest of its own stays, and the board is built afterwards.
TEST_F(StartConfig, AnImportLeftUnfinishedIsUndoneAtTheStart) {
    TDM& dm = DM();
    dm.TBHosp.open();
    auto novo = [&dm](const QString& nome) {
        dm.TBHosp.append();
        dm.TBHosp.field(QStringLiteral("HOS_HOSPEDE")).setAsString(nome);
        dm.TBHosp.post();
    };
    novo(QStringLiteral("Hóspede da Casa"));
    {
        qv::gridexport::runs::Run run(db(), QStringLiteral("HOSPEDE"));
        qv::db::Transaction t(db());
        for (int linha = 1; linha <= 2; ++linha) {
            novo(QStringLiteral("Importado %1").arg(linha));
            run.mark(dm.TBHosp, linha);
        }
        t.commit();
    }  // the run's claim ends with it, its rows left
    dm.TBHosp.close();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 3);
    qvtest::dialogs().answerMessage(mrOk);

    roda();

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(HOS_HOSPEDE) FROM HOSPEDE")),
              QStringLiteral("Hóspede da Casa"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(NOME) FROM ACADCLIE")),
              QStringLiteral("Hóspede da Casa"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QV_IMPORTACAO")).toInt(), 0);
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral(
                  "Uma importação interrompida foi desfeita: 2 registro(s) removido(s).")});
    EXPECT_EQ(terminou, 0);
    EXPECT_TRUE(DM().MQryTBRecep.active()) << "the room board was built";
}

TEST_F(StartConfig, TheFirstShowOfTheMainWindowRunsItWithTheRunningVersion) {
    Componentes().VersaoProgramaHook = nullptr;
    setting(QStringLiteral("DateFormat"), QStringLiteral("yyyy-MM-dd"));
    ASSERT_EQ(numVers(), QStringLiteral("0")) << "a fresh database";

    s->MenuPrincipal->show();
    QApplication::processEvents();

    EXPECT_EQ(Componentes().DataFormato, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(numVers(), Componentes().GetVersion());
    // The help pages are written into the data folder (the store carries no older help files)
    // and the counter says so.
    for (const char* ajuda : {"Quarvel.hlp", "Quarvel.cnt"})
        EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(QLatin1String(ajuda)))) << ajuda;
    for (const char* pagina : {"help/pt/index.html", "help/en/index.html"})
        EXPECT_TRUE(QFileInfo::exists(qvtest::tempPath(QLatin1String(pagina)))) << pagina;
    EXPECT_EQ(Componentes().ConfigText(QStringLiteral("NewHelp")), QStringLiteral("21"));
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
    EXPECT_EQ(terminou, 0);
}

// The program's own version is past every one-time step: a database the program made gets the
// stock clean-up at its first start only, and a later start on it deletes nothing.
TEST_F(StartConfig, TheStockCleanUpRunsAtTheFirstStartOnlyAndTheSecondDeletesNothing) {
    const QString rodando = Componentes().GetVersion();
    ASSERT_LE(rodando.size(), 7) << "VERSAO.NumVers holds seven characters";
    ASSERT_EQ(numVers(), QStringLiteral("0")) << "a database the program made";
    // A stock row tied to a consumption line that does not exist.
    const auto orfa = [](int controle) {
        db().exec(
            QStringLiteral(
                "INSERT INTO ESTQPROD (PRODUTO, CONTROLE, BAR_CONTROLE) VALUES ('000001', ?, ?)"),
            {controle, 900 + controle});
    };
    const auto estoque = [] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ESTQPROD")).toInt();
    };
    const auto mostra = [this] {
        Componentes().VersaoProgramaHook = nullptr;
        s->MenuPrincipal->show();
        QApplication::processEvents();
    };

    orfa(1);
    mostra();
    EXPECT_EQ(estoque(), 0) << "the first start cleans up";
    EXPECT_EQ(numVers(), rodando);

    orfa(2);
    s.reset();
    s = std::make_unique<qv::start::TStart>();
    ASSERT_EQ(qv::start::RunStart(*s), qv::start::StartResult::MainWindow);
    Componentes().TerminaAplicacaoHook = [this] { ++terminou; };
    mostra();
    EXPECT_EQ(estoque(), 1) << "the second start deletes nothing";
    EXPECT_EQ(numVers(), rodando);
    EXPECT_EQ(terminou, 0);
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
}

}  // namespace
