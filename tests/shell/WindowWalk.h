#pragma once

// The walk over every window the program opens today, shared by the tests that look at every
// window: the real main window started in a language, with user control on and a few records;
// each floating button panel shown in turn and the room board's pop-up menu; every command it
// offers now, run once for every way through the option lists it shows (at most four deep), with
// every window it opens explored (the buttons that open further windows pressed); then the shared
// dialogs. A test derives from WindowWalk and reads what it needs as the walk goes: le() gets
// every window (also the main window), leMenu() the pop-up menu, leMostrados() what the dialog
// host showed. vistas holds the name of every window opened; naoVistas() the windows of kJanelas
// the walk did not reach. Every window is shown as the dialog host shows it (placed, then shown)
// and measured at that opening size: medidas() lists each frame outside the screen's available
// area and each label, button, group title, column title or grid column narrower than its text.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "data/module/DmFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Output.h"
#include "platform/system/Clock.h"
#include "platform/system/Launcher.h"
#include "platform/widgets/WindowFit.h"
#include "shell/About.h"
#include "shell/mainwindow/MainWindowFixture.h"
#include "shell/users/UserControl.h"
#include "windows/records/RecordView.h"

namespace walktest {

inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Records the test puts in the database, so that the windows that need one open; their names
// are data.
inline const QStringList kRegistros = {u8("Luxo"),
                                       u8("Casal"),
                                       u8("101"),
                                       u8("Maria Souza"),
                                       u8("Carlos Pereira"),
                                       u8("Dinheiro"),
                                       u8("Banco do Vale"),
                                       u8("Cerveja"),
                                       u8("Garrafa"),
                                       u8("GF"),
                                       u8("Varejo"),
                                       u8("102"),
                                       u8("Cartão Visa Internacional Parcelado")};
// The initial login of the users component (also its name), its password and the one the first
// login changes it to.
inline const QString kLogin = QStringLiteral("gestor");
inline const QString kNovaSenha = QStringLiteral("Adm!n2026");

// Buttons that close the window they are on: not pressed while exploring it.
inline const QStringList kFecham = {
    QStringLiteral("OKBtn"),        QStringLiteral("CancelBtn"),
    QStringLiteral("BtnOK"),        QStringLiteral("BtnCancelar"),
    QStringLiteral("BtnFechar"),    QStringLiteral("DoubleTableFecharBtn"),
    QStringLiteral("PreviewClose"), QStringLiteral("ButO"),
    QStringLiteral("ButX"),         QStringLiteral("BtnLangFechar")};
// Buttons that open the system's own print dialog (the platform's texts): not pressed.
inline const QStringList kSistema = {QStringLiteral("PreviewPrint")};
// Buttons of the translation editor that apply or restore a language: the walk keeps the one
// under test.
inline const QStringList kLingua = {QStringLiteral("BtnLangAplicar"),
                                    QStringLiteral("BtnLangRestaurar")};
// Questions of a command answered Yes in every run of it, to reach the windows behind them.
inline const std::vector<std::pair<QString, QString>> kSim = {
    {QStringLiteral("EditorRelatorios"), QStringLiteral("EditRelatAviso")}};

// Commands not run: they end the program or the session, or change the language under test.
inline const QStringList kNaoExecutados = {QStringLiteral("Sair"), QStringLiteral("EfetLogoff"),
                                           QStringLiteral("CaptButRestClick")};

// The windows the program can open today; the walk must reach every one of them.
inline const QStringList kJanelas = {
    // registers, their lookups and searches
    "EditGrpProdReg", "EditPracaReg", "EditCFOPReg", "EditSitTribReg", "BuscFormPagto",
    "EditFormPagtoReg", "BuscPrazo", "EditPrazoReg", "EditHistReg", "EditObsReg", "EditBancosReg",
    "EditOpBancReg", "EditTipMoedReg", "EditPlanContReg", "EditTipAtivReg", "EditCtrCustReg",
    "EditRegVended", "EditRegFornec", "EditRegTransp", "EditRegCtaCorr", "EditConvReg",
    "EditCategReg", "EditApartReg", "TDoubleTableForm", "EditRegPacote", "EditRegEmp",
    "EditRegHosp", "EditRegHospEmp", "EditRegCli", "EditRegCliEmp", "LookupComboCateg1",
    "LookupComboCateg2", "LookupComboBanco1", "LookupComboTipAtiv1", "LookupComboTipAtiv2",
    "LookupComboVendedPref1", "LookupComboPraca1", "SearchDialog",
    // the search windows and their simple variants
    "TBuscWin", "BuscHosp", "DateTimeDialog", "BuscFech",
    // products, price lists, units and stock
    "EditRegProd", "BuscMerc", "EditMercReg", "EditPrecVendReg", "BuscMercSitTrib",
    "EditMercSitTribReg", "BuscMercForn", "EditMercFornReg", "BuscMercComposic", "EditMercComposic",
    "BuscMercGrntVend", "EditMercGrntVend", "BuscGrntCompr", "EditMercGrntCompr", "BuscStoqProd",
    "EditMercStoqProd", "BuscTblPreco", "EditTblPreco", "BuscPrecoTbl", "EditPrecoTbl",
    "BuscUnidMed", "EditRegUnidMed", "BuscEstoque", "LookupComboUnid1", "LookupComboSitTrib1",
    "LookupComboFornec1", "LookupComboGrpProd1", "LookupComboCtrCust1", "LookupComboProd2",
    "LookupComboProd3", "LookupComboCli2",
    // users
    "UCLoginDialog", "UCTrocaSenhaDialog", "UCCadastroUsuarios", "UCUsuarioDialog", "UCDefineSenha",
    "UCDireitos", "UCLogViewer", "UCMensagens", "UCNovaMensagem",
    // about, settings and the shared dialogs
    "TAboutForm", "TCoinSimbol", "Calculadora", "InputCombo", "InputEdit", "TDateTimeDialog",
    "SelecionaDiaMes", "ImagesSystem", "JanelaTraducao",
    // reports: the preview, the layout designer (also the free one) and its query builder
    "ReportPreview", "ReportDesigner", "QueryBuilder",
    // the stay's consumption list, the payments window and its rows' recurring charge
    "BuscBar", "TWinPagtos", "TWinReCobr"};

// The program hid it (a page of a tab widget not shown just now still counts as shown).
inline bool escondido(const QWidget* w) {
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           !qobject_cast<const QStackedWidget*>(w->parentWidget());
}

// The frame a window manager adds around a window (offscreen adds none): a 30-pixel title bar
// and a 4-pixel border.
inline constexpr QMargins kMoldura{4, 30, 4, 4};
// A grid column need not be wider than this to show its cells (the grids' own limit).
inline constexpr int kColunaMax = 360;

inline QString onde(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A text as drawn: without its accelerator marks; its widest line.
inline int larguraTexto(const QFontMetrics& fm, QString t) {
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    int out = 0;
    for (const QString& linha : t.split(QLatin1Char('\n')))
        out = std::max(out, fm.horizontalAdvance(linha));
    return out;
}

// The width a window manager's title bar needs for the window's title: the title as the platform
// gives it (the program's name after it), in bold, beside the icon and the window's three buttons.
inline int larguraTitulo(const QWidget& janela) {
    QString titulo = janela.windowTitle();
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && !titulo.endsWith(programa))
        titulo += QStringLiteral(" \u2014 ") + programa;
    QFont fonte = janela.font();
    fonte.setBold(true);
    return QFontMetrics(fonte).horizontalAdvance(titulo) + 4 * 24;
}

// What a window shows cut or off the screen at the size it opened with; one line each.
inline QStringList cortesDe(QWidget& janela) {
    QStringList out;
    const QString nome = janela.objectName();
    QScreen* tela = janela.screen() ? janela.screen() : QGuiApplication::primaryScreen();
    const QRect area = tela->availableGeometry();
    const QRect moldura = janela.geometry().marginsAdded(kMoldura);
    if (!area.contains(moldura))
        out << QStringLiteral("%1: frame %2 outside the screen's area %3")
                   .arg(nome, onde(moldura), onde(area));
    const QString titulo = janela.windowTitle();
    if (!titulo.isEmpty() && !janela.isMaximized() && janela.width() < larguraTitulo(janela) &&
        janela.width() < area.width() - kMoldura.left() - kMoldura.right())
        out << QStringLiteral("%1: title \"%2\" cut at width %3")
                   .arg(nome, titulo)
                   .arg(janela.width());
    const auto cortado = [&](const QWidget* x, const QString& texto, int tem, int precisa) {
        if (tem + 1 < precisa)
            out << QStringLiteral("%1/%2 \"%3\": %4 < %5")
                       .arg(nome,
                            x->objectName().isEmpty()
                                ? QString::fromLatin1(x->metaObject()->className())
                                : x->objectName(),
                            texto)
                       .arg(tem)
                       .arg(precisa);
    };
    for (QWidget* x : janela.findChildren<QWidget*>()) {
        if (x->window() != &janela || !x->isVisibleTo(&janela) || x->width() <= 0) continue;
        // The parts of Qt's own widgets (a calendar's, a spin box's) are theirs to draw.
        if (x->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (auto* l = qobject_cast<QLabel*>(x)) {
            if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
            cortado(l, l->text(), l->width(), l->minimumSizeHint().width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(x)) {
            if (b->text().isEmpty()) continue;
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                cortado(b, b->text(), b->width(), b->sizeHint().width());
                continue;
            }
            auto* tool = qobject_cast<QToolButton*>(b);
            if (tool && !b->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            const QFontMetrics fm = b->fontMetrics();
            const bool icone = !b->icon().isNull();
            const int w = larguraTexto(fm, b->text()) + (icone ? b->iconSize().width() + 4 : 0) + 6;
            cortado(b, b->text(), b->width(), w);
            const int linhas = int(b->text().count(QLatin1Char('\n'))) + 1;
            if (b->height() + 1 < linhas * fm.height() + 4)
                out << QStringLiteral("%1/%2 \"%3\": %4 lines in height %5")
                           .arg(nome, b->objectName(), b->text())
                           .arg(linhas)
                           .arg(b->height());
        } else if (auto* g = qobject_cast<QGroupBox*>(x)) {
            if (!g->title().isEmpty())
                cortado(g, g->title(), g->width(),
                        larguraTexto(g->fontMetrics(), g->title()) + (g->isCheckable() ? 20 : 8));
        } else if (auto* h = qobject_cast<QHeaderView*>(x);
                   h && h->orientation() == Qt::Horizontal && h->model()) {
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i)) continue;
                const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
                // A title past the widest column a grid gives shows whole as its hint.
                const bool dica =
                    h->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString() == t;
                if (!t.isEmpty())
                    cortado(
                        h, t, h->sectionSize(i),
                        dica ? std::min(h->sectionSizeHint(i), kColunaMax) : h->sectionSizeHint(i));
            }
        } else if (auto* t = qobject_cast<QTableView*>(x); t && t->model()) {
            const int linhas = std::min(t->model()->rowCount(), 40);
            for (int c = 0; c < t->model()->columnCount(); ++c) {
                if (t->isColumnHidden(c)) continue;
                int quer = 0;
                int qual = -1;
                for (int r = 0; r < linhas; ++r) {
                    const int w = t->sizeHintForIndex(t->model()->index(r, c)).width();
                    if (w > quer) std::tie(quer, qual) = std::pair(w, r);
                }
                // A long text the grid shows whole as the cell's hint (the phrases of the
                // translation editor) may be cut in its column.
                const QModelIndex i = t->model()->index(std::max(qual, 0), c);
                const bool dica = i.data(Qt::ToolTipRole).toString() == i.data().toString();
                if (qual >= 0 && !dica)
                    cortado(t, i.data().toString(), t->columnWidth(c), std::min(quer, kColunaMax));
            }
        }
    }
    return out;
}

class WindowWalk : public mwtest::MainWindowTest {
protected:
    // Each test starts the program itself, in its language.
    void SetUp() override {
        mwtest::setting(QStringLiteral("DBKey"), dmtest::keySetting(dmtest::kRawKey));
        mwtest::setting(QStringLiteral("NewLang"), QStringLiteral("106"));
        qv::ui::setWindowProbe({[this] { return outras; }, [this] { return ativa; }});
    }

    void TearDown() override { MainWindowTest::TearDown(); }

    // The program started in a language (empty: a clean machine, English) with user control on
    // (the initial login, its password changed at the first login) and a few records, shown.
    void inicia(const QString& lang) {
        mwtest::setting(QStringLiteral("Lang"), lang);
        mwtest::setting(QStringLiteral("IncPass"), QStringLiteral("1"));
        auto& d = qvtest::dialogs();
        d.allowUnanswered(true);  // messages take their escape answer, option lists Cancel
        d.onEveryExec([this](QDialog& janela) { return abre(janela); });
        MainWindowTest::inicia();
        // The start's work on the file (the first backup, the day's check) ends first, its word
        // delivered: the walk reads the windows, not how that work and the walk's writes meet.
        TComponentes& comp = Componentes();
        ASSERT_TRUE(QTest::qWaitFor(
            [&comp] { return comp.RedePollsIniciados() == 0 || comp.RedeVerificou(); }, 600000));
        QCoreApplication::sendPostedEvents();
        registros();
        mostra();
        leMostrados(0);
    }

    // Columns and their values, one after the other.
    static QVariantMap campos(std::initializer_list<const char*> pares) {
        QVariantMap out;
        for (auto it = pares.begin(); it != pares.end() && it + 1 != pares.end(); it += 2)
            out.insert(QLatin1String(*it), u8(*(it + 1)));
        return out;
    }

    void registros() {
        qv::db::Connection& conn = DM().IBD.connection();
        const auto linha = [&](const char* tabela, QVariantMap valores) {
            dmtest::insertRow(conn, QLatin1String(tabela), std::move(valores));
        };
        linha("CATEGORIA", {{QStringLiteral("CAT_CODCATEGORIA"), u8("000001")},
                            {QStringLiteral("CAT_CATEGORIA"), kRegistros[0]}});
        linha("PACOTES", {{QStringLiteral("PCT_CODCATEGORIA"), u8("000001")},
                          {QStringLiteral("PCT_NOME"), kRegistros[1]},
                          {QStringLiteral("PCT_ATEPESSOAS"), 2}});
        linha("APARTAMENTO", {{QStringLiteral("APA_CODAPARTAMENTO"), u8("000001")},
                              {QStringLiteral("APA_APARTAMENTO"), kRegistros[2]},
                              {QStringLiteral("APA_CODCATEGORIA"), u8("000001")},
                              {QStringLiteral("APA_SITUACAO"), u8("LIVRE")},
                              {QStringLiteral("APA_SHOWORDER"), 1}});
        linha("HOSPEDE", {{QStringLiteral("HOS_CODHOSPEDE"), u8("000001")},
                          {QStringLiteral("HOS_HOSPEDE"), kRegistros[3]}});
        linha("ACADCLIE",
              {{QStringLiteral("CODIGO"), u8("000001")}, {QStringLiteral("NOME"), kRegistros[4]}});
        linha("ACADFPGT",
              {{QStringLiteral("CODIGO"), u8("000001")}, {QStringLiteral("NOME"), kRegistros[5]}});
        // A long name: the lookups show names whole.
        linha("ACADFPGT",
              {{QStringLiteral("CODIGO"), u8("000002")}, {QStringLiteral("NOME"), kRegistros[12]}});
        linha("ACADBANC",
              {{QStringLiteral("CODIGO"), u8("000001")}, {QStringLiteral("NOME"), kRegistros[6]}});
        linha("PRODUTO", {{QStringLiteral("PRO_CODPRODUTO"), u8("000001")},
                          {QStringLiteral("PRO_PRODUTO"), kRegistros[7]},
                          {QStringLiteral("PRO_PRECOCUSTO"), 0},
                          {QStringLiteral("PRO_PRECOVENDA"), 0}});
        linha("ACADPROD", {{QStringLiteral("CODIGO"), u8("0000000000001")},
                           {QStringLiteral("CODPRODUTO"), u8("000001")},
                           {QStringLiteral("NOME"), kRegistros[7]}});
        linha("UNIDMED", {{QStringLiteral("DESCRICAO"), kRegistros[8]},
                          {QStringLiteral("SIGLA"), kRegistros[9]}});
        linha("TBLPRECO",
              {{QStringLiteral("CODIGO"), u8("01")}, {QStringLiteral("NOME"), kRegistros[10]}});
        // An occupied room, first on the board, with a stay and a line of each kind: the stay
        // reports open their windows.
        QVariantMap ocupado =
            campos({"APA_CODAPARTAMENTO", "000002", "APA_CODCATEGORIA", "000001", "APA_SITUACAO",
                    "OCUPADO", "APA_CODENTRADA", "000001", "APA_SHOWORDER", "0"});
        ocupado.insert(QStringLiteral("APA_APARTAMENTO"), kRegistros[11]);
        linha("APARTAMENTO", ocupado);
        linha("ENTRAHOSPEDE",
              campos({"ENT_CODENTRADA", "000001", "ENT_CODAPARTAMENTO", "000002", "ENT_CODHOSPEDE",
                      "000001", "ENT_CODFPAGTO", "000001", "ENT_DATAENTRADA", "2026-03-05",
                      "ENT_HORAENTRADA", "10:00:00", "ENT_TIPOCALCULO", "0"}));
        // Lines with amounts: the lists show them whole.
        linha("BAR", {{QStringLiteral("BAR_CONTROLE"), 1},
                      {QStringLiteral("BAR_CODENTRADA"), u8("000001")},
                      {QStringLiteral("BAR_CODPRODUTO"), u8("000001")},
                      {QStringLiteral("BAR_DATA"), u8("2026-03-05")},
                      {QStringLiteral("BAR_QUANTIDADE"), 2},
                      {QStringLiteral("BAR_VALORUNITARIO"), 1234.5},
                      {QStringLiteral("BAR_VALORTOTAL"), 2469}});
        linha("LIGACAO", {{QStringLiteral("LIG_CONTROLE"), 1},
                          {QStringLiteral("LIG_CODENTRADA"), u8("000001")},
                          {QStringLiteral("LIG_MINFALADO"), 12},
                          {QStringLiteral("LIG_MINVALOR"), 1.75},
                          {QStringLiteral("LIG_TOTAL"), 21}});
        linha("ACREDESC", {{QStringLiteral("CODENTRADA"), u8("000001")},
                           {QStringLiteral("VALOR"), 10},
                           {QStringLiteral("TIPO"), 1}});
        for (int pago : {0, 1})
            linha("PAGPEND", {{QStringLiteral("CODENTRADA"), u8("000001")},
                              {QStringLiteral("VALOR"), 5},
                              {QStringLiteral("PAGO"), pago}});
        // Two pending payment rows of the stay's guest: the payments window's delete takes one,
        // its "Tornar Recorrente" makes the other recurring.
        for (int i = 0; i < 2; ++i)
            linha("PAGAMENTOS", {{QStringLiteral("CodCli"), u8("000001")},
                                 {QStringLiteral("NomeCli"), kRegistros[3]},
                                 {QStringLiteral("CodEntrada"), u8("000001")},
                                 {QStringLiteral("ValorCobr"), 1234.5},
                                 {QStringLiteral("ValorPago"), 0},
                                 {QStringLiteral("DataCobr"), qv::sys::Clock::today()},
                                 {QStringLiteral("DataVenc"), qv::sys::Clock::today()}});
    }

    // Every window the program opens comes here: its texts are read, then (once in each run of
    // a command) the buttons that open further windows are pressed. It closes with Cancel.
    int abre(QDialog& janela) {
        mostraComoOHost(janela);
        le(&janela);
        vistas.insert(janela.objectName());
        const QString nome = janela.objectName();
        if (nome == QLatin1String("UCLoginDialog")) {
            janela.findChild<QLineEdit*>(QStringLiteral("EditLogin"))->setText(kLogin);
            janela.findChild<QLineEdit*>(QStringLiteral("EditSenha"))->setText(senha);
            return QDialog::Accepted;
        }
        if (nome == QLatin1String("InputCombo") && novaLingua >= 0) {
            // The language dialog: the language the test switches to.
            auto* combo = janela.findChild<QComboBox*>(QStringLiteral("ComboBoxLang2"));
            if (!combo) return QDialog::Rejected;
            combo->setCurrentIndex(std::exchange(novaLingua, -1));
            return QDialog::Accepted;
        }
        if (nome == QLatin1String("UCTrocaSenhaDialog") && senha == kLogin) {
            if (auto* atual = janela.findChild<QLineEdit*>(QStringLiteral("EditSenhaAtual")))
                atual->setText(senha);
            senha = kNovaSenha;
            janela.findChild<QLineEdit*>(QStringLiteral("EditNovaSenha"))->setText(senha);
            janela.findChild<QLineEdit*>(QStringLiteral("EditConfirma"))->setText(senha);
            return QDialog::Accepted;
        }
        explora(janela);
        // The period of the closings' simple search leads on to their list.
        return nome == QLatin1String("DateTimeDialog") ? QDialog::Accepted : QDialog::Rejected;
    }

    // Placed and shown as the dialog host's exec places and shows it, measured, then hidden
    // again: the walk goes on over the window as the scripted host hands it over.
    void mostraComoOHost(QDialog& janela) {
        qv::widgets::placeWindow(&janela);
        janela.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        mede(janela);
        janela.hide();
    }

    void mede(QWidget& janela) {
        for (const QString& c : cortesDe(janela)) cortes.insert(c);
    }

    // Each option list shown from `desde` on, built as the program's dialog host shows it,
    // placed, shown and measured (each list once).
    void medeEscolhas(std::size_t desde) {
        const auto& mostrados = qvtest::dialogs().shown();
        for (std::size_t i = desde; i < mostrados.size(); ++i) {
            const qv::dlg::Shown& s = mostrados[i];
            if (s.kind != QLatin1String("choice") ||
                !escolhasMedidas
                     .insert(s.objectName + QLatin1Char('\n') + s.caption + QLatin1Char('\n') +
                             s.items.join(QLatin1Char('\n')))
                     .second)
                continue;
            qv::dlg::ChoiceRequest r;
            r.objectName = s.objectName;
            r.caption = s.caption;
            r.choices = s.items;
            r.disabled = s.disabled;
            r.initialIndex = 0;
            r.okCaption = Componentes().CadastraLang(QStringLiteral("&OK"));
            r.cancelCaption = Componentes().CadastraLang(QStringLiteral("&Cancelar"));
            std::unique_ptr<QDialog> janela(qv::dlg::QtDialogHost::choiceWindow(r, w));
            qv::widgets::placeWindow(janela.get());
            janela->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            mede(*janela);
            janela->hide();
        }
    }

    // Every cut or misplaced thing the walk measured, one a line.
    QString medidas() const {
        QString out;
        for (const QString& c : cortes) out += QStringLiteral("  ") + c + QLatin1Char('\n');
        return out;
    }

    void explora(QWidget& janela) {
        if (!exploradas.insert(janela.objectName()).second) return;
        if (auto* registro = qobject_cast<qv::records::TwwRecordViewForm*>(&janela)) {
            // The lookups of its fields and its search; the navigator opens no window.
            for (QToolButton* b : registro->findChildren<QToolButton*>())
                if (b->isEnabled()) b->click();
            registro->navigate(qv::records::Nav::Search);
            // The guest and client windows' search window.
            if (QPushButton* procurar = registro->navButton(qv::records::Nav::Custom);
                procurar && procurar->isEnabled())
                registro->navigate(qv::records::Nav::Custom);
            return;
        }
        // The program's own push and tool buttons (the parts of Qt's widgets, such as a
        // calendar's month button, are named "qt_..." or not at all), except those that close
        // the window.
        for (QAbstractButton* b : janela.findChildren<QAbstractButton*>()) {
            const QString nome = b->objectName();
            auto* tool = qobject_cast<QToolButton*>(b);
            const bool botao = qobject_cast<QPushButton*>(b) || (tool && !tool->menu());
            if (botao && !nome.isEmpty() && !nome.startsWith(QLatin1String("qt_")) &&
                !kFecham.contains(nome) && !kSistema.contains(nome) && !kLingua.contains(nome) &&
                b->isEnabled() && !escondido(b))
                b->click();
        }
    }

    // Runs a command once for every way through the option lists it shows (at most four deep).
    void executa(QObject* comando) {
        auto& d = qvtest::dialogs();
        // The choice made in each option list, queued under the list's name: a list this way
        // did not reach leaves its answer to nobody, not to another list the run shows.
        struct Passo {
            QString lista;
            int escolha = 0;
        };
        std::vector<Passo> caminho;
        for (int vez = 0; vez < 400; ++vez) {
            exploradas.clear();
            for (const Passo& p : caminho) {
                if (p.lista.isEmpty())
                    d.answerChoice(p.escolha);
                else
                    d.answerChoice(p.lista, p.escolha);
            }
            for (const auto& [nome, pergunta] : kSim)
                if (comando->objectName() == nome) d.answerMessage(pergunta, mrYes);
            const std::size_t antes = d.shown().size();
            if (auto* a = qobject_cast<QAction*>(comando))
                a->trigger();
            else
                static_cast<QAbstractButton*>(comando)->click();
            janelasAbertas();
            mede(*w);  // the page a command shows (the map, the charts)
            leMostrados(antes);
            medeEscolhas(antes);
            // What the command's windows posted is delivered, as the event loop would between
            // two commands: a queue left to grow is read again at every widget's deletion.
            QCoreApplication::sendPostedEvents();
            std::vector<int> opcoes;
            QStringList listas;
            for (std::size_t i = antes; i < d.shown().size(); ++i)
                if (d.shown()[i].kind == QLatin1String("choice")) {
                    opcoes.push_back(int(d.shown()[i].items.size()));
                    listas << d.shown()[i].objectName;
                }
            // A command that stopped before a list this way reached (its grid emptied by an
            // earlier way) leaves its answers to nobody, not to the next command.
            d.dropAnswers();
            if (opcoes.size() < caminho.size()) caminho.resize(opcoes.size());
            // A way that met another list where it expected one goes on from there.
            for (std::size_t i = 0; i < caminho.size(); ++i)
                if (caminho[i].lista != listas[int(i)]) {
                    caminho.resize(i);
                    break;
                }
            if (opcoes.size() > caminho.size() && caminho.size() < 4) {
                caminho.push_back({listas[int(caminho.size())], 0});
                continue;
            }
            while (!caminho.empty() && caminho.back().escolha + 1 >= opcoes[caminho.size() - 1])
                caminho.pop_back();
            if (caminho.empty()) return;
            ++caminho.back().escolha;
        }
        ADD_FAILURE() << "too many ways through " << comando->objectName().toStdString();
    }

    // Windows a command left open beside the main window (the users' mail) are read and closed.
    void janelasAbertas() {
        for (QWidget* j : QApplication::topLevelWidgets()) {
            if (j == w || !j->isVisible() || qobject_cast<QMenu*>(j)) continue;
            mede(*j);
            le(j);
            vistas.insert(j->objectName());
            explora(*j);
            j->close();
        }
    }

    // The shared dialogs, each once: every option list (most of their commands come later), the
    // message kinds with every button and a countdown, the notices, the input, date, currency,
    // format and calculator windows.
    void dialogosCompartilhados() {
        TComponentes& comp = Componentes();
        auto& d = qvtest::dialogs();
        const std::size_t antes = d.shown().size();
        exploradas.clear();
        for (const QString& key : comp.ListGroupBox.keys()) comp.GroupBoxDialog({.key = key});
        const QString texto = comp.CadastraLang(QStringLiteral("Confirme"));
        for (int kind = mtWarning; kind <= mtCustom; ++kind)
            MessageDlgTraduz(texto, kind, 0x0FFF, 5);
        comp.MessageBoxTimer(
            {.message = texto, .buttons = 0x0FFF, .seconds = 3, .showProgressBar = true});
        comp.MsgNotRelat();
        comp.MsgNotList();
        comp.MsgNotOcup();
        comp.MsgNotItem();
        comp.MsgNotPreench();
        comp.MsgConcluido();
        comp.MSGNotFileExists(QStringLiteral("Quarvel"));
        comp.PeriodoNomes();
        QString valor;
        comp.InputEdit({.caption = comp.CadastraLang(QStringLiteral("Idioma"))}, valor);
        comp.InputEdit({.editMask = QStringLiteral("00000-000;0;_")}, valor);
        comp.InputCombo({.caption = texto, .items = {texto}});
        comp.SelecionaData({.first = true});
        comp.SelecionaData({.first = false, .withTime = true});
        comp.SelecionaDiaMes(true);
        comp.CoinSimbolDateFormatWin(true);
        comp.CoinSimbolDateFormatWin(false);
        comp.MenuUtilCalc();
        // The search windows of closings and billing records, and the simple lookups the
        // settings choose instead of the search windows.
        TDM& dm = DM();
        const QString relatorios = comp.CadastraLang(QStringLiteral("&Relatórios"));
        comp.NewBuscWin({.Tabela = &dm.QryTBFechEntr,
                         .Tipo = QStringLiteral("Fechamento"),
                         .Relatorio = relatorios,
                         .DataChecked = true,
                         .SitIndex = 1});
        comp.NewBuscWin({.Tabela = &dm.TBCobr,
                         .Tipo = QStringLiteral("Cobranca"),
                         .Relatorio = comp.CadastraLang(QStringLiteral("&Emissão"))});
        for (const char* chave : {"SearchHosp", "SearchFech"})
            comp.WriteSetting(QStringLiteral("Config"), QLatin1String(chave), 1);
        comp.NewBuscWin(
            {.Tabela = &dm.TBHosp, .Tipo = QStringLiteral("Cliente"), .Relatorio = relatorios});
        comp.NewBuscWin({.Tabela = &dm.QryTBFechEntr,
                         .Tipo = QStringLiteral("Fechamento"),
                         .Relatorio = relatorios});
        for (const char* chave : {"SearchHosp", "SearchFech"})
            comp.WriteSetting(QStringLiteral("Config"), QLatin1String(chave), 0);
        d.answerMessage(mrYes);  // the skins: yes, and the second way
        d.answerChoice(1);
        comp.ConfigSkin();
        QStatusBar barra;  // the hint line's own texts (the status bar shows data, it is not read)
        comp.SetBarraDicas(&barra);
        comp.ApplicationEventsShowHint(QString());
        leMostrados(antes);
        medeEscolhas(antes);
    }

    // The main window (each floating button panel shown in turn, and the room board's pop-up
    // menu), every command it offers now, then the shared dialogs.
    void percorre() {
        const std::pair<QPushButton*, QFrame*> paineis[] = {{w->BitBtn2, w->PanelQuartos},
                                                            {w->BitBtn7, w->PanelLigacoes},
                                                            {w->BitBtn16, w->PanelMov}};
        for (const auto& [dono, painel] : paineis) {
            painel->show();
            le(w);
            painel->hide();
        }
        leMenu(w->MainPopupMenu, QStringLiteral("MainPopupMenu"));
        for (const auto& cmd : qv::shell::TabelaComandos()) {
            if (!cmd.acao || kNaoExecutados.contains(QLatin1String(cmd.acao))) continue;
            QObject* o = w->Item(QLatin1String(cmd.componente));
            if (!o) o = w->Controle(QLatin1String(cmd.componente));
            auto* a = qobject_cast<QAction*>(o);
            auto* b = qobject_cast<QAbstractButton*>(o);
            if ((a && a->isEnabled() && a->isVisible()) || (b && b->isEnabled() && b->isVisible()))
                executa(o);
        }
        dialogosCompartilhados();
    }

    QStringList naoVistas() const {
        QStringList out;
        for (const QString& j : kJanelas)
            if (!vistas.count(j)) out << j;
        return out;
    }

    // What the walk shows the test: a window (its whole object tree), a menu, and what the dialog
    // host showed from `desde` on.
    virtual void le(QWidget* janela) = 0;
    virtual void leMenu(QWidget* menu, const QString& onde) = 0;
    virtual void leMostrados(std::size_t desde) = 0;

    std::set<QString> exploradas;       // in this run of a command
    std::set<QString> vistas;           // every window opened
    std::set<QString> cortes;           // what medidas() lists
    std::set<QString> escolhasMedidas;  // the option lists measured
    QString senha = kLogin;
    int novaLingua = -1;  // chosen in the next language dialog; -1: that dialog is cancelled
    // Nothing is handed to the desktop (reports saved as PDF, the help, links, packages).
    qv::sys::ScopedRecordingLauncher launcher;
};

}  // namespace walktest
