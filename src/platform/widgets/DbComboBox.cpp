/*
 * Binds two combo boxes to fields through the field link. DbComboBox offers the field's pick list
 * or a fixed item list and writes the chosen or typed text. DbLookupCombo shows the records of a
 * lookup data source through LookupItems. That list model reads the dataset a page at a time and
 * adds records found by key or prefix on demand, and the combo writes the chosen record's key.
 * Both refuse popups, keys and the wheel while read-only. rebuild resets the model whenever the
 * source, its data or state, or the key or list field changes, and then either keeps a modified
 * choice or reloads from the field.
 */
#include "platform/widgets/DbComboBox.h"

#include "platform/widgets/DbEdit.h"

#include "platform/db/PrefixLookup.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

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
        // Signals stay blocked while the line edit is created, so the switch is not reported as a
        // user change. Read-only and the field value are then applied again to the new line edit.
        const QSignalBlocker block(this);
        QComboBox::setEditable(editable);
        if (editable) {
            // Typed text is not added as an item, so the list stays the pick list.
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
    // Items are replaced only when their texts differ, so reloading with the same list leaves the
    // model alone.
    if (now != items) {
        clear();
        addItems(items);
    }
    if (lineEdit())
        lineEdit()->setMaxLength(
            f && f->dataType() == db::DataType::String && f->size() > 0 ? f->size() : 32767);
    const QString value = f ? f->asString() : QString();
    // MatchFixedString matches the whole text in any case. A field holding "abc" selects item
    // "ABC", and the editable box shows the item's spelling. An empty value or no match gives -1,
    // which clears the choice.
    const int at = value.isEmpty() ? -1 : findText(value, Qt::MatchFixedString);
    setCurrentIndex(at);
    // An editable box shows a value that is not in the list as it is.
    if (isEditable()) setEditText(at >= 0 ? itemText(at) : value);
}

void DbComboBox::store(db::Field& f) {
    // A non-editable box with no choice writes an empty text; an editable box writes whatever is
    // typed.
    f.setText(isEditable() ? currentText() : (currentIndex() < 0 ? QString() : currentText()));
}

void DbComboBox::applyReadOnly(bool ro) {
    m_readOnly = ro;
    // A non-editable box has no line edit, so its read-only state rests on showPopup,
    // keyPressEvent and wheelEvent.
    if (lineEdit()) lineEdit()->setReadOnly(ro);
}

void DbComboBox::showPopup() {
    if (!m_readOnly) QComboBox::showPopup();
}

void DbComboBox::keyPressEvent(QKeyEvent* e) {
    // Tab and Backtab still pass, so focus can leave a read-only box.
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

// The records a lookup combo has read: the dataset's rows in its order, a page at a time, and
// any record chosen by key or by prefix before its page came, after those read until then (its
// row is skipped when its page comes).
class LookupItems : public QAbstractListModel {
public:
    // Counts only new items: rows skipped as already listed do not use up a page.
    static constexpr int kPage = 50;
    using QAbstractListModel::QAbstractListModel;

    // Forgets the items and reads the first page of the source's dataset.
    void reset(db::DataSource* source, const QString& keyField, const QString& listField) {
        beginResetModel();
        m_items.clear();
        m_at.clear();
        m_next = 0;
        m_source = source;
        m_key = keyField;
        // With no list field the key itself is shown.
        m_list = listField.isEmpty() ? keyField : listField;
        // Without an active dataset holding both fields the model is empty and at its end, so
        // canFetchMore reports nothing.
        m_end = !fields();
        if (!m_end) readPage();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_items.size())) return {};
        const Item& it = m_items[size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole) return it.text;
        if (role == Qt::UserRole) return it.key;
        return {};
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && !m_end;
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid() || m_end) return;
        std::vector<Item> got = readRows();
        // readRows returns nothing only after it has set m_end.
        if (got.empty()) return;
        const int first = int(m_items.size());
        beginInsertRows({}, first, first + int(got.size()) - 1);
        for (Item& it : got) append(std::move(it));
        endInsertRows();
    }

    int indexOf(const QVariant& key) const {
        return isNull(key) ? -1 : m_at.value(key.toString(), -1);
    }
    // Adds the record with this key as the dataset's lookup finds it; -1 when it has none.
    int addKey(const QVariant& key) {
        const db::Dataset* ds = fields();
        if (!ds || isNull(key)) return -1;
        const QVariant text = ds->lookup(m_key, {key}, m_list);
        // A null list text can belong to a record with an empty list field. The second lookup, of
        // the key field itself, tells that apart from no record. Key 7 with a null name is added
        // with an empty text.
        if (isNull(text) && isNull(ds->lookup(m_key, {key}, m_key))) return -1;
        return add({key, text.toString()});
    }
    // The first record whose list text starts with the text, in any case; -1 when none.
    int addPrefix(const QString& text) {
        const db::Dataset* ds = fields();
        if (!ds || text.isEmpty()) return -1;
        const QVariantList pair =
            db::lookupPrefix(*ds, m_list, text, m_key + QLatin1Char(';') + m_list).toList();
        if (pair.size() != 2) return -1;
        // An item already read is reused so the record is not listed twice.
        const int at = indexOf(pair[0]);
        return at >= 0 ? at : add({pair[0], pair[1].toString()});
    }

private:
    struct Item {
        QVariant key;
        QString text;
    };
    static bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

    // Yields null unless the dataset is active and has both fields; readRows then ends the list,
    // and addKey and addPrefix return -1.
    const db::Dataset* fields() const {
        const db::Dataset* ds = m_source ? m_source->dataSet() : nullptr;
        if (!ds || !ds->active() || !ds->findField(m_key) || !ds->findField(m_list)) return nullptr;
        return ds;
    }
    void append(Item&& it) {
        // Items with a null key are listed but never indexed, so they cannot be found by key.
        if (!isNull(it.key)) m_at.insert(it.key.toString(), int(m_items.size()));
        m_items.push_back(std::move(it));
    }
    int add(Item&& it) {
        const int at = int(m_items.size());
        // Items added by key or prefix go at the end, out of dataset order. readRows later skips
        // their rows through m_at.
        beginInsertRows({}, at, at);
        append(std::move(it));
        endInsertRows();
        return at;
    }
    // Called only inside reset's begin/endResetModel, so it sends no insert notices.
    void readPage() {
        std::vector<Item> got = readRows();
        for (Item& it : got) append(std::move(it));
    }
    // The next page of the dataset's rows not in the list yet.
    std::vector<Item> readRows() {
        std::vector<Item> got;
        const db::Dataset* ds = fields();
        if (!ds) {
            m_end = true;
            return got;
        }
        const db::Field& key = *ds->findField(m_key);
        const db::Field& list = *ds->findField(m_list);
        while (int(got.size()) < kPage) {
            const QVariant k = ds->valueAt(m_next, key);  // reads the rows on demand
            // The loaded count is checked after the read, so rows that read loaded are counted.
            // Row m_next still beyond them means the dataset has no more rows.
            if (m_next >= ds->loadedCount()) {
                m_end = true;
                break;
            }
            QString text;
            try {
                text = ds->displayTextAt(m_next, list);
            } catch (const std::exception&) {
            }
            ++m_next;
            // Rows already added by key or prefix are skipped without counting toward the page.
            if (!isNull(k) && m_at.contains(k.toString())) continue;
            got.push_back({k, text});
        }
        return got;
    }

    QPointer<db::DataSource> m_source;
    QString m_key, m_list;
    std::vector<Item> m_items;
    QHash<QString, int> m_at;  // item by key
    int m_next = 0;            // the dataset's next row to read
    bool m_end = true;
};

DbLookupCombo::DbLookupCombo(QWidget* parent)
    : QComboBox(parent), DataAware(this), m_items(new LookupItems(this)) {
    // The model is parented to this combo, which owns it.
    setModel(m_items);
    // A width of its own: measuring every item would read and shape the whole table.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kMinChars);
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { m_readOnly = ro; };
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_link->userChanged(); });
}

DbLookupCombo::~DbLookupCombo() = default;

void DbLookupCombo::setLookupSource(db::DataSource* source) {
    if (m_lookup == source) return;
    // The old source's signals are dropped so it can no longer rebuild this list.
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    // A source made by setLookupDataSet is deleted once another source replaces it.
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
    // Recorded only after setLookupSource, so that call deletes the previous own source and not
    // this new one.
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

// Starts the list again from the lookup dataset's first page (its cursor stays), keeping the
// choice.
void DbLookupCombo::rebuild() {
    // The choice is read before reset empties the items.
    const QVariant chosen = currentKey();
    // A modified choice not yet stored survives the rebuild by its key; otherwise the field is
    // loaded again once signals flow.
    const bool keep = m_link->modified();
    {
        const QSignalBlocker block(this);
        m_items->reset(m_lookup, m_keyField, m_listField);
        const db::Dataset* ds = m_lookup ? m_lookup->dataSet() : nullptr;
        const db::Field* list =
            ds && ds->active() ? ds->findField(m_listField.isEmpty() ? m_keyField : m_listField)
                               : nullptr;
        setMinimumContentsLength(
            list && list->size() > 0 ? std::clamp(list->size(), kMinChars, kMaxChars) : kMinChars);
        if (keep) setCurrentIndex(itemOfKey(chosen));
    }
    if (!keep) m_link->reload();
}

int DbLookupCombo::itemOfKey(const QVariant& key) {
    if (!key.isValid() || key.isNull()) return -1;
    const int at = m_items->indexOf(key);
    // A key not read yet is looked up in the dataset and appended at the end.
    return at >= 0 ? at : m_items->addKey(key);
}

QVariant DbLookupCombo::currentKey() const {
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

bool DbLookupCombo::selectKey(const QVariant& key) {
    const int at = itemOfKey(key);
    if (at < 0) return false;
    setCurrentIndex(at);
    return currentIndex() == at;
}

bool DbLookupCombo::selectPrefix(const QString& text) {
    const int at = m_items->addPrefix(text);
    if (at < 0) return false;
    setCurrentIndex(at);
    return currentIndex() == at;
}

void DbLookupCombo::load(db::Field* f) {
    // No field clears the choice; a field value not found in the dataset also gives -1.
    setCurrentIndex(f ? itemOfKey(f->value()) : -1);
}

void DbLookupCombo::store(db::Field& f) {
    const QVariant key = currentKey();
    // No choice, or a chosen record with a null key, clears the field.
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
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape)
        m_typed.clear();
    // Delete or Backspace with a choice only clears it; with no choice they reach QComboBox.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && currentIndex() >= 0) {
        setCurrentIndex(-1);
        return;
    }
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A typed prefix finds its record through the dataset, not among the items read.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A pause longer than the keyboard input interval starts a new prefix: "a" then "b"
        // quickly searches "ab", and a pause then "c" searches "c".
        if (now - m_typedAt > QApplication::keyboardInputInterval()) m_typed.clear();
        m_typedAt = now;
        m_typed += typed;
        const int before = currentIndex();
        // activated is sent only when the choice moved, as for a choice made by the user.
        if (selectPrefix(m_typed) && currentIndex() != before) Q_EMIT activated(currentIndex());
        return;
    }
    // Moving past the last item read reads the next page.
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_PageDown) &&
        currentIndex() >= count() - 1 && m_items->canFetchMore({}))
        m_items->fetchMore({});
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
