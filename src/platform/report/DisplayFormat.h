#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/db/Field.h"

namespace qv::report {

// The data types a display format is chosen for, numbered as report layouts number them.
enum DataKind : int {
    dtBoolean = 0,
    dtDate = 1,
    dtTime = 2,
    dtDateTime = 3,
    dtInteger = 4,
    dtSingle = 5,
    dtDouble = 6,
    dtExtended = 7,
    dtCurrency = 8,
    dtChar = 9,
    dtString = 10,
    dtLargeInt = 11,
    dtVariant = 12,
    dtLongint = 13,
    dtBLOB = 14,
    dtMemo = 15,
    dtGraphic = 16,
    dtNotKnown = 17,
    dtGUID = 18
};

// The kind a field of a dataset is formatted as, and the kind a loose value (an expression
// column, a sum) is formatted as.
int dataKindOf(const qv::db::Field& field);
int dataKindOfValue(const QVariant& value);

// A choice of GetDisplayFormats: the sample shown, the character 1, the format stored.
QString choiceSample(const QString& choice);
QString choiceFormat(const QString& choice);

// The engine's display-format class: the formats offered for a data type and the text of a
// value under a format. This one offers nothing and prints values plainly; a program installs
// its own class with setDisplayFormat.
class DisplayFormat {
public:
    virtual ~DisplayFormat() = default;
    // Clears the list and fills it with the choices for the data type; nothing without a list.
    virtual void GetDisplayFormats(int dataType, QStringList* list);
    virtual QString Format(const QString& format, int dataType, const QVariant& value);
};

// Brazilian number and date patterns and the fixed formatting rules of the program's reports.
class TmyDisplayFormat : public DisplayFormat {
public:
    void GetDisplayFormats(int dataType, QStringList* list) override;
    QString Format(const QString& format, int dataType, const QVariant& value) override;
};

// The class every layout and designer uses; starts as the engine's own.
DisplayFormat& displayFormat();
void setDisplayFormat(std::unique_ptr<DisplayFormat> format);

}  // namespace qv::report
