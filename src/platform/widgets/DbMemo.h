#pragma once

#include <QPlainTextEdit>

#include "platform/widgets/FieldLink.h"

namespace qv::widgets {

// Plain text of a memo (or text) field.
class DbMemo : public QPlainTextEdit, public DataAware {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
};

}  // namespace qv::widgets
