#pragma once

#include <QDate>
#include <QDateTimeEdit>
#include <optional>

#include "platform/widgets/FieldLink.h"

class QAction;

namespace qv::widgets {

// The common part of the date and time editors. "No date" (a null field) shows empty: the
// editor's minimum stands for it. The clear action (the button in the editor, Ctrl+Del, or
// Delete with the whole text selected) makes the value null.
class DbDateTimeBase : public QDateTimeEdit, public DataAware {
    Q_OBJECT
public:
    enum class Mode { Date, Time, DateTime };

    Mode mode() const { return m_mode; }
    bool isNull() const;
    // Shows "no date" and marks the editor changed (null is written on post).
    void clearValue();
    QAction* clearAction() const { return m_clear; }
    // Room for the widest value of the display format in the current font, the clear button and
    // the calendar's button.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The dates a user may type: a date outside them is refused with a message naming the field.
    static QDate firstDate() { return QDate(1900, 1, 1); }
    static QDate lastDate() { return QDate(2100, 12, 31); }

    // A date or time format of the classic grammar ("dd/mm/yyyy hh:nn") as a Qt display format.
    static QString qtDisplayFormat(const QString& classic);

protected:
    DbDateTimeBase(Mode mode, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;       // its texts in the language of the moment
    bool focusNextPrevChild(bool next) override;  // Tab ends a value typed over the old one

private:
    // Typed digits: a separator right after a part filled itself is taken as that part's end; a
    // date that does not exist or lies outside the dates allowed is refused with a message.
    bool typedKey(QKeyEvent* e);
    void refuse(const QString& reason, const QDateTime& before);
    // Typing over a value ends (a key that is no character, the focus gone): the parts not typed
    // take the old value's; false, with a message, when that date does not exist.
    bool endTypingOver();
    void load(db::Field* f);
    void store(db::Field& f);
    Mode m_mode;
    QAction* m_clear;
    bool m_clearing = false;
    bool m_advanced = false;  // the last digit filled its part and moved to the next one
    std::optional<QDateTime> m_typingOver;  // the value a whole value is being typed over
    int m_lastTyped = 0;                    // the last part typed over it
};

class DbDateEdit : public DbDateTimeBase {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr) : DbDateTimeBase(Mode::Date, parent) {}
};

class DbTimeEdit : public DbDateTimeBase {
    Q_OBJECT
public:
    explicit DbTimeEdit(QWidget* parent = nullptr) : DbDateTimeBase(Mode::Time, parent) {}
};

class DbDateTimeEdit : public DbDateTimeBase {
    Q_OBJECT
public:
    explicit DbDateTimeEdit(QWidget* parent = nullptr) : DbDateTimeBase(Mode::DateTime, parent) {}
};

}  // namespace qv::widgets
