#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>

namespace qv::db {

class Dataset;

enum class DataType {
    Unknown,
    String,
    Memo,
    Integer,
    LargeInt,
    AutoInc,
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
    Graphic
};

// Data: a column of the result. Calculated: filled by the dataset's calc handler.
// Lookup: read from another dataset through a key.
enum class FieldKind { Data, Calculated, Lookup };

// The editor a record window builds for a field.
enum class EditorKind {
    Text,
    Memo,
    Date,
    Time,
    DateTime,
    Money,
    Integer,
    Float,
    Boolean,
    PickList,
    Lookup,
    Image
};

// The type a declared column type stands for ("VARCHAR(6)" String, "DATE" Date, "LOGICAL"
// Boolean, "FLOAT" Float, "CURRENCY" Currency, "TEXT"/"MEMO" Memo, "BLOB" Blob, "GRAPHIC"
// Graphic, "INTEGER" Integer, "AUTOINC"/"INTEGER PRIMARY KEY AUTOINCREMENT" AutoInc, ...).
DataType dataTypeFromDeclared(const QString& declaredType);

struct LookupDef {
    Dataset* lookupDataSet = nullptr;
    QString keyFields;          // fields of this dataset, ";"-separated
    QString lookupKeyFields;    // matching fields of the lookup dataset
    QString lookupResultField;  // the value shown
};

// The longest start of s that fits in width UTF-16 units and ends between two characters: never
// inside a surrogate pair or a letter with its combining marks. s itself when it fits or width is
// 0.
QString cutText(const QString& s, int width);

// The dates a field accepts: earlier or later ones are refused (the zero date 30/12/1899 still
// means no date).
inline const QDate kLowestDate{1900, 1, 1};
inline const QDate kHighestDate{2100, 12, 31};
// The amounts a numeric field takes unless its column is given other limits.
inline constexpr double kMoneyLimit = 999999999.99;
inline constexpr double kQuantityLimit = 999999.9999;

// Texts without control characters: U+0000..U+001F go, except tab and line breaks where
// keepBreaks is set (memo texts).
QString withoutControls(const QString& s, bool keepBreaks);

// One field of a dataset. Values are read from and written to the dataset's current record.
// Storage form: text for strings and ISO dates, 64-bit integers, doubles, 0/1 for Booleans,
// bytes for blobs; empty text and invalid dates are stored as null.
class Field {
public:
    Field(Dataset& ds, const QString& name, DataType type, FieldKind kind = FieldKind::Data,
          int size = 0);

    QString fieldName() const { return m_name; }
    DataType dataType() const { return m_type; }
    FieldKind fieldKind() const { return m_kind; }
    bool isCalculated() const { return m_kind == FieldKind::Calculated; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }
    int size() const { return m_size; }  // declared text width, 0 when unbounded
    Dataset& dataSet() const { return *m_ds; }
    int index() const;  // position among the dataset's fields

    // Metadata for grids and record windows.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    Field& setDisplayLabel(const QString& s) {
        m_label = s;
        return *this;
    }
    int displayWidth() const;
    Field& setDisplayWidth(int w) {
        m_displayWidth = w;
        return *this;
    }
    QString displayFormat() const { return m_displayFormat; }
    Field& setDisplayFormat(const QString& f) {
        m_displayFormat = f;
        return *this;
    }
    QString editFormat() const { return m_editFormat; }
    Field& setEditFormat(const QString& f) {
        m_editFormat = f;
        return *this;
    }
    QString editMask() const { return m_editMask; }
    Field& setEditMask(const QString& m) {
        m_editMask = m;
        return *this;
    }
    QStringList pickList() const { return m_pickList; }
    Field& setPickList(const QStringList& l) {
        m_pickList = l;
        return *this;
    }
    bool required() const { return m_required; }
    Field& setRequired(bool r) {
        m_required = r;
        m_requiredSet = true;
        return *this;
    }
    bool readOnly() const { return m_readOnly; }
    Field& setReadOnly(bool r) {
        m_readOnly = r;
        return *this;
    }
    bool visible() const { return m_visible; }
    Field& setVisible(bool v) {
        m_visible = v;
        return *this;
    }
    bool currency() const { return m_currency || m_type == DataType::Currency; }
    Field& setCurrency(bool c) {
        m_currency = c;
        return *this;
    }
    QVariant defaultValue() const { return m_default; }  // storage form, applied to new records
    Field& setDefaultValue(const QVariant& v) {
        m_default = v;
        return *this;
    }
    // A date of the past (a birth date): a year typed with two digits is read in the hundred
    // years up to today.
    bool pastDates() const { return m_pastDates; }
    Field& setPastDates(bool past) {
        m_pastDates = past;
        return *this;
    }
    const LookupDef& lookup() const { return m_lookup; }
    Field& setLookup(const LookupDef& l) {
        m_lookup = l;
        return *this;
    }
    // The limits of a numeric field: its own, else its column's (setColumnRange), else the
    // money limits for a floating field; integers without limits give false.
    Field& setRange(double low, double high) {
        m_low = low;
        m_high = high;
        m_hasRange = true;
        return *this;
    }
    bool range(double* low, double* high) const;
    // Limits every field over a column of that name takes (a quantity, a percentage, ...).
    static void setColumnRange(const QString& column, double low, double high);
    // Refuses (OutOfRange, naming the field) a stored value outside the field's limits: a
    // number beyond its range, not finite, or a date outside kLowestDate..kHighestDate.
    void checkStored(const QVariant& stored) const;
    EditorKind editorKind() const;
    // Where the value comes from: the table and column of the result (empty for expressions).
    QString originTable() const { return m_originTable; }
    QString originColumn() const { return m_originColumn.isEmpty() ? m_name : m_originColumn; }
    bool isKey() const { return m_key; }

    // Values.
    bool isNull() const;
    void clear();  // sets null
    QVariant value()
        const;  // typed: QString, qint64, double, bool, QDate, QTime, QDateTime, QByteArray
    void setValue(const QVariant& v);
    QVariant oldValue() const;      // as read from the database (typed)
    QVariant storageValue() const;  // as stored

    QString asString() const;
    void setAsString(const QString& s);
    int asInteger() const;
    void setAsInteger(int v);
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 v);
    double asFloat() const;
    void setAsFloat(double v);
    double asCurrency() const { return asFloat(); }
    void setAsCurrency(double v) { setAsFloat(v); }
    bool asBoolean() const;
    void setAsBoolean(bool v);
    QDate asDate() const;
    void setAsDate(const QDate& d);
    QTime asTime() const;
    void setAsTime(const QTime& t);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& dt);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& b);

    // The text a grid shows (display format applied) and the text an editor edits.
    QString displayText() const;
    QString text() const;
    void setText(const QString& s);  // parses like setAsString, through onSetText when set

    // Handlers. onValidate runs before a new value is stored (it may throw to refuse it),
    // onChange after. Assigning the field from inside its own onChange fires it again.
    std::function<void(Field&)> onChange;
    std::function<void(Field&, const QVariant& newValue)> onValidate;
    std::function<QString(const Field&, bool displayText)> onGetText;
    std::function<void(Field&, const QString&)> onSetText;

    // Conversions between typed values and storage form for a type.
    static QVariant toStorage(DataType type, const QVariant& typed, int size);
    static QVariant fromStorage(DataType type, const QVariant& stored);

private:
    friend class Dataset;
    QVariant rawValue() const;
    void setStorage(const QVariant& stored);
    void storeText(const QVariant& v);  // cut to the width; the dataset's onTextCut is told
    void checkDate(const QDate& d) const;

    Dataset* m_ds;
    QString m_name;
    DataType m_type;
    FieldKind m_kind;
    int m_size;
    int m_column = -1;        // position in the record buffer
    bool m_declared = false;  // defined in code (kept across close/open)
    QString m_label, m_displayFormat, m_editFormat, m_editMask;
    int m_displayWidth = 0;
    QStringList m_pickList;
    bool m_required = false, m_requiredSet = false, m_readOnly = false, m_visible = true,
         m_currency = false, m_key = false, m_pastDates = false;
    QVariant m_default;
    double m_low = 0, m_high = 0;
    bool m_hasRange = false;
    LookupDef m_lookup;
    QString m_originTable, m_originColumn;
    int m_changeDepth = 0;
};

}  // namespace qv::db
