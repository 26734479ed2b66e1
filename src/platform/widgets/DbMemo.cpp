#include "platform/widgets/DbMemo.h"

#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace qv::widgets {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) {
        m_max = f && f->dataType() == db::DataType::String && f->size() > 0 ? f->size() : 0;
        m_loading = true;
        setPlainText(f ? f->asString() : QString());
        m_loading = false;
    };
    m_link->onStore = [this](db::Field& f) { f.setText(toPlainText()); };
    m_link->onReadOnly = [this](bool ro) { setReadOnly(ro); };
    connect(document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
        m_addedAt = at;
        m_added = added;
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) keepToWidth();
        m_link->userChanged();
    });
    setReadOnly(true);
}

void DbMemo::keepToWidth() {
    const QString text = toPlainText();
    const int excess = int(text.size()) - m_max;
    if (m_max <= 0 || excess <= 0) return;
    const int added = std::clamp(m_added, 0, std::max(0, int(text.size()) - m_addedAt));
    // Longer already before this change (a value that came from elsewhere): the field cuts it
    // when it is stored, and says so.
    if (added < excess) return;
    const QSignalBlocker block(this);
    // Of what was typed or pasted, only what fits stays, in whole characters.
    const int room = added - excess;
    const int keep = room > 0 ? int(db::cutText(text.mid(m_addedAt, added), room).size()) : 0;
    QTextCursor c(document());
    c.setPosition(m_addedAt + keep);
    c.setPosition(m_addedAt + added, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
}

}  // namespace qv::widgets
