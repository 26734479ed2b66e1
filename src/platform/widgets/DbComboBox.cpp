#include "platform/widgets/DbComboBox.h"

#include "platform/widgets/DbEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace qv::widgets {

namespace {
bool sameKey(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull()) return false;
    return a.toString() == b.toString();
}
}  // namespace

// ---------------------------------------------------------------- DbComboBox

DbComboBox::DbComboBox(QWidget* parent) : QComboBox(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { applyReadOnly(ro); };
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_link->userChanged(); });
    connect(this, &QComboBox::editTextChanged, this, [this] { m_link->userChanged(); });
}

void DbComboBox::setEditable(bool editable) {
    {
        const QSignalBlocker block(this);
        QComboBox::setEditable(editable);
        if (editable) {
            setInsertPolicy(QComboBox::NoInsert);
            keepWholeCharacters(lineEdit());
        }
    }
    applyReadOnly(m_readOnly);
    m_link->reload();
}

void DbComboBox::setItems(const QStringList& items) {
    m_items = items;
    m_link->reload();
}

void DbComboBox::load(db::Field* f) {
    const QStringList items = !m_items.isEmpty() ? m_items : (f ? f->pickList() : QStringList());
    QStringList now;
    for (int i = 0; i < count(); ++i) now << itemText(i);
    if (now != items) {
        clear();
        addItems(items);
    }
    if (lineEdit())
        lineEdit()->setMaxLength(
            f && f->dataType() == db::DataType::String && f->size() > 0 ? f->size() : 32767);
    const QString value = f ? f->asString() : QString();
    const int at = value.isEmpty() ? -1 : findText(value, Qt::MatchFixedString);
    setCurrentIndex(at);
    if (isEditable()) setEditText(at >= 0 ? itemText(at) : value);
}

void DbComboBox::store(db::Field& f) {
    f.setText(isEditable() ? currentText() : (currentIndex() < 0 ? QString() : currentText()));
}

void DbComboBox::applyReadOnly(bool ro) {
    m_readOnly = ro;
    if (lineEdit()) lineEdit()->setReadOnly(ro);
}

void DbComboBox::showPopup() {
    if (!m_readOnly) QComboBox::showPopup();
}

void DbComboBox::keyPressEvent(QKeyEvent* e) {
    if (m_readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DbComboBox::wheelEvent(QWheelEvent* e) {
    if (m_readOnly) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

// ---------------------------------------------------------------- DbLookupCombo

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { m_readOnly = ro; };
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_link->userChanged(); });
}

void DbLookupCombo::setLookupSource(db::DataSource* source) {
    if (m_lookup == source) return;
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    if (m_ownSource && m_ownSource != source) {
        delete m_ownSource;
        m_ownSource = nullptr;
    }
    m_lookup = source;
    if (source) {
        m_links << connect(source, &db::DataSource::dataChanged, this, &DbLookupCombo::rebuild);
        m_links << connect(source, &db::DataSource::stateChanged, this, &DbLookupCombo::rebuild);
        m_links << connect(source, &db::DataSource::dataSetReplaced, this, &DbLookupCombo::rebuild);
    }
    rebuild();
}

void DbLookupCombo::setLookupDataSet(db::Dataset* ds) {
    auto* own = new db::DataSource(ds, QStringLiteral("lookup"), this);
    setLookupSource(own);
    m_ownSource = own;
}

void DbLookupCombo::setKeyField(const QString& name) {
    m_keyField = name;
    rebuild();
}

void DbLookupCombo::setListField(const QString& name) {
    m_listField = name;
    rebuild();
}

// Reads the list from the lookup dataset's rows (its cursor stays), keeping the choice.
void DbLookupCombo::rebuild() {
    const QVariant chosen = currentKey();
    const bool keep = m_link->modified();
    {
        const QSignalBlocker block(this);
        clear();
        const db::Dataset* ds = m_lookup ? m_lookup->dataSet() : nullptr;
        const db::Field* key = ds && ds->active() ? ds->findField(m_keyField) : nullptr;
        const db::Field* list =
            ds && ds->active() ? ds->findField(m_listField.isEmpty() ? m_keyField : m_listField)
                               : nullptr;
        if (key && list) {
            for (int row = 0; row < ds->recordCount(); ++row) {
                try {
                    addItem(ds->displayTextAt(row, *list), ds->valueAt(row, *key));
                } catch (const std::exception&) {
                    addItem(QString(), ds->valueAt(row, *key));
                }
            }
        }
        if (keep) setCurrentIndex(indexOfKey(chosen));
    }
    if (!keep) m_link->reload();
}

int DbLookupCombo::indexOfKey(const QVariant& key) const {
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), key)) return i;
    return -1;
}

QVariant DbLookupCombo::currentKey() const {
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

bool DbLookupCombo::selectKey(const QVariant& key) {
    const int at = indexOfKey(key);
    if (at < 0) return false;
    setCurrentIndex(at);
    return currentIndex() == at;
}

void DbLookupCombo::load(db::Field* f) {
    setCurrentIndex(f ? indexOfKey(f->value()) : -1);
}

void DbLookupCombo::store(db::Field& f) {
    const QVariant key = currentKey();
    if (!key.isValid() || key.isNull())
        f.clear();
    else
        f.setValue(key);
}

void DbLookupCombo::showPopup() {
    if (!m_readOnly) QComboBox::showPopup();
}

void DbLookupCombo::keyPressEvent(QKeyEvent* e) {
    if (m_readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && currentIndex() >= 0) {
        setCurrentIndex(-1);
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DbLookupCombo::wheelEvent(QWheelEvent* e) {
    if (m_readOnly) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

}  // namespace qv::widgets
