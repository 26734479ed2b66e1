/*
 * Three data-aware editors for record windows. TValueListCombo and TDBRichEdit plug load, store
 * and read-only callbacks into the field link of their DataAware base, and report user edits back
 * through userChanged. The value-list combo maps shown texts to stored values by index. The rich
 * edit moves between HTML or plain text and a string or byte field. TwwDBLookupCombo pairs a
 * lookup combo with a "..." button: the button runs the spec's onButton picker, or opens the
 * lookup window when there is none, and typed keys go first to onKey when the spec gives one.
 */
#include "windows/records/RecordEditors.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QToolButton>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "platform/db/Field.h"
#include "platform/widgets/DbComboBox.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"
#include "windows/records/CompRecords.h"

namespace qv::records {

// ---------------------------------------------------------------- TValueListCombo

TValueListCombo::TValueListCombo(const QStringList& shown, const QStringList& stored,
                                 QWidget* parent)
    : QComboBox(parent),
      DataAware(this),
      m_shown(shown),
      m_stored(stored.isEmpty() ? shown : stored) {
    // Items are added in the order of m_shown, so item i pairs with m_stored[i]; when no stored
    // list was given, m_stored is the shown list itself.
    for (const QString& s : m_shown) {
        addItem(qv::ui::lang(s));
        // A switch translates the item from its phrase, sense included ("Entrada|estoque").
        qv::ui::rememberBase(this, QStringLiteral("item:%1").arg(count() - 1), s,
                             itemText(count() - 1));
    }
    // addItem on an empty combo selects item 0; resetting to -1 keeps the combo blank until a
    // field is loaded, and storedValue then gives an empty string.
    setCurrentIndex(-1);
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    // Read-only is both remembered and applied by disabling the combo, so no item can be picked.
    m_link->onReadOnly = [this](bool ro) {
        m_readOnly = ro;
        setEnabled(!ro);
    };
    // Connected only after the items and the reset above, so building the combo reports no user
    // change.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_link->userChanged(); });
}

QString TValueListCombo::storedValue() const {
    return currentIndex() < 0 ? QString() : m_stored.value(currentIndex());
}

// Selects the first stored value equal to the field's text ignoring case: with stored {"Y","N"}, a
// field holding "y" selects item 0. No match, a null field or no field leaves the combo blank
// (-1).
void TValueListCombo::load(db::Field* f) {
    const QString value = f ? f->asString() : QString();
    int at = -1;
    for (int i = 0; i < m_stored.size() && at < 0; ++i)
        if (m_stored[i].compare(value, Qt::CaseInsensitive) == 0) at = i;
    setCurrentIndex(at);
}

// A blank combo nulls the field; otherwise the stored value of the shown item is written, not its
// shown text.
void TValueListCombo::store(db::Field& f) {
    if (currentIndex() < 0)
        f.clear();
    else
        f.setAsString(m_stored.value(currentIndex()));
}

// ---------------------------------------------------------------- TDBRichEdit

TDBRichEdit::TDBRichEdit(QWidget* parent) : QTextEdit(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { setReadOnly(ro); };
    connect(this, &QTextEdit::textChanged, this, [this] { m_link->userChanged(); });
}

void TDBRichEdit::load(db::Field* f) {
    // textChanged is blocked while the editor is filled, so loading a record is not reported to
    // the link as a user edit.
    const QSignalBlocker block(this);
    if (!f || f->isNull()) {
        clear();
        return;
    }
    // Blob columns arrive as bytes and are read as UTF-8; other columns as their string value.
    const QVariant v = f->storageValue();
    const QString text =
        v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    // mightBeRichText guesses from tag-like markup; text it rejects goes in as plain text so its
    // line breaks are kept.
    if (Qt::mightBeRichText(text))
        setHtml(text);
    else
        setPlainText(text);
}

void TDBRichEdit::store(db::Field& f) {
    // An editor with no visible text nulls the field instead of storing an empty HTML document.
    if (toPlainText().isEmpty()) {
        f.clear();
        return;
    }
    // Always written back as HTML, so a value loaded as plain text comes back as HTML once saved;
    // Blob and Graphic columns get it as UTF-8 bytes.
    const QString html = toHtml();
    if (f.dataType() == db::DataType::Blob || f.dataType() == db::DataType::Graphic)
        f.setAsBytes(html.toUtf8());
    else
        f.setAsString(html);
}

// ---------------------------------------------------------------- TwwDBLookupCombo

TwwDBLookupCombo::TwwDBLookupCombo(const LookupComboSpec& def, db::DataSource* source,
                                   const QString& field, QWidget* parent)
    : QWidget(parent), m_spec(def), m_source(source), m_field(field) {
    setObjectName(def.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    m_combo = new widgets::DbLookupCombo(this);
    m_combo->setObjectName(field);
    // The lookup dataset is found by name in the data module; when none is found the combo gets no
    // lookup dataset.
    if (db::Dataset* ds = qv::part<DMData>().Datasets.find(def.dataset))
        m_combo->setLookupDataSet(ds);
    m_combo->setKeyField(def.keyField);
    m_combo->setListField(def.listField);
    m_combo->setDataSource(source);
    m_combo->setDataField(field);
    // Stretch 1 gives the combo all spare width; the button keeps its own size.
    row->addWidget(m_combo, 1);
    m_button = new QToolButton(this);
    m_button->setObjectName(def.name + QStringLiteral("Button"));
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(qv::ui::lang(def.caption));
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_spec.onButton)
            m_spec.onButton();
        else
            openLookup();
    });
    // The filter is installed only when the spec offers keys to onKey.
    if (m_spec.onKey) m_combo->installEventFilter(this);
}

bool TwwDBLookupCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_combo && event->type() == QEvent::KeyPress && m_spec.onKey) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Tab move between the fields.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        // Esc becomes 27; keys without text (arrows, function keys) become 0 and are not offered;
        // any other key gives its first character's code, "a" giving 97.
        const int code = key->key() == Qt::Key_Escape ? 27
                         : key->text().isEmpty()      ? 0
                                                      : int(key->text().at(0).unicode());
        // When onKey took the key it is swallowed; otherwise the combo handles it as usual.
        if (code != 0 && m_spec.onKey(code)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TwwDBLookupCombo::openLookup() {
    db::Dataset* ds = qv::part<DMData>().Datasets.find(m_spec.dataset);
    // No lookup dataset, or a closed one: no window, and false.
    if (!ds || !ds->active()) return false;
    // The record's current value, read only when the source's dataset is open; otherwise invalid.
    const QVariant current = m_source && m_source->dataSet() && m_source->dataSet()->active()
                                 ? m_source->dataSet()->field(m_field).value()
                                 : QVariant();
    try {
        // The lookup dataset is first positioned on the current key, so the window opens on the
        // record already chosen.
        if (current.isValid() && !current.isNull()) ds->locate(m_spec.keyField, current);
        // A cancelled window or an empty lookup dataset returns false and leaves the field as it
        // was.
        if (!qv::part<CompRecords>().ExecuteLookup(m_spec.name) || ds->isEmpty()) return false;
        // After OK the window has left the lookup dataset on the chosen record, so its key field
        // holds the value to write.
        const QVariant key = ds->field(m_spec.keyField).value();
        // The record must enter edit mode before the key is written; if it cannot, nothing is
        // written.
        if (!m_source || !m_source->edit()) return false;
        m_source->dataSet()->field(m_field).setValue(key);
        return true;
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(this, e);
        return false;
    }
}

}  // namespace qv::records
