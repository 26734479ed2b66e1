/*
 * Keeps one editor in step with one field. The source's signals call reload, which runs onLoad
 * with the editor's signals blocked and then onReadOnly. A user change goes through userChanged,
 * which puts the dataset into Edit, and updateData runs updateRecord, which calls onStore and then
 * reloads. Three flags stop re-entry: m_loading makes userChanged ignore changes made by onLoad,
 * and m_entering and m_storing make reload do nothing while edit() or onStore runs.
 */
#include "platform/widgets/FieldLink.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

FieldLink::FieldLink(QWidget* editor) : QObject(editor), m_editor(editor) {}

FieldLink::~FieldLink() {
    for (const auto& c : m_links) disconnect(c);
}

// Setting the same source again does nothing. The old connections are dropped first, so the editor
// never listens to two sources. The final reload runs even for a null source, so the editor shows
// nothing and turns read-only.
void FieldLink::setDataSource(db::DataSource* source) {
    if (m_source == source) return;
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &db::DataSource::dataChanged, this, &FieldLink::reload);
        m_links << connect(source, &db::DataSource::stateChanged, this, &FieldLink::reload);
        m_links << connect(source, &db::DataSource::dataSetReplaced, this, &FieldLink::reload);
        m_links << connect(source, &db::DataSource::fieldChanged, this, &FieldLink::fieldChanged);
        m_links << connect(source, &db::DataSource::updateData, this, &FieldLink::updateRecord);
        // The QPointer is already null here; the editor then shows empty.
        m_links << connect(source, &QObject::destroyed, this, [this] {
            m_links.clear();
            reload();
        });
    }
    reload();
}

void FieldLink::setFieldName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    reload();
}

db::Dataset* FieldLink::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

// Looked up by name on each call. The result is null when the dataset is closed, the name is empty
// or findField finds nothing.
db::Field* FieldLink::field() const {
    const db::Dataset* ds = dataSet();
    if (!ds || !ds->active() || m_name.isEmpty()) return nullptr;
    return ds->findField(m_name);
}

bool FieldLink::canModify() const {
    const db::Dataset* ds = dataSet();
    const db::Field* f = field();
    return ds && f && ds->canModify() && f->fieldKind() == db::FieldKind::Data && !f->readOnly();
}

void FieldLink::fieldChanged(db::Field* f) {
    const db::Field* mine = field();
    if (!mine) return;
    // Calculated and lookup fields follow any field of the record.
    if (f == mine || mine->fieldKind() != db::FieldKind::Data) reload();
}

void FieldLink::reload() {
    // For example, edit() may raise stateChanged, and a reload then would wipe the keystroke
    // before m_modified is set.
    if (m_entering || m_storing) return;
    m_modified = false;
    db::Field* f = field();
    {
        // The blocker together with m_loading keeps the value shown by onLoad from counting as a
        // user change.
        const QSignalBlocker block(m_editor);
        m_loading = true;
        try {
            if (onLoad) onLoad(f);
        } catch (const std::exception&) {
            if (onLoad) onLoad(nullptr);  // a failing calculated value shows empty
        }
        m_loading = false;
    }
    // After each load the editor learns whether it may be written: closed dataset, calculated
    // field or read-only field all give true.
    if (onReadOnly) onReadOnly(!canModify());
}

bool FieldLink::userChanged() {
    if (m_loading) return true;
    bool ok = false;
    if (m_source && canModify()) {
        m_entering = true;
        try {
            // An Abort is refused silently, while a DbError is shown. Either way the editor then
            // reloads the field's value.
            ok = m_source->edit();
        } catch (const db::Abort&) {
            ok = false;
        } catch (const db::DbError& e) {
            ok = false;
            showError(m_editor, db::userMessage(e));
        }
        m_entering = false;
    }
    if (!ok) {
        reload();
        return false;
    }
    m_modified = true;
    return true;
}

void FieldLink::updateRecord() {
    // Only an editor the user changed writes; an unchanged one leaves the field alone.
    if (!m_modified || !onStore) return;
    db::Field* f = field();
    if (!f) return;
    // Keeps the signals raised by onStore from reloading the editor halfway through the store.
    m_storing = true;
    try {
        onStore(*f);
    } catch (const db::DbError& e) {
        m_storing = false;
        if (e.kind() == db::ErrorKind::Conversion) {
            // The value as typed, named in the user's language (the error's own text is not).
            const auto* line = qobject_cast<const QLineEdit*>(m_editor);
            // The text as the user typed it, taken from a line edit; any other editor shows the
            // field's string.
            const QString typed = line ? line->text() : f->asString();
            const QString name = shownName();
            showError(m_editor,
                      name.isEmpty()
                          ? translated(QStringLiteral("O valor \"%1\" não é válido.")).arg(typed)
                          : translated(QStringLiteral("O valor \"%1\" não é válido para o campo "
                                                      "\"%2\"."))
                                .arg(typed, name));
            m_editor->setFocus();
        }
        if (e.kind() == db::ErrorKind::OutOfRange) {
            m_editor->setFocus();  // the caller tells why, naming the field as shown here
            db::DbError named = e;
            throw named.withShownLabel(shownName());
        }
        // Rethrown so that the post stops and the dataset stays in Edit.
        throw;
    } catch (...) {
        // The flag is cleared first, so later reloads work again.
        m_storing = false;
        throw;
    }
    m_storing = false;
    reload();  // shows the value as the field keeps it
}

QString FieldLink::shownName() const {
    const QString shown = shownLabel(m_editor);
    if (!shown.isEmpty()) return shown;
    const db::Field* f = field();
    // For example, a field "PRICE" labelled "Price" gives an empty name, because the label is only
    // the column name.
    if (!f || f->displayLabel().compare(f->fieldName(), Qt::CaseInsensitive) == 0) return {};
    return f->displayLabel();
}

void FieldLink::showError(QWidget* editor, const QString& text) {
    dlg::MessageRequest req;
    req.objectName = QStringLiteral("FieldValueError");
    req.caption = editor && editor->window() ? editor->window()->windowTitle() : QString();
    req.text = text;
    req.icon = dlg::Icon::Error;
    req.buttons = {{dlg::Ok, translated(QStringLiteral("OK"))}};
    req.defaultResult = dlg::Ok;
    req.escapeResult = dlg::Ok;
    // Noted before the message, so that putText's check of editsTold sees that a refusal was told.
    noteEditTold();
    dlg::host().message(req);
}

DataAware::DataAware(QWidget* self) : m_link(new FieldLink(self)) {}

DataAware::~DataAware() {
    delete m_link;
}

}  // namespace qv::widgets
