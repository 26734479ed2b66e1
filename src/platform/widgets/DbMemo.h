#pragma once

#include <QPlainTextEdit>

#include "platform/widgets/FieldLink.h"

namespace qv::widgets {

// Plain text of a memo (or text) field. Over a text column of a declared width it takes no more
// than the column holds.
class DbMemo : public QPlainTextEdit, public DataAware {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    int maxLength() const { return m_max; }  // 0: no limit

private:
    void keepToWidth();
    int m_max = 0;
    int m_addedAt = 0, m_added = 0;  // the last change of the text
    bool m_loading = false;
};

}  // namespace qv::widgets
