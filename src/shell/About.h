#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QUrl;

// The About window (TComponentes.WinSobre) and the links to the maker: its web site, its support
// e-mail and the help page.
namespace qv::shell {

struct TSobreArgs {
    QString titulo;  // "Quarvel - " + the translated application title
    QString versao;
    QString web;    // the maker's web address as shown; empty: no web line
    QString email;  // the support address as shown; empty: no e-mail line
    QString autor;
    QString descricao;
};

// The maker's addresses (settings; empty while not set) and the author line the program passes to
// the About window.
QString SiteFabricante();
QString EmailSuporte();
QString AutorPrograma();
// The program's title: its name, and the display name after it when that is another one.
QString TituloPrograma();
QString PaginaAjuda();  // the maker's help page

// The window: built in code on an empty form, 475 by 290 pixels.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const TSobreArgs& args, QWidget* parent = nullptr);

    int Selo() const { return m_selo; }  // the stored picture of the badge (21 or 23)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void EmailClick();
    void WebClick();
    void SeloClick();
    TSobreArgs m_args;
    QLabel* m_icone = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_web = nullptr;
    QLabel* m_imagemSelo = nullptr;
    int m_selo = 21;
};

// TComponentes.WinSobre: builds the window, shows it modally (through the dialog host) and frees
// it.
void WinSobre(const TSobreArgs& args);
// TComponentes.MenuAjudaSobre: the About window with the program's own texts.
void MenuAjudaSobre();
// TComponentes.ConteudoAjuda: the local help in Portuguese, else the web help when set, else the
// local English help (qv::utilities::ConteudoAjudaExecute).
void ConteudoAjuda();

}  // namespace qv::shell
