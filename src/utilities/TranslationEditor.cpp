/*
 * Provides the dialog for editing the program's shared language table (ui().RegLang), where each
 * row holds one phrase in every language. LangGridModel shows that table in a grid. It maps grid
 * rows through the order from langptOrder and grid columns through a chosen list of languages.
 * Column 0 is a "Traduzido" check box, and the Portuguese column is read only. EditorTraducao
 * borrows the two language combo boxes and the Gravar, Aplicar and Restaurar buttons from the
 * CompWinLang form, and gives them back when it is destroyed. Long jobs run between InicioProcesso
 * and FimProcesso. Those jobs are clearing a column, clearing the table and machine translation,
 * and they poll ProcessoAtivo so that Cancelar can stop them. File statics remember the open
 * editor and keep the "T&odos" tick and the search text between openings.
 */
#include "utilities/TranslationEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/dialogs/DialogHost.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/MenuImages.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/UiEvents.h"
#include "ui/lang/CompWinLang.h"
#include "utilities/Email.h"
#include "utilities/Updates.h"
#include "utilities/WebServices.h"

namespace qv::utilities {

using qv::ui::lang;
using qv::ui::u8;
namespace mt = qv::ui::mt;

namespace {

std::unique_ptr<mt::TranslationBackend> backend() {
    // The service of the settings, with the web services' limits and authorities.
    std::unique_ptr<mt::TranslationBackend> configured = mt::configuredBackend();
    // A disabled backend is returned unchanged, so each caller's own enabled() check stops before
    // anything is sent.
    if (!configured->enabled()) return configured;
    const QString url = qv::part<CompSettings>().RegIniCtrl.readString(
        QStringLiteral("Config"), QStringLiteral("TraducaoURL"));
    // The URL comes from the Config/TraducaoURL setting with surrounding blanks trimmed; it
    // replaces the configured backend with an HTTP one that keeps the web limits.
    return std::make_unique<mt::HttpTranslation>(QUrl(url.trimmed()), webLimits());
}

// Empty or a single blank: a cell with nothing to show.
bool vazia(const QString& s) {
    return s.isEmpty() || s == QLatin1String(" ");
}

CompUi& ui() {
    return qv::part<CompUi>();
}
CompWinLang& winlang() {
    return qv::part<CompWinLang>();
}

// "Tradução" is on while the editor is open, so that the caption follows new phrases.
EditorTraducao*& aberto() {
    // Set by the constructor and cleared by the destructor only when it still points to that
    // editor, so it is null whenever no editor exists.
    static EditorTraducao* e = nullptr;
    return e;
}

// What survives between openings: the "T&odos" tick and the search text.
struct Guardado {
    bool todos = false;
    QString procura;
};
Guardado& guardado() {
    // Built on first use; the constructor reads it to restore the controls and the destructor
    // overwrites it.
    static Guardado g;
    return g;
}

}  // namespace

// ---------------------------------------------------------------- the grid's model

LangGridModel::LangGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // Loads the row order at once; m_langs stays empty until setLanguages, so the grid starts with
    // the check column only.
    reload();
}

void LangGridModel::setLanguages(const QList<int>& langs) {
    // A reset rather than dataChanged, because the number and meaning of the columns change.
    beginResetModel();
    m_langs = langs;
    endResetModel();
}

void LangGridModel::reload() {
    beginResetModel();
    // m_order holds, for each grid row, the index of a table row; the grid never reads RegLang
    // rows except through it.
    m_order = ui().RegLang.langptOrder();
    endResetModel();
}

void LangGridModel::refresh() {
    // Repaints everything after code writes to RegLang directly instead of through setData; the
    // guard avoids building index(-1, ...) on an empty grid.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int LangGridModel::tableRow(int row) const {
    // Out-of-range rows give -1, which every caller treats as "no row"; with 3 rows, grid row 3
    // gives -1.
    return row >= 0 && row < int(m_order.size()) ? m_order[std::size_t(row)] : -1;
}

int LangGridModel::language(int column) const {
    // Column 0 is the check column, so column c shows m_langs[c-1]; with m_langs {0, 2}, column 2
    // gives 2 and column 3 gives -1.
    return column >= 1 && column <= m_langs.size() ? m_langs[column - 1] : -1;
}

int LangGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_order.size());
}

int LangGridModel::columnCount(const QModelIndex& parent) const {
    // One column per chosen language plus the check column.
    return parent.isValid() ? 0 : int(m_langs.size()) + 1;
}

QVariant LangGridModel::data(const QModelIndex& index, int role) const {
    const int r = tableRow(index.row());
    // The table size is checked again because the table can shrink before the next reload rebuilds
    // m_order.
    if (r < 0 || r >= ui().RegLang.rowCount()) return {};
    const qv::ui::LangRow& row = ui().RegLang.row(r);
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole) return row.Traduzido ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const int l = language(index.column());
    // Each row keeps its texts in an array indexed by language number.
    const QString& texto = row.text[std::size_t(l)];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return texto;
        case Qt::BackgroundRole:
            // The read-only Portuguese column has a fixed tint, and filled cells of other
            // languages have another; empty or single-blank cells keep the grid's base colour.
            if (l == qv::ui::kLangPt) return QColor(236, 218, 206);
            if (!texto.isEmpty() && texto != QLatin1String(" ")) return QColor(215, 255, 215);
            return {};
        default:
            return {};
    }
}

QVariant LangGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return lang("Traduzido");
    const int l = language(section);
    // The header is the language's label, passed through lang so that it follows the interface
    // language.
    return l < 0 ? QVariant() : QVariant(lang(QString::fromUtf8(qv::ui::langInfo(l).label)));
}

Qt::ItemFlags LangGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The check column is checkable but never editable as text.
    if (index.column() == 0) return f | Qt::ItemIsUserCheckable;
    // Portuguese is the base of every text: read only.
    if (language(index.column()) != qv::ui::kLangPt) f |= Qt::ItemIsEditable;
    return f;
}

bool LangGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int r = tableRow(index.row());
    if (r < 0) return false;
    if (index.column() == 0) {
        // The check column accepts only check-state changes.
        if (role != Qt::CheckStateRole) return false;
        ui().RegLang.setTraduzido(r, value.toInt() == Qt::Checked);
    } else {
        const int l = language(index.column());
        if (role != Qt::EditRole || l < 0 || l == qv::ui::kLangPt) return false;
        // An unchanged text reports success without emitting edited, so merely leaving an editor
        // does not mark the table unsaved.
        if (ui().RegLang.row(r).text[std::size_t(l)] == value.toString()) return true;
        ui().RegLang.setText(r, l, value.toString());
    }
    // The whole row is repainted, and edited lets the editor mark the table as not saved.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    Q_EMIT edited();
    return true;
}

// ---------------------------------------------------------------- the window

EditorTraducao::EditorTraducao(QWidget* parent) : QDialog(parent) {
    CompWinLang& wl = winlang();
    // FormComponentes is called before its combo boxes and buttons are borrowed below;
    // DevolveControles later returns them to the widget it gives.
    wl.FormComponentes();
    // Its downloads and exports may name the workbook a start is still writing.
    ui().AguardaLangEmSegundoPlano();
    setObjectName(QStringLiteral("JanelaTraducao"));
    setWindowTitle(lang(u8("Tradução")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    QFont fonte = font();
    fonte.setPointSize(10);
    setFont(fonte);
    // The top panel is 56 high and the bottom panel 41; the grid takes all the remaining height
    // through its stretch factor of 1.
    resize(640, 433);
    setWindowIcon(qv::ui::MenuListaImagens(66));

    m_topo = new QWidget(this);
    m_topo->setFixedHeight(56);
    m_base = new QWidget(this);
    m_base->setFixedHeight(41);
    DBGridLang = new QTableView(this);
    DBGridLang->setObjectName(QStringLiteral("DBGridLang"));
    // The grid's texts are the dictionary itself.
    qv::ui::markDataValues(DBGridLang);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(m_topo);
    coluna->addWidget(DBGridLang, 1);
    coluna->addWidget(m_base);

    // Creates a fixed 17-high label with translated text at absolute coordinates inside the panel.
    const auto rotulo = [](QWidget* pai, const char* texto, int x, int y, int w) {
        auto* l = new QLabel(lang(u8(texto)), pai);
        l->setGeometry(x, y, w, 17);
        return l;
    };
    // A null text gives an icon-only button, and imagem -1 gives no icon; the hint is always
    // translated.
    const auto botao = [](QWidget* pai, const char* nome, const char* texto, const char* dica,
                          int imagem = -1) {
        auto* b = new QPushButton(texto ? lang(u8(texto)) : QString(), pai);
        if (imagem >= 0) b->setIcon(qv::ui::MenuListaImagens(imagem));
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(lang(u8(dica)));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    // Each borrowed widget is listed in m_emprestados so that DevolveControles can return it.
    // Without that, it would be deleted along with this dialog's panels.
    const auto empresta = [this](QWidget* w, QWidget* pai, QRect g) {
        m_emprestados << w;
        w->setParent(pai);
        w->setGeometry(g);
        w->show();
    };

    // ---- top panel
    rotulo(m_topo, "Traduzir de:", 24, 5, 145);
    empresta(wl.ComboBoxLang1, m_topo, QRect(24, 24, 145, 22));
    rotulo(m_topo, "para:", 170, 5, 60);
    empresta(wl.ComboBoxLang2, m_topo, QRect(170, 24, 145, 22));
    CheckBoxLang = new QCheckBox(lang(u8("T&odos")), m_topo);
    CheckBoxLang->setObjectName(QStringLiteral("CheckBoxLang"));
    CheckBoxLang->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
    CheckBoxLang->setGeometry(250, 3, 70, 20);
    // Restored from the previous opening, as is the search text below.
    CheckBoxLang->setChecked(guardado().todos);
    empresta(wl.BtnLangAplicar, m_topo, QRect(316, 25, 77, 25));
    wl.BtnLangAplicar->setIcon(qv::ui::MenuListaImagens(70));
    BtnLangLinha =
        botao(m_topo, "BtnLangLinha", "Traduzir a &Linha", "Traduz a linha selecionada", 69);
    BtnLangLinha->setGeometry(393, 25, 124, 25);
    BtnLangTodos = botao(m_topo, "BtnLangTodos", "&Traduzir Tudo",
                         "Traduz todas as linhas ainda não traduzidas", 68);
    BtnLangTodos->setGeometry(518, 25, 112, 25);
    rotulo(m_topo, "Procurar:", 332, 5, 58);
    EditLang = new QLineEdit(guardado().procura, m_topo);
    EditLang->setObjectName(QStringLiteral("EditLang"));
    EditLang->setGeometry(391, 1, 210, 21);
    BtnLangProcura = botao(m_topo, "BtnLangProcura", "OK", "Efetua a procura");
    BtnLangProcura->setGeometry(602, 1, 28, 23);
    auto* marca = botao(m_topo, "MarcaLinhas", nullptr, "Marca todas as linhas traduzidas", 73);
    marca->setGeometry(2, 6, 21, 22);
    auto* desmarca = botao(m_topo, "DesmarcaLinhas", nullptr, "Desmarca todas as linhas", 71);
    desmarca->setGeometry(2, 28, 21, 22);

    // ---- bottom panel
    m_fechar = botao(m_base, "BtnLangFechar", "&Fechar", "Fecha a janela", 36);
    empresta(wl.BtnLangGravar, m_base, QRect(6, 9, 80, 25));
    wl.BtnLangGravar->setIcon(qv::ui::MenuListaImagens(22));
    auto* exportar =
        botao(m_base, "ExportarLang", "&Exportar", "Salva as traduções em uma arquivo", 72);
    exportar->setGeometry(86, 9, 80, 25);
    auto* importar =
        botao(m_base, "ImportarLang", "&Importar", "Carrega as traduções de um arquivo", 65);
    importar->setGeometry(166, 9, 80, 25);
    auto* enviar = botao(m_base, "EnviarLang", "E&nviar",
                         "Envia a sua revisão de palavras para ou autor deste programa", 33);
    enviar->setGeometry(246, 9, 80, 25);
    auto* baixar = botao(m_base, "DownloadLang", "&Download",
                         "Restaura todas as traduções oficiais deste programa", 74);
    baixar->setGeometry(326, 9, 90, 25);
    // Restaurar and Cancelar share one place; InicioProcesso hides the first and shows the second,
    // and FimProcesso swaps them back.
    empresta(wl.BtnLangRestaurar, m_base, QRect(416, 9, 90, 25));
    wl.BtnLangRestaurar->setIcon(qv::ui::MenuListaImagens(75));
    BtnLangCancelar = botao(m_base, "BtnLangCancelar", "&Cancelar", "Cancela o procedimento", 32);
    BtnLangCancelar->setGeometry(416, 9, 90, 25);
    BtnLangCancelar->hide();

    // ---- the grid
    m_model = new LangGridModel(this);
    DBGridLang->setModel(m_model);
    DBGridLang->setWordWrap(true);
    DBGridLang->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed starts editing as soon as the user types on a cell.
    DBGridLang->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    QPalette p = DBGridLang->palette();
    // The grid's background uses the application's tooltip colour.
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    DBGridLang->setPalette(p);
    DBGridLang->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuTranslate = new QMenu(this);
    PopupMenuTranslate->setObjectName(QStringLiteral("PopupMenuTranslate"));
    // Each action gets an object name so that CheckBoxLangClick and PopupMenuTranslatePopup can
    // find it again with findChild.
    const auto item = [this](const char* nome, const char* texto, void (EditorTraducao::*f)()) {
        QAction* a = PopupMenuTranslate->addAction(lang(u8(texto)));
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
    };
    item("LimpaCelula", "Limpar Célula", &EditorTraducao::LimpaCelulaClick);
    item("LimpaLinha", "Limpar Linha", &EditorTraducao::LimpaLinhaClick);
    item("LimpaColuna", "Limpar Coluna", &EditorTraducao::LimpaColunaClick);
    item("LimpaTabela", "Limpar Tabela", &EditorTraducao::LimpaTabelaClick);
    item("RepetirTexto", "Repetir Texto", &EditorTraducao::RepetirTextoClick);
    // A right click first moves the current cell to the clicked one, so that the menu's enabling
    // and actions refer to that cell.
    connect(DBGridLang, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = DBGridLang->indexAt(pos);
        if (i.isValid()) DBGridLang->setCurrentIndex(i);
        PopupMenuTranslatePopup();
        PopupMenuTranslate->popup(DBGridLang->viewport()->mapToGlobal(pos));
    });

    // ---- handlers
    connect(m_model, &LangGridModel::edited, this, [this] {
        // During a process each cleared or translated cell would call this; FimProcesso calls
        // Alterado once at the end instead.
        if (!ProcessoAtivo) Alterado();
    });
    // Both combo boxes rebuild the columns through the same handler.
    connect(wl.ComboBoxLang1, &QComboBox::currentIndexChanged, this,
            [this] { ComboBoxLangChange(); });
    connect(wl.ComboBoxLang2, &QComboBox::currentIndexChanged, this,
            [this] { ComboBoxLangChange(); });
    connect(CheckBoxLang, &QCheckBox::clicked, this, [this] { CheckBoxLangClick(); });
    connect(BtnLangProcura, &QPushButton::clicked, this, [this] { BtnLangProcuraClick(); });
    connect(EditLang, &QLineEdit::returnPressed, this, [this] { BtnLangProcuraClick(); });
    connect(marca, &QPushButton::clicked, this, [this] { MarcaTraduzidos(true); });
    connect(desmarca, &QPushButton::clicked, this, [this] { MarcaTraduzidos(false); });
    connect(BtnLangLinha, &QPushButton::clicked, this, [this] { TraduzLinhaClick(); });
    connect(BtnLangTodos, &QPushButton::clicked, this, [this] { TraduzTudoClick(); });
    // Fechar rejects the dialog, which ends the exec in JanelaTraducao.
    connect(m_fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportar, &QPushButton::clicked, this, [this] { ExportarLangClick(); });
    connect(importar, &QPushButton::clicked, this, [this] { ImportarLangClick(); });
    connect(enviar, &QPushButton::clicked, this, [this] { EnviarLangClick(); });
    connect(baixar, &QPushButton::clicked, this, [this] { DownloadLangClick(); });
    // Cancelar only clears the flag; a running loop stops at its next processEvents poll.
    connect(BtnLangCancelar, &QPushButton::clicked, this, [this] { ProcessoAtivo = false; });
    // "Gravar" and "Aplicar" act on the whole table; the grid follows.
    connect(wl.BtnLangGravar, &QPushButton::clicked, this, [this] { MostraTotalFrases(); });
    // A phrase registered while the editor is open counts in its caption.
    connect(&ui().uiEvents(), &qv::ui::UiEvents::langTableChanged, this, [this] {
        // The current cell stays where it was.
        const QModelIndex i = DBGridLang->currentIndex();
        // Keeps the table row under the cursor, reloads the order, then looks for the grid row
        // that now holds that same table row. When there is no current cell, r is -1 and the loop
        // does not run.
        const int r = m_model->tableRow(i.row());
        m_model->reload();
        for (int g = 0; r >= 0 && g < m_model->rowCount(); ++g)
            if (m_model->tableRow(g) == r)
                DBGridLang->setCurrentIndex(m_model->index(g, i.column()));
        MostraTotalFrases();
    });
    // From here the file-level pointer names this editor.
    aberto() = this;
}

EditorTraducao::~EditorTraducao() {
    if (aberto() == this) aberto() = nullptr;
    // Borrowed controls must go back before QDialog deletes its children, since they are now
    // children of m_topo and m_base.
    DevolveControles();
    // Kept for the next opening of the editor.
    guardado() = {CheckBoxLang->isChecked(), EditLang->text()};
}

void EditorTraducao::DevolveControles() {
    QWidget* form = winlang().FormComponentes();
    for (QWidget* w : std::as_const(m_emprestados)) {
        // Drops this editor's connections on the borrowed widget, so that signals raised while it
        // moves back no longer reach an editor being destroyed.
        disconnect(w, nullptr, this, nullptr);
        w->setParent(form);
        if (form->layout()) form->layout()->addWidget(w);
        // Re-enabled because HabilitaTraducao may have left the combo boxes disabled.
        w->setEnabled(true);
    }
    m_emprestados.clear();
    winlang().SincronizaBotoesLang();
}

void EditorTraducao::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Anchored to the bottom right.
    m_fechar->setGeometry(width() - 95, 9, 80, 25);
}

void EditorTraducao::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Each time the window becomes active, the marks and the phrase count are recomputed, because
    // the table may have changed elsewhere.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) TraducaoActivate();
}

void EditorTraducao::keyPressEvent(QKeyEvent* e) {
    // Alt+O reaches the "T&odos" check box by its mnemonic; the key is taken here and not passed
    // on to the dialog.
    if (e->key() == Qt::Key_O && (e->modifiers() & Qt::AltModifier)) {
        CheckBoxLang->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

void EditorTraducao::TraducaoActivate() {
    setWindowTitle(lang(u8("Tradução")));
    MarcaTraduzidos(true);
    MostraTotalFrases();
}

void EditorTraducao::ComboBoxLangChange() {
    if (CheckBoxLang->isChecked()) {
        CheckBoxLangClick();
        return;
    }
    DBGridLang->clearSelection();
    // Always two columns, source then target, even when both combo boxes name the same language.
    m_model->setLanguages(
        {winlang().ComboBoxLang1->currentIndex(), winlang().ComboBoxLang2->currentIndex()});
    DBGridLang->setColumnWidth(0, 84);
    DBGridLang->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGridLang->horizontalHeader()->setStretchLastSection(true);
    // Check column 84, source column 260; the target column stretches to the grid's width.
    DBGridLang->setColumnWidth(1, 260);
    MostraTotalFrases();
}

void EditorTraducao::CheckBoxLangClick() {
    const bool todos = CheckBoxLang->isChecked();
    for (const char* nome : {"LimpaLinha", "LimpaTabela", "RepetirTexto"})
        if (auto* a = PopupMenuTranslate->findChild<QAction*>(QLatin1String(nome)))
            a->setEnabled(todos);
    if (!todos) {
        ComboBoxLangChange();
    } else {
        // Source first, then target if different, then every other language in ascending order.
        // With source 2, target 0 and kLangLists 4 this gives {2, 0, 1, 3}, and Execucao then
        // translates from 2 into 0, 1 and 3.
        const int origem = winlang().ComboBoxLang1->currentIndex();
        const int destino = winlang().ComboBoxLang2->currentIndex();
        QList<int> langs{origem};
        if (destino != origem) langs << destino;
        for (int l = 0; l < qv::ui::kLangLists; ++l)
            if (!langs.contains(l)) langs << l;
        m_model->setLanguages(langs);
        // No stretch; each language column is 220 wide, so the grid scrolls sideways.
        DBGridLang->horizontalHeader()->setStretchLastSection(false);
        DBGridLang->setColumnWidth(0, 84);
        for (int c = 1; c < m_model->columnCount(); ++c) DBGridLang->setColumnWidth(c, 220);
        MostraTotalFrases();
    }
    // The marks depend on which columns are shown, so they are recomputed for the new set.
    MarcaTraduzidos(true);
}

void EditorTraducao::BtnLangProcuraClick() {
    const QString procura = EditLang->text();
    if (procura.isEmpty()) return;
    // Searches column by column from the source column, top to bottom, for a case-insensitive
    // prefix. The first match in that order always becomes current, whatever cell was current
    // before.
    for (int c = 1; c < m_model->columnCount(); ++c)
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->index(r, c).data().toString().startsWith(procura, Qt::CaseInsensitive)) {
                DBGridLang->setCurrentIndex(m_model->index(r, c));
                DBGridLang->scrollTo(m_model->index(r, c));
                DBGridLang->setFocus();
                return;
            }
}

void EditorTraducao::MarcaTraduzidos(bool marca) {
    qv::ui::LangTable& t = ui().RegLang;
    const QList<int>& langs = m_model->languages();
    const bool todos = CheckBoxLang->isChecked();
    for (int r = 0; r < t.rowCount(); ++r) {
        bool traduzido = false;
        if (marca && todos) {
            traduzido = !langs.isEmpty();
            for (int l : langs) traduzido = traduzido && !vazia(t.row(r).text[std::size_t(l)]);
        } else if (marca && langs.size() > 1) {
            traduzido = !t.row(r).text[std::size_t(langs[1])].isEmpty();
        } else if (marca && langs.size() == 1) {
            // Source and target are the same language.
            traduzido = !t.row(r).text[std::size_t(langs[0])].isEmpty();
        }
        t.setTraduzido(r, traduzido);
    }
    // Marks never count as changes.
    winlang().SincronizaBotoesLang();
    // Marks are written straight into RegLang, so the grid is repainted here.
    m_model->refresh();
}

void EditorTraducao::HabilitaTraducao(bool estado) {
    CompWinLang& wl = winlang();
    // Every push button in the dialog's tree, including the borrowed Gravar, except Cancelar,
    // Aplicar and Restaurar, whose state is set elsewhere.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b != BtnLangCancelar && b != wl.BtnLangAplicar && b != wl.BtnLangRestaurar)
            b->setEnabled(estado);
    for (QWidget* w : {static_cast<QWidget*>(DBGridLang), static_cast<QWidget*>(CheckBoxLang),
                       static_cast<QWidget*>(wl.ComboBoxLang1),
                       static_cast<QWidget*>(wl.ComboBoxLang2), static_cast<QWidget*>(EditLang)})
        w->setEnabled(estado);
    // Cancelar is hidden in both directions; InicioProcesso shows it again after this call.
    BtnLangCancelar->hide();
    // On enabling, the CompWinLang rules set the borrowed buttons' states again over the blanket
    // enable above.
    if (estado) wl.SincronizaBotoesLang();
}

void EditorTraducao::MostraTotalFrases() {
    int n = ui().RegLang.rowCount();
    if (CheckBoxLang->isChecked()) n *= int(m_model->languages().size());
    setWindowTitle(lang(u8("Tradução")) + QStringLiteral(" - ") + QString::number(n) +
                   lang(u8(" frases")));
}

void EditorTraducao::Alterado() {
    // LangNaoGravado is the shared unsaved flag that GravaSePreciso and the borrowed buttons
    // follow.
    ui().LangNaoGravado = true;
    winlang().SincronizaBotoesLang();
}

void EditorTraducao::GravaSePreciso() {
    // Saves pending edits before files are read, written or sent, so that the file on disk matches
    // the grid.
    if (ui().LangNaoGravado) {
        ui().BtnLangGravarClick();
        winlang().SincronizaBotoesLang();
    }
}

// ---------------------------------------------------------------- files

void EditorTraducao::ImportarLangClick() {
    GravaSePreciso();
    qv::dlg::FileRequest f;
    f.objectName = QStringLiteral("AbreLangDialog");
    f.mode = qv::dlg::FileRequest::Mode::Open;
    f.caption = lang(u8("Abrir arquivo de linguagem..."));
    f.fileName = QStringLiteral("lang.xls");
    f.filter = lang(u8("Arquivo de linguagem")) + QStringLiteral(" (*.xls)");
    // An empty list means the user cancelled; only the first chosen file is used.
    const QStringList escolha = qv::dlg::host().chooseFiles(f);
    if (!escolha.isEmpty()) ImportaLangArquivo(escolha.first());
}

void EditorTraducao::ImportaLangArquivo(const QString& arquivo) {
    if (!QFileInfo::exists(arquivo)) {
        ui().MSGNotFileExists(arquivo);
        return;
    }
    // A file that cannot be read leaves the table as it was.
    if (!ui().ImportaLang(arquivo)) return;
    // The import can change the set of rows, so the row order is reloaded before the marks, the
    // unsaved flag and the caption are updated.
    m_model->reload();
    MarcaTraduzidos(true);
    Alterado();
    MostraTotalFrases();
}

void EditorTraducao::ExportarLangClick() {
    GravaSePreciso();
    qv::dlg::FileRequest f;
    f.objectName = QStringLiteral("SalvarLangDialog");
    f.mode = qv::dlg::FileRequest::Mode::Save;
    f.caption = lang(u8("Salvar arquivo de linguagem como..."));
    f.fileName = QStringLiteral("lang.xls");
    f.filter = lang(u8("Arquivo de linguagem")) + QStringLiteral(" (*.xls)");
    const QStringList escolha = qv::dlg::host().chooseFiles(f);
    if (escolha.isEmpty()) return;
    QString arquivo = escolha.first();
    // A name without an extension gets ".xls": "lang" becomes "lang.xls", while "lang.txt" is kept
    // as it is.
    if (QFileInfo(arquivo).suffix().isEmpty()) arquivo += QStringLiteral(".xls");
    QString erro;
    // A failed write shows the file name and the reason given by writeLangFile; the table itself
    // is not changed.
    if (!qv::ui::writeLangFile(arquivo, ui().RegLang, &erro))
        MessageDlgTraduz(lang(u8("Não foi possível gravar o dicionário de idiomas ")) +
                             QLatin1Char('\'') + arquivo + QStringLiteral("': ") + erro,
                         mtError, mbOKOnly);
}

void EditorTraducao::DownloadLangClick() {
    GravaSePreciso();
    if (MessageDlgTraduz(lang(u8("Você deseja substituir o seu dicionário de idiomas atual pelo "
                                 "existente no site do autor deste programa?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return;
    const QString nome = QStringLiteral("lang.xls");
    // Only a file that reads as a dictionary takes the place of the user's.
    const auto confere = [](const QString& parte) {
        QString erro;
        // readLangFile serves only as a check here; its result is not kept.
        if (qv::ui::readLangFile(parte, &erro)) return true;
        MessageDlgTraduz(lang(u8("Não foi possível ler o dicionário de idiomas ")) +
                             QLatin1Char('\'') + QFileInfo(parte).fileName() +
                             QStringLiteral("': ") + erro,
                         mtError, mbOKOnly);
        return false;
    };
    bool baixou = false;
    {
        // The main window comes back also when the transfer fails (its error goes on up).
        struct Reabilita {
            // Its destructor runs when the block ends, whether BaixarArquivo returns or throws.
            ~Reabilita() { qv::ui::enableMainWindow(true); }
        } reabilita;
        // confere is handed to BaixarArquivo as the check a downloaded file must pass.
        baixou = BaixarArquivo(SiteFabricante() + QStringLiteral("/Langs/Quarvel"), nome, confere);
    }
    // After a successful download, the dictionary at LangFileName() is read into the grid like any
    // import.
    if (baixou) ImportaLangArquivo(ui().LangFileName());
}

void EditorTraducao::EnviarLangClick() {
    GravaSePreciso();
    if (MessageDlgTraduz(lang(u8("Você deseja enviar as suas correções de idioma para o autor "
                                 "deste programa?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return;
    // The attachment is the saved dictionary file, which GravaSePreciso has just brought up to
    // date.
    const QString anexo = ui().LangFileName();
    TEMail& mail = EMail();
    // A single recipient with an empty display name.
    mail.Destinatarios = {{EmailSuporte(), QString()}};
    mail.Assunto = lang(u8("Revisão de idiomas"));
    mail.Corpo = {lang(QStringLiteral("Quarvel")) + QLatin1Char(' ') +
                  qv::part<CompSystem>().GetVersion()};
    mail.Anexos = {anexo};
    SendEmail(true, anexo);
    // The mail object is shared, so it is cleared once the message has been handed to SendEmail.
    mail.Limpa();
}

// ---------------------------------------------------------------- the pop-up menu

void EditorTraducao::PopupMenuTranslatePopup() {
    const QModelIndex i = DBGridLang->currentIndex();
    const int l = m_model->language(i.column());
    // Column-wide and cell clearing need a language column other than Portuguese; clearing a cell
    // also needs text that is not blank.
    const bool idioma = i.isValid() && l >= 0 && l != qv::ui::kLangPt;
    auto* celula = PopupMenuTranslate->findChild<QAction*>(QStringLiteral("LimpaCelula"));
    auto* coluna = PopupMenuTranslate->findChild<QAction*>(QStringLiteral("LimpaColuna"));
    coluna->setEnabled(idioma);
    celula->setEnabled(idioma && !vazia(i.data().toString()));
}

void EditorTraducao::LimpaCelula(int row, int column) {
    const int r = m_model->tableRow(row);
    const int l = m_model->language(column);
    // Grid rows with no table row, the check column (language -1) and Portuguese are ignored. The
    // setters are called only when something changes, and repainting and the unsaved flag are left
    // to callers, so a loop does them once.
    if (r < 0 || l < 0 || l == qv::ui::kLangPt) return;
    qv::ui::LangTable& t = ui().RegLang;
    if (!t.row(r).text[std::size_t(l)].isEmpty()) t.setText(r, l, QString());
    if (t.row(r).Traduzido) t.setTraduzido(r, false);
}

void EditorTraducao::LimpaCelulaClick() {
    const QModelIndex i = DBGridLang->currentIndex();
    if (!i.isValid()) return;
    LimpaCelula(i.row(), i.column());
    m_model->refresh();
    if (!ProcessoAtivo) Alterado();
}

void EditorTraducao::LimpaLinhaClick() {
    const QModelIndex i = DBGridLang->currentIndex();
    if (!i.isValid()) return;
    // Goes over every language column; LimpaCelula skips the Portuguese one.
    for (int c = 1; c < m_model->columnCount(); ++c) LimpaCelula(i.row(), c);
    m_model->refresh();
    if (!ProcessoAtivo) Alterado();
}

void EditorTraducao::InicioProcesso(bool& restaurar) {
    CompWinLang& wl = winlang();
    // Restaurar's enabled state is stored in the caller's variable for FimProcesso; every
    // InicioProcesso must be followed by FimProcesso with that value.
    restaurar = wl.BtnLangRestaurar->isEnabled();
    HabilitaTraducao(false);
    wl.BtnLangRestaurar->setEnabled(false);
    wl.BtnLangRestaurar->hide();
    BtnLangCancelar->show();
    BtnLangCancelar->setEnabled(true);
    ProcessoAtivo = true;
}

void EditorTraducao::FimProcesso(bool restaurar) {
    CompWinLang& wl = winlang();
    // The flag is cleared first, and the table is marked unsaved even when the job was cancelled
    // at once.
    ProcessoAtivo = false;
    m_model->refresh();
    Alterado();
    MostraTotalFrases();
    HabilitaTraducao(true);
    wl.BtnLangRestaurar->show();
    wl.BtnLangRestaurar->setEnabled(restaurar);
}

void EditorTraducao::LimpaColunaClick() {
    const QModelIndex i = DBGridLang->currentIndex();
    const int l = m_model->language(i.column());
    // language(-1) also gives -1, so the check holds with no current cell.
    if (!i.isValid() || l < 0 || l == qv::ui::kLangPt) return;
    if (MessageDlgTraduz(lang(u8("Deseja realmente limpar a coluna?")), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    bool restaurar = false;
    InicioProcesso(restaurar);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Lets a click on "Cancelar" through.
        QCoreApplication::processEvents();
        // After a cancel, the cells already cleared stay cleared.
        if (!ProcessoAtivo) break;
        LimpaCelula(r, i.column());
    }
    FimProcesso(restaurar);
    // Puts back the cell that was current when the command started.
    DBGridLang->setCurrentIndex(i);
}

void EditorTraducao::LimpaTabelaClick() {
    if (MessageDlgTraduz(lang(u8("Deseja realmente limpar a tabela?")), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    const QModelIndex i = DBGridLang->currentIndex();
    bool restaurar = false;
    InicioProcesso(restaurar);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QCoreApplication::processEvents();
        // Same cancel point as LimpaColunaClick, checked once per row.
        if (!ProcessoAtivo) break;
        for (int c = 1; c < m_model->columnCount(); ++c) LimpaCelula(r, c);
    }
    FimProcesso(restaurar);
    if (i.isValid()) DBGridLang->setCurrentIndex(i);
}

void EditorTraducao::RepetirTextoClick() {
    const QModelIndex i = DBGridLang->currentIndex();
    if (!i.isValid()) return;
    qv::dlg::InputRequest q;
    q.objectName = QStringLiteral("RepetirTexto");
    q.caption = lang(u8("Digite o texto"));
    q.prompt = lang(u8("Texto:"));
    // Offers the current cell's text, which may be the Portuguese source; the check column offers
    // an empty text.
    q.initial = i.column() > 0 ? i.data().toString() : QString();
    const std::optional<QString> texto = qv::dlg::host().input(q);
    // A cancelled or empty input changes nothing.
    if (!texto || texto->isEmpty()) return;
    const int r = m_model->tableRow(i.row());
    qv::ui::LangTable& t = ui().RegLang;
    // Writes the same text into every shown language except Portuguese, then marks the row as
    // translated.
    for (int l : m_model->languages())
        if (l != qv::ui::kLangPt && t.row(r).text[std::size_t(l)] != *texto)
            t.setText(r, l, *texto);
    if (!t.row(r).Traduzido) t.setTraduzido(r, true);
    m_model->refresh();
    Alterado();
}

// ---------------------------------------------------------------- machine translation

mt::TranslationRun EditorTraducao::Execucao(mt::TranslationBackend* b) {
    mt::TranslationRun run;
    run.backend = b;
    const QList<int>& langs = m_model->languages();
    // The first shown language is the source, with Portuguese if no language is shown; the others
    // are the targets. {2, 0, 1, 3} gives source 2 and targets {0, 1, 3}.
    run.source = langs.value(0, qv::ui::kLangPt);
    run.targets = langs.mid(1);
    // Pumps events before returning the flag, so that a click on Cancelar is seen during a machine
    // translation.
    run.active = [this] {
        QCoreApplication::processEvents();
        return ProcessoAtivo;
    };
    return run;
}

void EditorTraducao::TraduzLinhaClick() {
    // No current cell gives row -1, which returns at once.
    const int r = m_model->tableRow(DBGridLang->currentIndex().row());
    if (r < 0) return;
    std::unique_ptr<mt::TranslationBackend> b = backend();
    if (!b->enabled()) return;  // no service: nothing sent, nothing changed
    bool restaurar = false;
    InicioProcesso(restaurar);
    // The run holds only a raw pointer; b owns the backend until this method returns.
    mt::TraduzLinha(Execucao(b.get()), ui().RegLang, r);
    FimProcesso(restaurar);
}

void EditorTraducao::TraduzTudoClick() {
    std::unique_ptr<mt::TranslationBackend> b = backend();
    if (!b->enabled()) return;
    const QModelIndex i = DBGridLang->currentIndex();
    bool restaurar = false;
    InicioProcesso(restaurar);
    mt::TraduzTudo(Execucao(b.get()), ui().RegLang);
    FimProcesso(restaurar);
    // Puts back the cell that was current before the translation.
    if (i.isValid()) DBGridLang->setCurrentIndex(i);
}

// ---------------------------------------------------------------- opening

void JanelaTraducao() {
    CompUi& c = ui();
    CompWinLang& wl = winlang();
    wl.FormComponentes();
    // The combo boxes are set before the editor exists, so their signals do not yet reach it.
    wl.ComboBoxLang1->setCurrentIndex(c.Langpt);
    // Collect mode shows Portuguese next to English; else next to the applied language.
    if (!c.Assimilar) wl.ComboBoxLang2->setCurrentIndex(qv::ui::kLangEn);
    {
        EditorTraducao janela(qv::ui::mainWindow());
        // Builds the columns and the caption explicitly, because the changes above happened before
        // the editor connected to the combo boxes.
        janela.ComboBoxLangChange();
        janela.TraducaoActivate();
        // The first row's source cell becomes current.
        if (janela.model()->rowCount() > 0)
            janela.DBGridLang->setCurrentIndex(janela.model()->index(0, 1));
        // The block ends after exec, so the editor's destructor returns the borrowed controls
        // before the target combo box is reset below.
        qv::dlg::host().exec(janela);
    }
    // The target combo box goes back to LangPadrao once the editor is closed.
    wl.ComboBoxLang2->setCurrentIndex(c.LangPadrao);
}

void MenuTraducaoExecute() {
    qv::ui::OperationGate& gate = qv::part<qv::ui::OperationGate>();
    // When the gate refuses, nothing is reloaded and no window opens.
    if (!gate.PassaGate(QStringLiteral("Traducao"),
                        u8("Acessou o ítem \"Tradução\" no menu \"Utilitários\" o usuário: ")))
        return;
    // Called before the window opens.
    ui().ResgataCarregaLangListas(true);
    JanelaTraducao();
}

}  // namespace qv::utilities
