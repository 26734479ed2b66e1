/*
 * Edits a PageSetup in a dialog: the constructor builds the paper, margin and column groups and
 * loads the given values, page() reads the widgets back, and acceptTyped refuses values that leave
 * no room or give a mismatched list of column positions. The paper list and the width and height
 * boxes are kept in step: choosing a standard paper fills in its size, and editing the size to
 * anything that is not a listed paper switches the list to the custom entry. The signal
 * connections are made only after the initial values are loaded, so loading never changes the
 * choice of paper.
 */
#include "platform/report/PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/format/Format.h"
#include "platform/report/Messages.h"
#include "platform/report/Texts.h"

namespace qv::report {

namespace {

// A millimetre box with three decimals and a step of 1 mm; the object name lets the box be found
// by name.
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double min, double max) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(3);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

}  // namespace

// Built once. Its order matches the first combo indexes (0 to 3), which paperChosen relies on.
const std::vector<PageSetupDialog::Paper>& PageSetupDialog::papers() {
    static const std::vector<Paper> list = {
        {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
    return list;
}

PageSetupDialog::PageSetupDialog(const PageSetup& page, QWidget* parent)
    : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("ReportPageSetup"));
    setWindowTitle(report::lang("Configurar página"));

    auto* paperBox = new QGroupBox(report::lang("Papel"), this);
    auto* pf = new QFormLayout(paperBox);
    m_paper = new QComboBox(paperBox);
    m_paper->setObjectName(QStringLiteral("PagePaper"));
    for (const Paper& p : papers())
        m_paper->addItem(QString::fromLatin1(p.name), QString::fromLatin1(p.name));
    // The custom entry always comes last, with data "Custom".
    m_paper->addItem(report::lang("Personalizado"), QStringLiteral("Custom"));
    m_width = millimetres(paperBox, "PageWidth", 10, 5000);
    m_height = millimetres(paperBox, "PageHeight", 10, 5000);
    m_orientation = new QComboBox(paperBox);
    m_orientation->setObjectName(QStringLiteral("PageOrientation"));
    m_orientation->addItem(report::lang("Retrato"));
    m_orientation->addItem(report::lang("Paisagem"));
    pf->addRow(report::lang("Tamanho:"), m_paper);
    pf->addRow(report::lang("Largura:"), m_width);
    pf->addRow(report::lang("Altura:"), m_height);
    pf->addRow(report::lang("Orientação:"), m_orientation);

    auto* marginBox = new QGroupBox(report::lang("Margens"), this);
    auto* mf = new QFormLayout(marginBox);
    m_top = millimetres(marginBox, "PageMarginTop", 0, 1000);
    m_bottom = millimetres(marginBox, "PageMarginBottom", 0, 1000);
    m_left = millimetres(marginBox, "PageMarginLeft", 0, 1000);
    m_right = millimetres(marginBox, "PageMarginRight", 0, 1000);
    mf->addRow(report::lang("Superior:"), m_top);
    mf->addRow(report::lang("Inferior:"), m_bottom);
    mf->addRow(report::lang("Esquerda:"), m_left);
    mf->addRow(report::lang("Direita:"), m_right);

    auto* columnBox = new QGroupBox(report::lang("Colunas"), this);
    auto* cf = new QFormLayout(columnBox);
    m_columns = new QSpinBox(columnBox);
    m_columns->setObjectName(QStringLiteral("PageColumns"));
    m_columns->setRange(1, 50);
    m_columnWidth = millimetres(columnBox, "PageColumnWidth", 0, 5000);
    m_positions = new QLineEdit(columnBox);
    m_positions->setObjectName(QStringLiteral("PageColumnPositions"));
    m_order = new QComboBox(columnBox);
    m_order->setObjectName(QStringLiteral("PageColumnOrder"));
    m_order->addItem(report::lang("Na horizontal, depois na vertical"));
    m_order->addItem(report::lang("Na vertical, depois na horizontal"));
    cf->addRow(report::lang("Quantidade:"), m_columns);
    cf->addRow(report::lang("Largura:"), m_columnWidth);
    cf->addRow(report::lang("Posições (mm):"), m_positions);
    cf->addRow(report::lang("Ordem:"), m_order);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(paperBox);
    main->addWidget(marginBox);
    main->addWidget(columnBox);
    main->addWidget(buttons);

    const int paper = m_paper->findData(page.paperName);
    // A name that is not in the list selects the last item, the custom entry.
    m_paper->setCurrentIndex(paper >= 0 ? paper : m_paper->count() - 1);
    m_width->setValue(page.paperWidth);
    m_height->setValue(page.paperHeight);
    m_orientation->setCurrentIndex(page.landscape ? 1 : 0);
    m_top->setValue(page.marginTop);
    m_bottom->setValue(page.marginBottom);
    m_left->setValue(page.marginLeft);
    m_right->setValue(page.marginRight);
    m_columns->setValue(page.columns);
    m_columnWidth->setValue(page.columnWidth);
    QStringList positions;
    // The positions are shown joined by "; "; page() splits them on ';' and trims each part.
    for (double p : page.columnPositions) positions << fmt::floatToStr(p);
    m_positions->setText(positions.join(QStringLiteral("; ")));
    m_order->setCurrentIndex(page.columnsAcrossFirst ? 0 : 1);
    connect(m_paper, &QComboBox::activated, this, &PageSetupDialog::paperChosen);
    // The combo is left alone when width and height exactly equal a listed paper's portrait size;
    // otherwise it switches to Custom. For example, changing A4's width to 211 selects Custom.
    const auto custom = [this] {
        const int index = m_paper->findData(QStringLiteral("Custom"));
        for (size_t i = 0; i < papers().size(); ++i)
            if (papers()[i].width == m_width->value() && papers()[i].height == m_height->value())
                return;
        m_paper->setCurrentIndex(index);
    };
    connect(m_width, &QDoubleSpinBox::valueChanged, this, custom);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, custom);
}

void PageSetupDialog::paperChosen(int index) {
    // The custom entry, or any index past the listed papers, leaves the sizes as they are.
    if (index < 0 || index >= int(papers().size())) return;
    m_width->setValue(papers()[size_t(index)].width);
    m_height->setValue(papers()[size_t(index)].height);
    // Setting the width first can pass through a size that is no paper. Going from A4 to A5 gives
    // 148 × 297, which switches the combo to Custom, so the chosen index is selected again here.
    m_paper->setCurrentIndex(index);
}

// Builds the setup from the widgets' current values.
PageSetup PageSetupDialog::page() const {
    PageSetup p;
    p.paperName = m_paper->currentData().toString();
    p.paperWidth = m_width->value();
    p.paperHeight = m_height->value();
    p.landscape = m_orientation->currentIndex() == 1;
    p.marginTop = m_top->value();
    p.marginBottom = m_bottom->value();
    p.marginLeft = m_left->value();
    p.marginRight = m_right->value();
    p.columns = m_columns->value();
    p.columnWidth = m_columnWidth->value();
    // Empty parts and parts that do not parse are dropped: "10; ; x; 20" gives [10, 20].
    for (const QString& part : m_positions->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = fmt::strToFloat(part.trimmed(), &ok);
        if (ok) p.columnPositions.push_back(v);
    }
    p.columnsAcrossFirst = m_order->currentIndex() == 0;
    return p;
}

// The margins must leave some height and width on the page. When any positions are typed, their
// count must equal the number of columns: 3 columns with "10; 80" fails. An unparsable part also
// lowers the count and so fails this check.
bool PageSetupDialog::acceptTyped() {
    const PageSetup p = page();
    QString problem;
    if (p.marginTop + p.marginBottom >= p.pageHeight() ||
        p.marginLeft + p.marginRight >= p.pageWidth())
        problem = report::lang("As margens não deixam espaço na página.");
    else if (!m_positions->text().trimmed().isEmpty() && int(p.columnPositions.size()) != p.columns)
        problem = report::lang("Informe uma posição para cada coluna, separadas por \";\".");
    if (!problem.isEmpty()) {
        // Shows the message; returning false keeps the dialog open.
        notify(QStringLiteral("PageSetupProblem"), problem);
        return false;
    }
    return true;
}

}  // namespace qv::report
