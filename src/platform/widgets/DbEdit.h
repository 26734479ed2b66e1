#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

#include "platform/widgets/FieldLink.h"

class QAction;

namespace qv::widgets {

// A line edit on one field. Text fields are limited to the field's width; a field with an edit
// mask is edited through the mask (the value stored follows the mask's save-literals flag).
// Focused, it shows the field's edit text; otherwise its display text.
// The text without surrogates that have lost their other half.
QString withoutHalfCharacters(const QString& text);
// A line edit cuts pasted text at its maximum length in UTF-16 units; from now on half a
// character left that way is dropped as the user edits.
void keepWholeCharacters(QLineEdit* edit);

class DbEdit : public QLineEdit, public DataAware {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);

    // The Qt input mask standing for a classic edit mask ("!99/99/9999;1;_"); empty for none.
    static QString qtInputMask(const QString& editMask);

protected:
    // The text shown for the field: its edit text while being edited, else its display text.
    virtual QString textFor(const db::Field& f, bool editing) const;
    // Parses the text into the field (throws DbError Conversion on a bad text).
    virtual void writeText(db::Field& f, const QString& text);
    virtual bool rightAligned(const db::Field& f) const;

    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void load(db::Field* f);
    void store(db::Field& f);
    QString m_mask;  // the classic mask in use
};

// Whole numbers only.
class DbIntEdit : public DbEdit {
    Q_OBJECT
public:
    explicit DbIntEdit(QWidget* parent = nullptr);
};

// Numbers with the program's decimal separator.
class DbFloatEdit : public DbEdit {
    Q_OBJECT
public:
    explicit DbFloatEdit(QWidget* parent = nullptr);
};

// An amount, shown with the field's display format (or as currency) and edited with its edit
// format. A calculator button appears when a calculator hook is installed.
class DbMoneyEdit : public DbEdit {
    Q_OBJECT
public:
    using CalculatorHook = std::function<std::optional<double>(double current, QWidget* parent)>;

    explicit DbMoneyEdit(QWidget* parent = nullptr);

    static void setCalculatorHook(CalculatorHook hook);
    static bool hasCalculatorHook();
    QAction* calculatorAction() const { return m_calc; }
    // Opens the calculator on the current amount; the amount chosen replaces the text.
    void openCalculator();
    // The amount in the text; nullopt when the text is not a number (empty text: 0).
    std::optional<double> amount() const;
    // Wide enough for an amount in the millions in the current currency format.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString textFor(const db::Field& f, bool editing) const override;
    // Read by parseAmount: a text it cannot read, or with more decimals than the field keeps,
    // is refused (DbError Conversion naming the field), never cut or rounded.
    void writeText(db::Field& f, const QString& text) override;
    bool rightAligned(const db::Field&) const override { return true; }
    void showEvent(QShowEvent* e) override;

private:
    QAction* m_calc;
};

// Parses an amount typed by the user: currency string and thousands separators allowed.
std::optional<double> parseAmount(const QString& text);

}  // namespace qv::widgets
