/*
 * Binds a check box to a field. load turns a Boolean field, or a text field matched against the
 * checked and unchecked value lists, into a check state, and store writes the state back. The
 * field link calls both and reports read-only, which nextCheckState honours by refusing to toggle.
 * Changing either value list reloads the field so the shown state follows the new texts.
 */
#include "platform/widgets/DbCheckBox.h"

namespace qv::widgets {

namespace {
// Only string and memo fields are matched against the value lists; every other type goes through
// asBoolean and setAsBoolean.
bool isText(const db::Field& f) {
    return f.dataType() == db::DataType::String || f.dataType() == db::DataType::Memo;
}

// Empty parts are kept, so "S;;N" gives three entries, the middle one empty.
QStringList splitValues(const QString& values) {
    QStringList out;
    for (const QString& v : values.split(QLatin1Char(';'))) out << v.trimmed();
    return out;
}
}  // namespace

DbCheckBox::DbCheckBox(QWidget* parent) : DbCheckBox(QString(), parent) {}

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { m_readOnly = ro; };
    // Every state change notifies the link, including changes load itself makes.
    connect(this, &QCheckBox::stateChanged, this, [this] { m_link->userChanged(); });
}

void DbCheckBox::setValueChecked(const QString& values) {
    m_checked = splitValues(values);
    m_link->reload();
}

void DbCheckBox::setValueUnchecked(const QString& values) {
    m_unchecked = splitValues(values);
    m_link->reload();
}

void DbCheckBox::nextCheckState() {
    if (m_readOnly) return;
    // A click only swaps checked and unchecked, so the user never reaches the grayed state; only
    // load sets it.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void DbCheckBox::load(db::Field* f) {
    setTristate(m_allowGrayed);
    if (!f || f->isNull()) {
        setCheckState(m_allowGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    if (!isText(*f)) {
        setCheckState(f->asBoolean() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    const QString v = f->asString().trimmed();
    if (m_checked.contains(v, Qt::CaseInsensitive))
        setCheckState(Qt::Checked);
    else if (m_unchecked.contains(v, Qt::CaseInsensitive) || !m_allowGrayed)
        setCheckState(Qt::Unchecked);
    else
        setCheckState(Qt::PartiallyChecked);
}

void DbCheckBox::store(db::Field& f) {
    if (checkState() == Qt::PartiallyChecked) {
        // The grayed state writes a null field.
        f.clear();
    } else if (isText(f)) {
        // The first listed text is written; an empty list writes an empty string.
        f.setAsString(isChecked() ? m_checked.value(0) : m_unchecked.value(0));
    } else {
        f.setAsBoolean(isChecked());
    }
}

}  // namespace qv::widgets
