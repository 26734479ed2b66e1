#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Launcher.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "utilities/WebServices.h"

using qvtest::HttpStandIn;

namespace {

const QByteArray kPaulista = "OK\nAvenida Paulista - lado par\nBela Vista\nS\xC3\xA3o Paulo\nSP\n";

class Web : public ::testing::Test {
protected:
    void SetUp() override {
        comp.LangPadrao = comp.Langpt;
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("CAArquivo"),
                          qvtest::writeCaFile(id, qvtest::dataDir()));
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("EnderecoCEP"),
                          server.base() + QStringLiteral("/webcep/cep.php"));
        addr.setFieldDefs({{QStringLiteral("RUA"), qv::db::DataType::String, 40},
                           {QStringLiteral("BAIRRO"), qv::db::DataType::String, 30},
                           {QStringLiteral("CIDADE"), qv::db::DataType::String, 30},
                           {QStringLiteral("UF"), qv::db::DataType::String, 2}});
        addr.open();
        addr.append();
        addr.post();
    }
    qv::db::Field* f(const char* name) { return &addr.field(QLatin1String(name)); }
    bool lookup(const QString& cep, bool overwrite) {
        return qv::utilities::PegaCEP(&button, cep, f("RUA"), f("BAIRRO"), f("CIDADE"), f("UF"),
                                      overwrite);
    }
    QStringList values() {
        return {f("RUA")->asString(), f("BAIRRO")->asString(), f("CIDADE")->asString(),
                f("UF")->asString()};
    }

    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    HttpStandIn server{true, id};
    TComponentes comp;
    qv::db::MemTable addr{QStringLiteral("Endereco")};
    QPushButton button;
};

}  // namespace

TEST_F(Web, APostalCodeFillsTheAddress) {
    server.routes[QStringLiteral("/webcep/cep.php")] = {200, kPaulista, {}, -1};
    EXPECT_TRUE(lookup(QStringLiteral("01.310-100"), true));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].query, QStringLiteral("cep=01310100"));
    EXPECT_EQ(values(),
              (QStringList{QStringLiteral("Avenida Paulista"), QStringLiteral("Bela Vista"),
                           QStringLiteral("São Paulo"), QStringLiteral("SP")}));
    EXPECT_TRUE(button.isEnabled());
}

// What each reply or situation changes, and how many requests it makes.
TEST_F(Web, RepliesAndSituationsThatChangeNothing) {
    struct Case {
        const char* name;
        QByteArray reply;
        QString cep;
        int lang;
        bool filled, overwrite;
        std::size_t requests;
    };
    const Case cases[] = {
        {"empty first line", "\nRua\nB\nC\nSP\n", QStringLiteral("01310100"), 28, false, true, 2},
        {"four lines", "OK\nRua\nB\nC\n", QStringLiteral("01310100"), 28, false, true, 1},
        {"six lines", "OK\nRua\nB\nC\nSP\nX\n", QStringLiteral("01310100"), 28, false, true, 1},
        {"English", kPaulista, QStringLiteral("01310100"), 18, false, true, 0},
        {"filled, no overwrite", kPaulista, QStringLiteral("01310100"), 28, true, false, 0},
        {"seven digits", kPaulista, QStringLiteral("0131010"), 28, false, true, 0},
        {"letters", kPaulista, QStringLiteral("01310a00"), 28, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        server.routes[QStringLiteral("/webcep/cep.php")] = {200, c.reply, {}, -1};
        comp.LangPadrao = c.lang;
        addr.edit();
        for (const char* n : {"RUA", "BAIRRO", "CIDADE", "UF"})
            f(n)->setAsString(c.filled ? QStringLiteral("x") : QString());
        addr.post();
        const QStringList before = values();
        EXPECT_FALSE(lookup(c.cep, c.overwrite));
        EXPECT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(values(), before);
        EXPECT_TRUE(button.isEnabled());
    }
}

TEST_F(Web, WithoutTheServiceNothingIsSent) {
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("EnderecoCEP"), QString());
    server.routes[QStringLiteral("/webcep/cep.php")] = {200, kPaulista, {}, -1};
    EXPECT_FALSE(lookup(QStringLiteral("01310100"), true));
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Web, ALinkIsShownThenOpenedOnlyWhenItIsAWebAddress) {
    qv::sys::ScopedRecordingLauncher launcher;
    server.routes[QStringLiteral("/api-create.php")] = {200, "https://curto.test/abc", {}, -1};
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("EnderecoEncurtador"),
                      server.base() + QStringLiteral("/api-create.php"));
    QString shown;
    qvtest::dialogs().onExec(QStringLiteral("DialogoLink"), [&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
        return int(QDialog::Accepted);
    });
    qv::utilities::AbreLink(QStringLiteral("https://site.test/a b?x=1&y=2"), true);
    EXPECT_EQ(shown, QStringLiteral("https://curto.test/abc"));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].query,
              QStringLiteral("url=https%3A%2F%2Fsite.test%2Fa%20b%3Fx%3D1%26y%3D2"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].target, QStringLiteral("https://curto.test/abc"));

    // The shortener failing: the address given; a cancelled dialog opens nothing.
    server.routes.remove(QStringLiteral("/api-create.php"));
    qvtest::dialogs().onExec(QStringLiteral("DialogoLink"), [&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
        return int(QDialog::Rejected);
    });
    qv::utilities::AbreLink(QStringLiteral("https://site.test/b"), true);
    EXPECT_EQ(shown, QStringLiteral("https://site.test/b"));
    EXPECT_EQ(launcher.calls.size(), 1u);
    // Not a web address: no dialog, nothing opened.
    shown.clear();
    qv::utilities::AbreLink(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(launcher.calls.size(), 1u);
}
