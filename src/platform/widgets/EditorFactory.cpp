/*
 * Chooses and binds an editor widget for a field by its editor kind. createEditor maps each kind
 * to a data-aware widget, and bind names it after the field and links it to the data source and a
 * data field. A lookup field gets a combo over the lookup dataset only when it has one key field
 * on each side; otherwise it gets a plain edit. Text fields, and any kind that leaves the switch,
 * get a DbEdit.
 */
#include "platform/widgets/EditorFactory.h"

#include "platform/widgets/DbCheckBox.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "platform/widgets/DbMemo.h"

namespace qv::widgets {

namespace {

template <typename W>
W* bind(W* w, const db::Field& f, db::DataSource* source, const QString& fieldName) {
    // The object name comes from the field, while the bound data field may differ, as it does for
    // lookups.
    w->setObjectName(f.fieldName());
    w->setDataSource(source);
    w->setDataField(fieldName);
    return w;
}

QWidget* lookupEditor(db::Field& f, db::DataSource* source, QWidget* parent) {
    const db::LookupDef& def = f.lookup();
    // A ';' in either key list means several key fields, which the combo does not take.
    const bool single = !def.keyFields.contains(QLatin1Char(';')) &&
                        !def.lookupKeyFields.contains(QLatin1Char(';'));
    if (!def.lookupDataSet || def.keyFields.trimmed().isEmpty() ||
        def.lookupKeyFields.trimmed().isEmpty() || !single)
        return bind(new DbEdit(parent), f, source, f.fieldName());  // shows the value, read-only
    auto* combo = new DbLookupCombo(parent);
    combo->setLookupDataSet(def.lookupDataSet);
    combo->setKeyField(def.lookupKeyFields.trimmed());
    combo->setListField(def.lookupResultField.trimmed());
    // The combo is bound to the source's key field, not to the lookup field itself.
    return bind(combo, f, source, def.keyFields.trimmed());
}

}  // namespace

QWidget* createEditor(db::Field& field, db::DataSource* source, QWidget* parent) {
    switch (field.editorKind()) {
        case db::EditorKind::Memo:
            return bind(new DbMemo(parent), field, source, field.fieldName());
        case db::EditorKind::Date:
            return bind(new DbDateEdit(parent), field, source, field.fieldName());
        case db::EditorKind::Time:
            return bind(new DbTimeEdit(parent), field, source, field.fieldName());
        case db::EditorKind::DateTime:
            return bind(new DbDateTimeEdit(parent), field, source, field.fieldName());
        case db::EditorKind::Money:
            return bind(new DbMoneyEdit(parent), field, source, field.fieldName());
        case db::EditorKind::Integer:
            return bind(new DbIntEdit(parent), field, source, field.fieldName());
        case db::EditorKind::Float:
            return bind(new DbFloatEdit(parent), field, source, field.fieldName());
        case db::EditorKind::Boolean:
            return bind(new DbCheckBox(parent), field, source, field.fieldName());
        case db::EditorKind::PickList:
            return bind(new DbComboBox(parent), field, source, field.fieldName());
        case db::EditorKind::Lookup:
            return lookupEditor(field, source, parent);
        case db::EditorKind::Image:
            return bind(new DbImage(parent), field, source, field.fieldName());
        case db::EditorKind::Text:
            break;
    }
    return bind(new DbEdit(parent), field, source, field.fieldName());
}

DataAware* dataAware(QWidget* editor) {
    // Widgets that are not data-aware give null.
    return dynamic_cast<DataAware*>(editor);
}

}  // namespace qv::widgets
