#pragma once

#include <QDate>
#include <QDateTimeEdit>
#include <optional>

#include "platform/widgets/DateTyping.h"
#include "platform/widgets/FieldLink.h"

class QAction;

namespace qv::widgets {

// The common part of the date and time editors. "No date" (a null field) shows empty: the
// editor's minimum stands for it. The clear action (the button in the editor, Ctrl+Del, or
// Delete with the whole text selected) makes the value null. What is typed is read as DateTyping
// says; a year typed short in a field of dates of the past (Field::pastDates, a birth date) is
// read in the past.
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
    static QDate firstDate() { return DateTyping::firstDate(); }
    static QDate lastDate() { return DateTyping::lastDate(); }
    DateTyping& typing() { return m_typing; }

    // A date or time format of the classic grammar ("dd/mm/yyyy hh:nn") as a Qt display format.
    static QString qtDisplayFormat(const QString& classic);

protected:
    DbDateTimeBase(Mode mode, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;       // its texts in the language of the moment
    bool focusNextPrevChild(bool next) override;  // Tab ends what was typed
    QValidator::State validate(QString& input, int& pos) const override;

private:
    void load(db::Field* f);
    void store(db::Field& f);
    QTime shownPart(const QTime& t) const;
    Mode m_mode;
    QAction* m_clear;
    bool m_clearing = false;
    DateTyping m_typing;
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
