#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>

#include "MainWindowFixture.h"
#include "shell/About.h"

using mwtest::MainWindowTest;

namespace {

void clica(QWidget* w) {
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &solta);
}

}  // namespace

class About : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        anterior = qv::shell::SetAbreLinkHook([this](const QUrl& url) {
            abertos << url.toString();
            return true;
        });
    }
    void TearDown() override {
        qv::shell::SetAbreLinkHook(anterior);
        MainWindowTest::TearDown();
    }
    QStringList abertos;
    std::function<bool(const QUrl&)> anterior;
};

TEST_F(About, TheMenuCommandShowsTheTitleTheVersionAndTheDescription) {
    mostra();
    int vezes = 0;
    qvtest::dialogs().onExec(QStringLiteral("TAboutForm"), [&](QDialog& d) {
        ++vezes;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sobre o Programa"));
        EXPECT_EQ(d.size(), QSize(475, 290));
        EXPECT_EQ(d.findChild<QPlainTextEdit*>(QStringLiteral("MemoTitulo"))->toPlainText(),
                  QStringLiteral("Quarvel"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LabelVersao"))->text(),
                  QString::fromUtf8("Versão:"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Versao"))->text(),
                  Componentes().GetVersion());
        EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("Versao"))->font().bold());
        EXPECT_EQ(
            d.findChild<QPlainTextEdit*>(QStringLiteral("MemoDescricao"))->toPlainText(),
            QString::fromUtf8("Sistema para o controle de hotéis, pensões, motéis e pousadas."));
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("PainelTitulo"))->isEnabled())
            << "the texts take no focus";
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LabelEmail"))->text(),
                  QStringLiteral("E-mail:"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Email"))->text(), qv::shell::EmailSuporte());
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Website"))->text(),
                  qv::shell::SiteFabricante());
        EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("ImagemIcone"))->pixmap().isNull());
        auto* selo = d.findChild<QLabel*>(QStringLiteral("ImagemSelo"));
        EXPECT_FALSE(selo->pixmap().isNull());
        const int s = static_cast<qv::shell::TAboutForm&>(d).Selo();
        EXPECT_TRUE(s == 21 || s == 23);

        clica(d.findChild<QLabel*>(QStringLiteral("Email")));
        clica(d.findChild<QLabel*>(QStringLiteral("Website")));
        clica(selo);
        return int(QDialog::Accepted);
    });
    item("Sobre")->trigger();
    EXPECT_EQ(vezes, 1);
    ASSERT_EQ(abertos.size(), 3);
    EXPECT_EQ(abertos[0], QStringLiteral("mailto:") + qv::shell::EmailSuporte());
    EXPECT_EQ(abertos[1], QUrl(qv::shell::SiteFabricante()).toString());
    EXPECT_TRUE(abertos[2].startsWith(qv::shell::SiteFabricante()));
}

TEST_F(About, WithoutAddressesTheLinkLinesAreEmptyAndDoNothing) {
    qvtest::dialogs().onExec(QStringLiteral("TAboutForm"), [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LabelEmail"))->text(), QString());
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Email"))->text(), QString());
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LabelWebsite"))->text(), QString());
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Website"))->text(), QString());
        clica(d.findChild<QLabel*>(QStringLiteral("Email")));
        clica(d.findChild<QLabel*>(QStringLiteral("Website")));
        return int(QDialog::Accepted);
    });
    qv::shell::WinSobre({QStringLiteral("Quarvel - Quarvel"),
                         QStringLiteral("1.2.3.4"),
                         {},
                         {},
                         QStringLiteral("Autor"),
                         QStringLiteral("Texto")});
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(About, TheHelpButtonOpensTheHelpPage) {
    mostra();
    static_cast<QAbstractButton*>(controle("CaptBut2"))->click();
    EXPECT_EQ(abertos, QStringList{QUrl(qv::shell::PaginaAjuda()).toString()});
}
