#pragma once

#include <QScrollArea>
#include <functional>

#include "platform/report/Model.h"

class QComboBox;
class QFormLayout;

namespace qv::report {

class Designer;

// The properties of the element selected (or, with none, of the current band); each change is
// one undoable edit.
class PropertyPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit PropertyPanel(Designer& designer, QWidget* parent = nullptr);
    void rebuild();
    // The display-format box of the element selected; null when it takes no format.
    QComboBox* formatBox() const { return m_format; }

private:
    void elementRows(QFormLayout* form, const Element& e);
    void bandRows(QFormLayout* form);
    void change(const QString& what, const std::function<void(Element&)>& f);

    Designer& m_designer;
    QWidget* m_inner = nullptr;
    QComboBox* m_format = nullptr;
    QString m_element;
};

}  // namespace qv::report
