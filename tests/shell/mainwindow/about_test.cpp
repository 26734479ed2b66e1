/*
 * Tests the about dialog and the help and desktop-shortcut commands next to it. The fixture writes
 * the site and support e-mail settings, builds the window, and answers every link-confirmation
 * dialog with Accepted. It also swaps the desktop launcher for a recorder, so nothing is really
 * opened. Each test installs a handler for a dialog by object name and drives it through a menu
 * item, a button or a direct call. It then checks the recorded launches in the order they
 * happened.
 */
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>

#include "MainWindowFixture.h"
#include "platform/system/Launcher.h"
#include "shell/About.h"
#include "utilities/Help.h"

using mwtest::MainWindowTest;

namespace {

// Sends only a left-button release at local point (2,2), with no press before it. The first test
// shows this alone makes the e-mail, site and seal labels open their addresses.
void clica(QWidget* w) {
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &solta);
}

}  // namespace

class About : public MainWindowTest {
protected:
    void SetUp() override {
        // Both settings are written before the base SetUp runs, so they are already in place when
        // it builds the window.
        mwtest::setting(QStringLiteral("EnderecoSite"), QStringLiteral("https://quarvel.test"));
        mwtest::setting(QStringLiteral("EmailSuporte"), QStringLiteral("suporte@quarvel.test"));
        MainWindowTest::SetUp();
        // Every address is shown in "Link de Acesso" before it is opened.
        qvtest::dialogs().onExec(QStringLiteral("DialogoLink"),
                                 [](QDialog&) { return int(QDialog::Accepted); });
    }
    // The addresses handed to the desktop.
    QStringList abertos() const {
        // Keeps only launches of kind "url", in launch order. File launches such as the help index
        // are left out, so indexes into this list count URL opens only.
        QStringList out;
        for (const auto& c : launcher.calls)
            if (c.kind == QLatin1String("url")) out << c.target;
        return out;
    }
    // Lives as long as the fixture, so each test starts with an empty call list; the help test
    // reads its calls directly to see file launches too.
    qv::sys::ScopedRecordingLauncher launcher;
};

TEST_F(About, TheMenuCommandShowsTheTitleTheVersionAndTheDescription) {
    mostra();
    // Counts how often the dialog is executed; the handler runs while the dialog is modal, so
    // every check on it happens inside.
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
        // Only the two values accepted here are allowed for the seal shown.
        const int s = static_cast<qv::shell::TAboutForm&>(d).Selo();
        EXPECT_TRUE(s == 21 || s == 23);

        // The clicks come in this order so the three URL opens below line up: the mailto address
        // first, the site second, and an address starting with the site third.
        clica(d.findChild<QLabel*>(QStringLiteral("Email")));
        clica(d.findChild<QLabel*>(QStringLiteral("Website")));
        clica(selo);
        return int(QDialog::Accepted);
    });
    item("Sobre")->trigger();
    EXPECT_EQ(vezes, 1);
    ASSERT_EQ(abertos().size(), 3);
    EXPECT_EQ(abertos()[0], QStringLiteral("mailto:") + qv::shell::EmailSuporte());
    // Compared through QUrl::toString, so the launched text must match the parsed form of the
    // configured site, not just its raw text.
    EXPECT_EQ(abertos()[1], QUrl(qv::shell::SiteFabricante()).toString());
    EXPECT_TRUE(abertos()[2].startsWith(qv::shell::SiteFabricante()));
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
    // Called directly with the third and fourth fields left empty. The e-mail and site lines and
    // their captions come out blank, and clicking them launches nothing.
    qv::shell::WinSobre({QStringLiteral("Quarvel - Quarvel"),
                         QStringLiteral("1.2.3.4"),
                         {},
                         {},
                         QStringLiteral("Autor"),
                         QStringLiteral("Texto")});
    EXPECT_TRUE(abertos().isEmpty());
}

// In Portuguese the local index; in another language the web help through "Link de Acesso",
// or the local English index while no web help is set.
TEST_F(About, TheHelpButtonOpensTheHelp) {
    mostra();
    // With the default language, the help button launches a "file" of the Portuguese index, and
    // that file must exist on disk.
    static_cast<QAbstractButton*>(controle("CaptBut2"))->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, QStringLiteral("file"));
    EXPECT_EQ(launcher.calls[0].target,
              qv::utilities::pastaAjuda() + QStringLiteral("/pt/index.html"));
    EXPECT_TRUE(QFileInfo::exists(launcher.calls[0].target));
    EXPECT_TRUE(qvtest::notPrivate(qv::utilities::pastaAjuda()).isEmpty());

    // With the default language changed, the same command falls back to the English index while no
    // web help address is set.
    Componentes().LangPadrao = 18;
    qv::utilities::ConteudoAjudaExecute();
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(launcher.calls[1].target,
              qv::utilities::pastaAjuda() + QStringLiteral("/en/index.html"));

    // Once EnderecoAjuda is set, the help goes to the web. It is first shown in the link dialog's
    // memo, and the launched address equals that text: the configured address with a fixed path
    // appended.
    Componentes().WriteSetting(QStringLiteral("Config"), QStringLiteral("EnderecoAjuda"),
                               QStringLiteral("https://ajuda.quarvel.test"));
    QString mostrado;
    // Replaces the fixture's DialogoLink handler so the shown text can be captured; it still
    // answers Accepted, which lets the launch go ahead.
    qvtest::dialogs().onExec(QStringLiteral("DialogoLink"), [&](QDialog& d) {
        mostrado = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
        return int(QDialog::Accepted);
    });
    qv::utilities::ConteudoAjudaExecute();
    EXPECT_EQ(mostrado, QStringLiteral("https://ajuda.quarvel.test/Langs/Quarvel/"));
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[2].target, mostrado);
}

TEST_F(About, TheShortcutMadeTwiceIsOneExecutableFile) {
    const QString desktop = qvtest::tempPath(QStringLiteral("Desktop"));
    // The second call must also succeed and leave the same single file, not a second copy. The
    // file must be executable by its owner and not writable by others.
    ASSERT_TRUE(qv::utilities::CriarAtalhoDeskTop(desktop));
    ASSERT_TRUE(qv::utilities::CriarAtalhoDeskTop(desktop));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList{QStringLiteral("quarvel.desktop")});
    const QFileInfo f(desktop + QStringLiteral("/quarvel.desktop"));
    EXPECT_TRUE(f.permissions() & QFileDevice::ExeOwner);
    EXPECT_FALSE(f.permissions() & QFileDevice::WriteOther);
    EXPECT_EQ(Componentes().ConfigText(QStringLiteral("CriaIcon")), QString::fromUtf8("Não"));
}
