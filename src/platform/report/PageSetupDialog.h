#pragma once

#include <QDialog>

#include "platform/report/Model.h"
#include "platform/widgets/TypedDialog.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QLineEdit;

namespace qv::report {

// "Configurar página": paper, orientation, margins and detail columns.
class PageSetupDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup& page, QWidget* parent = nullptr);
    PageSetup page() const;

    QComboBox* paper() const { return m_paper; }
    QDoubleSpinBox* paperWidth() const { return m_width; }
    QDoubleSpinBox* paperHeight() const { return m_height; }
    QComboBox* orientation() const { return m_orientation; }
    QSpinBox* columns() const { return m_columns; }
    QDoubleSpinBox* columnWidth() const { return m_columnWidth; }
    QLineEdit* columnPositions() const { return m_positions; }

    // The papers offered: name, width and height in mm (portrait).
    struct Paper {
        const char* name;
        double width, height;
    };
    static const std::vector<Paper>& papers();

    // Checks the margins and column positions before closing.
    bool acceptTyped() override;  // after the edit has ended (TypedDialog)

private:
    void paperChosen(int index);

    QComboBox* m_paper;
    QDoubleSpinBox *m_width, *m_height;
    QComboBox* m_orientation;
    QDoubleSpinBox *m_top, *m_bottom, *m_left, *m_right;
    QSpinBox* m_columns;
    QDoubleSpinBox* m_columnWidth;
    QLineEdit* m_positions;
    QComboBox* m_order;
};

}  // namespace qv::report
