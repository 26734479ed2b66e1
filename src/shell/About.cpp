/*
 * Builds and shows the program's About dialog, and supplies the title, author, site, support
 * address and help-page strings it uses. The TAboutForm constructor places every widget at fixed
 * coordinates and randomly picks one of two stored badge pictures. showEvent draws the application
 * icon. Clicks on the e-mail label, the website label and the badge reach eventFilter, which opens
 * a mail link, the site, or the page for the badge shown. WinSobre creates the dialog under the
 * main menu window and runs it through the dialog host's exec. MenuAjudaSobre fills the arguments
 * from the program's components.
 */
#include "shell/About.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>

#include "platform/dialogs/DialogHost.h"
#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "ui/Translate.h"
#include "utilities/Help.h"
#include "utilities/WebServices.h"

using qv::ui::lang;

namespace qv::shell {
namespace {

// The page of each badge (stored pictures 21 and 23).
QString paginaDoSelo(int selo) {
    // Badge 23 leads to the reviews page, and any other value, 21 included, leads to the download
    // page.
    return selo == 23 ? SiteFabricante() + QStringLiteral("/avaliacoes")
                      : SiteFabricante() + QStringLiteral("/download");
}

QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto, const QRect& lugar) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    l->setGeometry(lugar);
    // If the text needs more width than the given rectangle, the label is widened to its size hint
    // and keeps its height. It is never shrunk.
    if (l->sizeHint().width() > lugar.width()) l->resize(l->sizeHint().width(), lugar.height());
    return l;
}

// A disabled borderless panel with a read-only memo filling it, so that its text cannot be focused.
QPlainTextEdit* painelMemo(QWidget* pai, const char* nomePainel, const char* nomeMemo,
                           const QString& texto, const QRect& lugar) {
    auto* painel = new QFrame(pai);
    painel->setObjectName(QLatin1String(nomePainel));
    painel->setFrameShape(QFrame::NoFrame);
    painel->setGeometry(lugar);
    // Disabling the panel disables the memo inside it, so the memo cannot take focus or selection.
    // The palette below keeps it from looking disabled.
    painel->setEnabled(false);
    auto* memo = new QPlainTextEdit(texto, painel);
    memo->setObjectName(QLatin1String(nomeMemo));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setGeometry(0, 0, lugar.width(), lugar.height());
    memo->setBackgroundRole(QPalette::Button);
    QPalette p = memo->palette();
    // The base takes the button colour, so the memo blends into the dialog. The disabled text
    // keeps the active text colour instead of turning grey.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    memo->setPalette(p);
    // With both scroll bars off, text longer than the area is clipped.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// This only sets the look of a link: pointing cursor, tooltip and blue text. The click itself is
// handled in eventFilter.
void link(QLabel* l, const QString& dica) {
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(dica);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
}

}  // namespace

QString SiteFabricante() {
    return qv::utilities::SiteFabricante();
}
QString EmailSuporte() {
    return qv::utilities::EmailSuporte();
}
QString AutorPrograma() {
    return QStringLiteral("Equipe Quarvel");
}
QString TituloPrograma() {
    const QString nome = QGuiApplication::applicationDisplayName();
    // An empty or plain "Quarvel" display name gives just "Quarvel". Any other name is translated
    // and appended, as in "Quarvel - " + lang(name).
    if (nome.isEmpty() || nome == QLatin1String("Quarvel")) return QStringLiteral("Quarvel");
    return QStringLiteral("Quarvel - ") + lang(nome);
}
QString PaginaAjuda() {
    return qv::utilities::PaginaAjuda();
}

// ---------------------------------------------------------------- the window

TAboutForm::TAboutForm(const TSobreArgs& args, QWidget* parent) : QDialog(parent), m_args(args) {
    setObjectName(QStringLiteral("TAboutForm"));
    QFont fonte = font();
    fonte.setPointSize(10);
    setFont(fonte);
    // The size is fixed and every child is placed at absolute coordinates, so moving one widget
    // means checking its neighbours.
    setFixedSize(475, 290);
    setWindowTitle(lang(QStringLiteral("Sobre o Programa")));

    m_icone = new QLabel(this);
    m_icone->setObjectName(QStringLiteral("ImagemIcone"));
    m_icone->setGeometry(5, 5, 65, 65);
    m_icone->setAlignment(Qt::AlignCenter);
    m_icone->setScaledContents(true);
    m_icone->setAttribute(Qt::WA_TranslucentBackground);

    QPlainTextEdit* titulo =
        painelMemo(this, "PainelTitulo", "MemoTitulo", args.titulo, QRect(77, 0, 390, 56));
    QFont grande = titulo->font();
    grande.setPixelSize(24);
    titulo->setFont(grande);

    rotulo(this, "LabelVersao", lang(QStringLiteral("Versão:")), QRect(78, 55, 36, 13));
    QLabel* versao = rotulo(this, "Versao", args.versao, QRect(138, 55, 41, 13));
    QFont negrito = versao->font();
    negrito.setBold(true);
    versao->setFont(negrito);
    // adjustSize runs after the bold font is set, so the label's width fits the bolder text.
    versao->adjustSize();

    painelMemo(this, "PainelDescricao", "MemoDescricao", args.descricao, QRect(176, 85, 289, 79));

    // The badge: one of two stored pictures, chosen at random.
    m_selo = QRandomGenerator::global()->bounded(2) == 0 ? 21 : 23;
    m_imagemSelo = new QLabel(this);
    m_imagemSelo->setObjectName(QStringLiteral("ImagemSelo"));
    m_imagemSelo->setGeometry(0, 102, 170, 116);
    m_imagemSelo->setCursor(Qt::PointingHandCursor);
    m_imagemSelo->setToolTip(lang(QStringLiteral("Clique aqui para acessar o site")));
    m_imagemSelo->setAttribute(Qt::WA_TranslucentBackground);
    {
        QBuffer dados;
        // The stored bytes for the chosen badge are read through a read-only buffer and assigned
        // as a GIF. adjustSize then sizes the label to the picture.
        dados.setData(Componentes().EstoqArqExtra.Bytes(m_selo));
        dados.open(QIODevice::ReadOnly);
        Componentes().ImageAssign(m_imagemSelo, dados, QStringLiteral(".GIF"));
        m_imagemSelo->adjustSize();
    }
    m_imagemSelo->installEventFilter(this);

    rotulo(this, "LabelAutor", lang(QStringLiteral("Autor: ")), QRect(176, 163, 28, 13));
    rotulo(this, "Autor", args.autor, QRect(242, 163, 71, 13));
    // An empty e-mail also blanks its caption, so no caption appears without a value, and
    // eventFilter ignores clicks on it. The website caption behaves the same way.
    rotulo(this, "LabelEmail", args.email.isEmpty() ? QString() : lang(QStringLiteral("E-mail:")),
           QRect(176, 179, 31, 13));
    m_email = rotulo(this, "Email", args.email, QRect(242, 179, 76, 13));
    link(m_email, lang(QStringLiteral("Clique aqui para enviar e-mail")));
    m_email->installEventFilter(this);
    rotulo(this, "LabelWebsite", args.web.isEmpty() ? QString() : lang(QStringLiteral("Website:")),
           QRect(176, 195, 42, 13));
    m_web = rotulo(this, "Website", args.web, QRect(242, 195, 79, 13));
    QFont webFonte = m_web->font();
    webFonte.setBold(true);
    m_web->setFont(webFonte);
    m_web->adjustSize();
    link(m_web, lang(QStringLiteral("Clique aqui para acessar o site")));
    m_web->installEventFilter(this);

    auto* linha = new QFrame(this);
    linha->setObjectName(QStringLiteral("Bevel"));
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    linha->setGeometry(176, 216, 289, 2);

    auto* ok = new QPushButton(lang(QStringLiteral("&OK")), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setGeometry(390, 224, 75, 30);
    ok->setToolTip(lang(QStringLiteral("Fecha a janela")));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The tab order runs from OK to the title memo. OK is the default, focused button, so Enter
    // closes the dialog.
    setTabOrder(ok, titulo);
    ok->setFocus();
}

void TAboutForm::showEvent(QShowEvent* event) {
    // The application icon drawn at the picture's size.
    const QIcon icone = QGuiApplication::windowIcon();
    // The icon is rendered at the label's 65 by 65 size. If the application has no window icon,
    // the label stays empty.
    if (!icone.isNull()) m_icone->setPixmap(icone.pixmap(m_icone->size()));
    QDialog::showEvent(event);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    // The handlers act on button release. The event is always passed on to QDialog::eventFilter
    // afterwards instead of being consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_email && !m_args.email.isEmpty())
            EmailClick();
        else if (watched == m_web && !m_args.web.isEmpty())
            WebClick();
        else if (watched == m_imagemSelo)
            SeloClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::EmailClick() {
    // The support address as the only recipient of a new message in the mail program.
    qv::utilities::AbreLink(QStringLiteral("mailto:") + EmailSuporte());
}

void TAboutForm::WebClick() {
    qv::utilities::AbreLink(SiteFabricante());
}

void TAboutForm::SeloClick() {
    qv::utilities::AbreLink(paginaDoSelo(m_selo), true);
}

// ---------------------------------------------------------------- the commands

void WinSobre(const TSobreArgs& args) {
    // The dialog is parented to the main menu window and lives on the stack until exec returns.
    TAboutForm janela(args, MenuPrincipal());
    // The icon is drawn when shown; a host that shows nothing gets it drawn here.
    const QIcon icone = QGuiApplication::windowIcon();
    if (!icone.isNull())
        janela.findChild<QLabel*>(QStringLiteral("ImagemIcone"))->setPixmap(icone.pixmap(65, 65));
    qv::dlg::host().exec(janela);
}

void MenuAjudaSobre() {
    TComponentes& c = Componentes();
    // The author and the description are passed through CadastraLang, and the other values are
    // used as they are.
    WinSobre({TituloPrograma(), c.GetVersion(), SiteFabricante(), EmailSuporte(),
              c.CadastraLang(AutorPrograma()),
              c.CadastraLang(QStringLiteral(
                  "Sistema para o controle de hotéis, pensões, motéis e pousadas."))});
}

void ConteudoAjuda() {
    qv::utilities::ConteudoAjudaExecute();
}

}  // namespace qv::shell
