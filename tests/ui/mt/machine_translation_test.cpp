// Machine translation of dictionary cells against a translation service started here on
// 127.0.0.1: what is sent, how the answer becomes a cell, and how failures stop or retry a run.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrlQuery>

#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "ui/MachineTranslation.h"

using namespace qv::ui;
using namespace qv::ui::mt;
using qvtest::HttpStandIn;

namespace {

// Reads one field of the form-encoded request body, fully decoded.
QString sentText(const HttpStandIn::Request& r, const char* field) {
    return QUrlQuery(QString::fromUtf8(r.body))
        .queryItemValue(QString::fromLatin1(field), QUrl::FullyDecoded);
}

// Builds the service's JSON answer. Only double quotes are escaped, so answer texts must hold no
// backslashes or control characters.
QByteArray answer(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "{\"translatedText\": \"" + escaped.toUtf8() + "\"}";
}

class Service : public ::testing::Test {
protected:
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    QString caFile = qvtest::writeCaFile(id, qvtest::dataDir());
    HttpStandIn server{true, id};
    qv::net::TransferLimits limits() const {
        qv::net::TransferLimits l;
        l.caFile = caFile;
        l.connectTimeoutMs = 5000;
        // A one-second stall limit keeps the unanswered-request case short.
        l.stallSeconds = 1;
        return l;
    }
    HttpTranslation backend{QUrl(server.base() + QStringLiteral("/translate")), limits()};
    void answers(const QString& text) {
        // Every request to /translate gets status 200 with the JSON answer. The last field, -1
        // here, is 0 in the case where the service does not answer in time.
        server.routes[QStringLiteral("/translate")] = {200, answer(text), {}, -1};
    }
};

// Adds a row with text in one language only and returns its index.
int rowWith(LangTable& t, int lang, const QString& text) {
    LangRow r;
    r.text[std::size_t(lang)] = text;
    return t.appendRow(r);
}

}  // namespace

TEST_F(Service, CellsFromTheAnswersWithAcceleratorsBlanksCapitalsAndPlaceholders) {
    struct Case {
        const char* source;  // Portuguese
        const char* sent;    // what the service receives; null: nothing is sent
        const char* answer;
        const char* cell;
    };
    // Accelerators are removed before sending and put back into the answer ("&Sim" becomes
    // "Ye&s"). Outer blanks are restored, all-caps text is sent lowercased and answered in caps,
    // %d travels as "# #", and "Col" is sent expanded. Entities and double-encoded UTF-8 in the
    // answer are repaired. Texts with no letters are not sent at all.
    const Case cases[] = {
        {"&Cancelar", "Cancelar", "Cancel", "&Cancel"},
        {"&Sim", "Sim", "Yes", "Ye&s"},
        {" Total ", " Total ", "Total", " Total "},
        {"VALOR TOTAL", "valor total", "total value", "TOTAL VALUE"},
        {"Desconto de %d dias", "Desconto de # # dias", "Discount of # # days",
         "Discount of %d days"},
        {"Ajuste da Col", "Ajuste da Coluna", "Column adjustment", "Column adjustment"},
        {"Fachada", "Fachada", "Fa&#231;ade &amp; more", "Façade & more"},
        {"Calça", "Calça", "CalÃ§a", "Calça"},
        {"100 %", nullptr, "x", "100 %"},
        {"+", nullptr, "x", "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        answers(QString::fromUtf8(c.answer));
        const std::size_t before = server.requests.size();
        EXPECT_EQ(TraduzCelula(backend, QString::fromUtf8(c.source), QStringLiteral("pt"),
                               QStringLiteral("en")),
                  QString::fromUtf8(c.cell));
        if (!c.sent) {
            EXPECT_EQ(server.requests.size(), before);
            continue;
        }
        ASSERT_EQ(server.requests.size(), before + 1);
        const auto& r = server.requests.back();
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(sentText(r, "q"), QString::fromUtf8(c.sent));
        EXPECT_EQ(sentText(r, "source"), QStringLiteral("pt"));
        EXPECT_EQ(sentText(r, "target"), QStringLiteral("en"));
        EXPECT_EQ(sentText(r, "format"), QStringLiteral("text"));
    }
}

TEST_F(Service, ARowFillsOnlyEmptyTargetsNeverPortugueseAndIsMarked) {
    LangTable t;
    const int row = rowWith(t, kLangEn, QStringLiteral("Yes"));
    const int es = langIndex("es"), fr = langIndex("fr");
    t.setText(row, fr, QStringLiteral("Oui"));
    answers(QStringLiteral("Sí"));
    TranslationRun run;
    run.backend = &backend;
    run.source = kLangEn;
    // Portuguese is among the targets but must stay empty. French already holds text and must be
    // kept, so only Spanish is requested.
    run.targets = {kLangPt, es, fr};
    // Throws on any question, since nothing in this run should ask the user.
    run.ask = [](const QString&) -> bool { throw std::logic_error("asked"); };

    EXPECT_TRUE(TraduzLinha(run, t, row));

    EXPECT_TRUE(t.row(row).text[kLangPt].isEmpty());
    EXPECT_EQ(t.row(row).text[std::size_t(es)], QStringLiteral("Sí"));
    EXPECT_EQ(t.row(row).text[std::size_t(fr)], QStringLiteral("Oui"));
    EXPECT_TRUE(t.row(row).Traduzido);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(sentText(server.requests.front(), "target"), QStringLiteral("es"));
}

TEST_F(Service, FailuresRetryUnaskedOrAskAndStopTheRun) {
    const int es = langIndex("es");
    QStringList asked;
    TranslationRun run;
    run.backend = &backend;
    run.targets = {es};
    // Records each question and answers No.
    run.ask = [&](const QString& q) {
        asked << q;
        return false;
    };

    // A reset connection is tried again without a question.
    {
        LangTable t;
        const int row = rowWith(t, kLangPt, QStringLiteral("Sim"));
        answers(QStringLiteral("Sí"));
        // Resets the first connection. The run must retry on its own, ask nothing and still fill
        // the cell.
        server.resetFirst = 1;
        EXPECT_TRUE(TraduzLinha(run, t, row));
        EXPECT_EQ(t.row(row).text[std::size_t(es)], QStringLiteral("Sí"));
        EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(" | ")).toStdString();
    }
    // A service that does not answer in time: No ends the whole table run.
    {
        LangTable t;
        rowWith(t, kLangPt, QStringLiteral("Sim"));
        rowWith(t, kLangPt, QStringLiteral("Não"));
        // The last field 0 stands for a service that does not answer in time. After the one
        // question and the No, the second row is never requested and neither row is filled or
        // marked.
        server.routes[QStringLiteral("/translate")] = {200, answer(QStringLiteral("Sí")), {}, 0};
        const std::size_t before = server.requests.size();
        TraduzTudo(run, t);
        EXPECT_EQ(asked, QStringList{QStringLiteral(
                             "Houve uma falha na conexão, você deseja tentar continuar a "
                             "tradução?")});
        EXPECT_EQ(server.requests.size(), before + 1);
        EXPECT_TRUE(t.row(0).text[std::size_t(es)].isEmpty());
        EXPECT_TRUE(t.row(1).text[std::size_t(es)].isEmpty());
        EXPECT_FALSE(t.row(0).Traduzido);
    }
    // A service that refuses the connection: the question, and No leaves the cell.
    {
        asked.clear();
        // Binds a free local port and closes it, so connecting to that port is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        HttpTranslation refused(QUrl(QStringLiteral("https://127.0.0.1:%1/translate").arg(port)),
                                limits());
        run.backend = &refused;
        LangTable t;
        const int row = rowWith(t, kLangPt, QStringLiteral("Sim"));
        // The refusal asks once, and the No makes TraduzLinha return false with the cell left
        // empty.
        EXPECT_FALSE(TraduzLinha(run, t, row));
        EXPECT_EQ(asked, QStringList{QStringLiteral(
                             "A conexão não está acessível, você deseja tentar continuar a "
                             "tradução?")});
        EXPECT_TRUE(t.row(row).text[std::size_t(es)].isEmpty());
    }
}

TEST(NoService, WithoutAnEndpointNothingIsSentOrChanged) {
    NoTranslation none;
    HttpTranslation unset{QUrl()};
    // Both a backend with no service and an HTTP backend with an empty URL must send nothing.
    // TraduzLinha still returns true, but no cell is filled and the row is not marked.
    for (TranslationBackend* b :
         {static_cast<TranslationBackend*>(&none), static_cast<TranslationBackend*>(&unset)}) {
        LangTable t;
        const int row = rowWith(t, kLangPt, QStringLiteral("Sim"));
        TranslationRun run;
        run.backend = b;
        run.targets = {langIndex("es"), kLangEn};
        TraduzTudo(run, t);
        EXPECT_TRUE(TraduzLinha(run, t, row));
        EXPECT_TRUE(t.row(row).text[kLangEn].isEmpty());
        EXPECT_FALSE(t.row(row).Traduzido);
    }
}
