// The packages window: the categories above, the packages of the highlighted category below.
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "data/CompData.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"

using qv::ui::lang;

namespace {

// Builds a read-only grid: editing is off, a click selects the whole row, Tab moves between cells
// and the columns cannot be dragged. Only the upper grid passes hand as true and gets the pointing
// cursor.
qv::models::DbGrid* grade(QWidget* parent, const char* name, qv::db::DataSource* source,
                          QRect geometry, bool hand) {
    // The grid is a child of the dialog, so it is destroyed with it; the QPointer members that
    // hold it become null at that point.
    auto* g = new qv::models::DbGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(geometry);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setTabKeyNavigation(true);
    g->horizontalHeader()->setSectionsMovable(false);
    g->setToolTip(lang("Clique no registro para selecioná-lo"));
    if (hand) g->setCursor(Qt::PointingHandCursor);
    g->setDataSource(source);
    return g;
}

// Builds a push button whose caption and tooltip go through lang. It has autoDefault off, so a
// focused button does not become the dialog's default and Enter in a grid does not press it.
QPushButton* botao(QWidget* parent, const char* name, const char* caption, const char* hint,
                   QRect geometry) {
    auto* b = new QPushButton(lang(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setToolTip(lang(hint));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Builds the modal dialog on the stack and wires it. It sets the field labels, computes its size
// and then blocks in exec until the window is closed. When the method returns, the form and all
// its children are gone, so the QPointer members are null again. The upper grid shows source and
// the lower grid always shows DsTBPacotes.
void CompRegisters::CriaJanelaDoubleTable(qv::db::DataSource* source) {
    DMData& dm = qv::part<DMData>();
    QDialog form(qv::ui::mainWindow());
    form.setObjectName(QStringLiteral("TDoubleTableForm"));
    form.resize(609, 561);
    form.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Only the categories query gets a caption; any other source leaves the window untitled.
    if (source == &dm.DsQryCateg) form.setWindowTitle(lang("Pacotes de Preços:"));

    auto* label = new QLabel(lang("Lista de Categorias:"), &form);
    label->setGeometry(5, 3, 140, 13);
    DoubleTableTB1Grid = grade(&form, "DoubleTableTB1Grid", source, {5, 20, 600, 233}, true);
    QPushButton* tb1Cad = botao(&form, "DoubleTableTB1CadBtn", "&Cadastro",
                                "Exibe opções de cadastro", {5, 255, 75, 25});
    QPushButton* tb1Exp =
        botao(&form, "DoubleTableTB1ExpBtn", "&Exportar", "Exporta a tabela", {81, 255, 75, 25});
    QPushButton* tb1Fil =
        botao(&form, "DoubleTableTB1FilBtn", "F&iltrar", "Filtra a tabela", {157, 255, 75, 25});
    // The label's text is set by DoubleTableTB1GridRowChanged, not here.
    DoubleTableLB = new QLabel(&form);
    DoubleTableLB->setObjectName(QStringLiteral("DoubleTableLB"));
    DoubleTableLB->setGeometry(5, 284, 599, 13);
    DoubleTableTB2Grid =
        grade(&form, "DoubleTableTB2Grid", &dm.DsTBPacotes, {5, 301, 600, 233}, false);
    DoubleTableTB2CadBtn = botao(&form, "DoubleTableTB2CadBtn", "Ca&dastro",
                                 "Exibe opções de cadastro", {5, 536, 75, 25});
    DoubleTableTB2ExpBtn =
        botao(&form, "DoubleTableTB2ExpBtn", "E&xportar", "Exporta a tabela", {81, 536, 75, 25});
    DoubleTableTB2FilBtn =
        botao(&form, "DoubleTableTB2FilBtn", "Fi&ltrar", "Filtra a tabela", {157, 536, 75, 25});
    QPushButton* fechar =
        botao(&form, "DoubleTableFecharBtn", "&Fechar", "Fecha a janela", {530, 536, 75, 25});
    // Tab runs through the upper grid and its buttons, then through the lower grid and its
    // buttons, and ends on Fechar.
    QWidget::setTabOrder(DoubleTableTB1Grid, tb1Cad);
    QWidget::setTabOrder(tb1Cad, tb1Exp);
    QWidget::setTabOrder(tb1Exp, tb1Fil);
    QWidget::setTabOrder(tb1Fil, DoubleTableTB2Grid);
    QWidget::setTabOrder(DoubleTableTB2Grid, DoubleTableTB2CadBtn);
    QWidget::setTabOrder(DoubleTableTB2CadBtn, DoubleTableTB2ExpBtn);
    QWidget::setTabOrder(DoubleTableTB2ExpBtn, DoubleTableTB2FilBtn);
    QWidget::setTabOrder(DoubleTableTB2FilBtn, fechar);

    // Both Cadastro buttons share one handler, which tells them apart by objectName. The names
    // given in botao must therefore stay as they are.
    for (QPushButton* b : {tb1Cad, DoubleTableTB2CadBtn.data()})
        QObject::connect(b, &QPushButton::clicked, &form, [this, b] { DoubleTableCadBtnClick(b); });
    // Export and filter run the actions "ExportaGrade" and "FilterRegRelatEdit" while they exist.
    for (QPushButton* b : {tb1Exp, DoubleTableTB2ExpBtn.data()}) {
        // This is only the starting state. For the lower pair, DoubleTableTB1GridRowChanged also
        // requires at least one package and sets the state again on every row change.
        b->setEnabled(qv::part<CompUi>().AcaoDisponivel(QStringLiteral("ExportaGrade")));
        QObject::connect(b, &QPushButton::clicked, &form, [this, b] { DoubleTableExpBtnClick(b); });
    }
    for (QPushButton* b : {tb1Fil, DoubleTableTB2FilBtn.data()}) {
        b->setEnabled(qv::part<CompUi>().AcaoDisponivel(QStringLiteral("FilterRegRelatEdit")));
        QObject::connect(b, &QPushButton::clicked, &form, [this, b] { DoubleTableFilBtnClick(b); });
    }
    // Fechar rejects the dialog, which ends exec.
    QObject::connect(fechar, &QPushButton::clicked, &form, &QDialog::reject);
    // Every scroll of the upper dataset refilters the packages. The form is the context object, so
    // the connection ends when the form is destroyed.
    if (source && source->dataSet())
        QObject::connect(source->dataSet(), &qv::db::Dataset::scrolled, &form,
                         [this] { DoubleTableTB1GridRowChanged(); });
    // The first run sets the filter, the lower buttons and the label before the window is shown.
    DoubleTableTB1GridRowChanged();
    // The grids' titles are the fields' labels, in the window's language; the tables were closed
    // at the module capture.
    const std::pair<const char*, const char*> rotulos[] = {
        {"CAT_CODCATEGORIA", "Código"},
        {"CAT_CATEGORIA", "Categoria"},
        {"PCT_CODPACOTE", "Código do Pacote"},
        {"PCT_CODCATEGORIA", "Código da Categoria"},
        {"PCT_NOME", "Nome do Pacote"},
        {"PCT_HORADIARIA", "Horário de Vencimento da Diária"},
        {"PCT_VALORDIARIA1", "Valor da Diária"},
        {"PCT_PORHORA1", "Valor por Hora"},
        {"PCT_PORMINUTO1", "Valor por Minuto"},
        {"PCT_ATEPESSOAS", "Qtd. Pessoas"},
        {"PCT_VALORDIARIA2", "Acima"},
        {"PCT_PORHORA2", "Valor por Hora"},
        {"PCT_PORMINUTO2", "Valor por Minuto"},
        {"PCT_COBRVLREXTRA", "Cobrar Valores Extras por cada Hóspede Excedente?"},
        {"PCT_VALOREXTRA", "Valor Extra por Excedente"},
    };
    // The same list goes to both datasets, and a field name that a dataset lacks is skipped. The
    // category labels therefore land only on the upper dataset, and the PCT_ labels only on
    // TBPacotes. A null source is skipped.
    for (qv::db::Dataset* ds :
         {source ? source->dataSet() : nullptr, static_cast<qv::db::Dataset*>(&dm.TBPacotes)}) {
        if (!ds) continue;
        for (const auto& [campo, rotulo] : rotulos)
            if (qv::db::Field* f = ds->findField(QString::fromLatin1(campo)))
                f->setDisplayLabel(QString::fromUtf8(rotulo));
    }
    // The texts are then captured for both datasets in CompUi's LangPadrao. A null source passes
    // nullptr here.
    CompWinLang& captura = qv::part<CompWinLang>();
    const int idioma = qv::part<CompUi>().LangPadrao;
    captura.CapturaTextosCampos(source ? source->dataSet() : nullptr, idioma);
    captura.CapturaTextosCampos(&dm.TBPacotes, idioma);

    // The size is computed after all children exist and before exec shows the form.
    qv::part<CompRecords>().CalculaTamanhoJanela(&form);
    qv::dlg::host().exec(form);
}

// Returns at once unless the lower grid exists and still shows DsTBPacotes, which holds only while
// the window built above is open.
void CompRegisters::DoubleTableTB1GridRowChanged() {
    DMData& dm = qv::part<DMData>();
    if (!DoubleTableTB2Grid || DoubleTableTB2Grid->dataSource() != &dm.DsTBPacotes) return;
    // A closed or empty query leaves code empty, and FiltroPacotes is then called with an empty
    // string.
    const bool hasCategory = dm.QryCateg.active() && !dm.QryCateg.isEmpty();
    const QString code =
        hasCategory ? dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString() : QString();
    // The packages of the highlighted category; a category without packages still takes its first
    // one through the package button.
    dm.TBPacotes.setFilter(DMRegisters::FiltroPacotes(code));
    // Packages are counted after the new filter is applied, so the state reflects the highlighted
    // category.
    const bool packages = dm.TBPacotes.active() && !dm.TBPacotes.isEmpty();
    CompUi& comp = qv::part<CompUi>();
    // Adding packages needs a highlighted category. Exporting and filtering need at least one
    // package and the action to be available.
    if (DoubleTableTB2CadBtn) DoubleTableTB2CadBtn->setEnabled(hasCategory);
    if (DoubleTableTB2ExpBtn)
        DoubleTableTB2ExpBtn->setEnabled(packages &&
                                         comp.AcaoDisponivel(QStringLiteral("ExportaGrade")));
    if (DoubleTableTB2FilBtn)
        DoubleTableTB2FilBtn->setEnabled(packages &&
                                         comp.AcaoDisponivel(QStringLiteral("FilterRegRelatEdit")));
    // When the category has packages, the label ends with its CAT_CATEGORIA passed through
    // quoteLiteral and a colon. Otherwise it shows the general title.
    if (DoubleTableLB)
        DoubleTableLB->setText(
            packages
                ? comp.CadastraLang(QStringLiteral("Lista dos pacotes de preços da categoria ")) +
                      qv::db::quoteLiteral(
                          dm.QryCateg.field(QStringLiteral("CAT_CATEGORIA")).asString()) +
                      QStringLiteral(":")
                : comp.CadastraLang(QStringLiteral("Lista dos pacotes de preços:")));
}

// Any std::exception from either branch is reported to CompErrors together with the button. A null
// sender does nothing.
void CompRegisters::DoubleTableCadBtnClick(QPushButton* sender) {
    if (!sender) return;
    DMData& dm = qv::part<DMData>();
    try {
        if (sender->objectName() == QLatin1String("DoubleTableTB1CadBtn")) {
            // The upper button opens the category window only if the gate's inner door
            // "Categoria1" opens; otherwise nothing runs.
            const qv::ui::InnerDoor aberta =
                qv::part<qv::ui::OperationGate>().PortaInterna(QStringLiteral("Categoria1"));
            if (!aberta) return;
            // TBCateg is opened for the length of this block through an OpenScope in Restore mode.
            qv::db::OpenScope categorias({&dm.TBCateg}, qv::db::OpenScope::Mode::Restore);
            // The table is placed on the highlighted category so the record view opens on it. An
            // empty query leaves the table where it is.
            if (!dm.QryCateg.isEmpty())
                dm.TBCateg.locate(QStringLiteral("CAT_CODCATEGORIA"),
                                  dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString());
            // Whatever record TBCateg ends on after the view closes gives the code read next.
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditCategReg"));
            // A category just added becomes the highlighted one.
            const QString code =
                dm.TBCateg.isEmpty()
                    ? QString()
                    : dm.TBCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
            // The query is reopened so that edits and new categories show, then moved back to that
            // code. The refresh after it refilters the packages for it.
            dm.FechaAbre(dm.QryCateg);
            if (!code.isEmpty()) dm.QryCateg.locate(QStringLiteral("CAT_CODCATEGORIA"), code);
            DoubleTableTB1GridRowChanged();
            return;
        }
        if (sender->objectName() == QLatin1String("DoubleTableTB2CadBtn")) {
            // Without a highlighted category there is nothing to attach a package to, so only
            // MsgNotList is shown.
            if (!dm.QryCateg.active() || dm.QryCateg.isEmpty()) {
                qv::part<CompUi>().MsgNotList();
                return;
            }
            // The highlighted category's code is left in dm.Codigo before the package window
            // opens.
            dm.Codigo = dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditRegPacote"));
            // Packages may have been added or deleted, so the lower grid's state and label are
            // recomputed.
            DoubleTableTB1GridRowChanged();
        }
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(sender, e);
    }
}

// The sender is ignored: both export buttons run the same "ExportaGrade" action.
void CompRegisters::DoubleTableExpBtnClick(QPushButton*) {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("ExportaGrade"));
}

// As with export, both filter buttons run "FilterRegRelatEdit" regardless of which one was
// pressed.
void CompRegisters::DoubleTableFilBtnClick(QPushButton*) {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("FilterRegRelatEdit"));
}
