#include "platform/widgets/DbMemo.h"

namespace qv::widgets {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { setPlainText(f ? f->asString() : QString()); };
    m_link->onStore = [this](db::Field& f) { f.setText(toPlainText()); };
    m_link->onReadOnly = [this](bool ro) { setReadOnly(ro); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_link->userChanged(); });
    setReadOnly(true);
}

}  // namespace qv::widgets
