#pragma once

#include <QObject>
#include <QString>

// What the format services announce. The parts above that show formatted values listen: the
// room board rebuilds its rows, the reports take the formats.
namespace qv::ui {

class UiEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The display format of amounts applied to the data module's fields.
    void currencyFormatApplied(const QString& format);
    // The display format of dates applied to the data module's fields.
    void dateFormatApplied(const QString& format);
    // The user chose another currency symbol or date format: texts built from them are stale.
    void formatsChosen();
    // A phrase was added to the translation table.
    void langTableChanged();
};

}  // namespace qv::ui
