#pragma once

#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QTimeEdit>
#include <QValidator>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;

namespace qv::widgets {

// How a year typed with one or two digits is read.
enum class YearSense {
    Nearest,  // the year with those last digits from 80 years before this year to 19 after it
    Past,     // a date of the past (a birth date): the latest such date not after today
};

// The year meant by `typed` (its last two digits, 0..99) on that month and day.
int fullYear(int typed, int month, int day, YearSense sense, const QDate& today);

// A Qt display format whose two-digit years ("yy") show whole ("yyyy"): an editor shows the year
// it will store.
QString wholeYears(const QString& qtFormat);

// The format every date editor shows and reads what is typed in: the date format the clerk chose
// (the one date fields show), its years whole.
QString dateEditorFormat();

// What a date or time editor does with what the clerk types, the same in the data-aware editors
// and the plain ones:
// - a whole value typed from its start (the whole value selected, its first part, the cursor
//   before it) replaces the old one; the parts left untyped keep the old value's;
// - part by part, any separator character ("/", ".", "-", ":", a space; judged by the text of
//   the key, whatever its code or layout) ends the part it follows, and right after a part that
//   filled itself only confirms it; a modifier key alone changes nothing;
// - a time typed is that time: its parts after the last one typed are 0, and a part the editor
//   does not show (the seconds of hh:mm) is 0;
// - a year typed with one or two digits is the year of the editor's sense (YearSense); a year of
//   three digits, a date that does not exist or one outside the dates allowed is refused with a
//   message naming the value, and the old value comes back;
// - what is typed is read whole and strictly: a digit the part cannot take (a month 13, a day
//   past the month's end, an hour 25, minutes 60) or a digit right after a part that moved on
//   by itself before it was full (a month "2" then "0") refuses the whole value, the old one
//   back; no digit is dropped and none moves to the next part;
// - a text pasted is typed, character by character; a whole text put in otherwise (the line
//   edit's menu) that makes no date or time is not taken, never fixed up.
// What is typed ends with a key that is no character (Tab, Enter, an arrow; not the erasing
// ones), a separator after a short year, the focus gone, or finish() (before the value is
// stored).
// The editor forwards its keyPressEvent, focusNextPrevChild, focusOutEvent and validate here.
class DateTyping {
public:
    struct Hooks {
        std::function<void(QKeyEvent*)> baseKey;  // the editor's own (Qt's) handling of a key
        std::function<QString()> label;           // names the value in a refusal; may be empty
        std::function<bool()> blank;              // the editor shows "no value"
    };
    DateTyping(QDateTimeEdit& edit, QLineEdit* line, Hooks hooks);

    void setYearSense(YearSense sense) { m_sense = sense; }
    YearSense yearSense() const { return m_sense; }

    // The dates the program takes: a date outside them is refused.
    static QDate firstDate() { return QDate(1900, 1, 1); }
    static QDate lastDate() { return QDate(2100, 12, 31); }

    void keyPress(QKeyEvent* e);
    // The editor showed "no value" (`blank`) and starts a value typed from another one (today):
    // a refusal gives the blank back, never that start.
    void startFromBlank(const QDateTime& blank) { m_blankBefore = blank; }
    // A text pasted: read as if typed, character by character, from where the cursor is.
    void paste(const QString& text);
    // Tab or Backtab: false when what was typed is refused (the focus stays). Qt's own move to
    // the next part on a separator key comes this way too: that goes on with the typing.
    bool leaving() { return m_inKey || finish(); }
    void focusOut() { finish(); }
    // Ends what is being typed: false, with the message shown, when it was refused.
    bool finish();
    // A year being typed short is taken as it stands while it is typed; a whole text with a short
    // year from elsewhere (a paste) has its year written whole. The base validation runs when
    // this returns nothing.
    std::optional<QValidator::State> validate(QString& input) const;
    // Something typed is waiting for its end.
    bool typing() const { return m_typingOver || m_partBefore; }

private:
    struct Part {
        int start = 0;   // where its digits start in the text
        QString digits;  // in Latin digits
    };
    // The numeric parts of a text in the order of the editor's sections, or nothing when the text
    // does not split so (a part written in letters, other texts between the parts).
    std::optional<QList<Part>> split(const QString& text) const;
    std::optional<QStringList> parts(const QString& text) const;
    int sectionIndex(QDateTimeEdit::Section s) const;
    bool hasDate() const;
    bool typedKey(QKeyEvent* e);
    // A separator typed: the part being typed ends and the next one is entered.
    void nextPart();
    QString literalAfter(int index) const;
    // The short year being typed, ended by a separator: written whole, the next part selected.
    bool endShortYear();
    void refuse(const QString& reason, const QDateTime& before);
    void refuseRange(const QDateTime& before);
    QDate lowest() const;
    QDate highest() const;

    QDateTimeEdit& m_edit;
    QLineEdit* m_line;
    Hooks m_hooks;
    YearSense m_sense = YearSense::Nearest;
    bool m_advanced = false;                 // the last digit filled its part and moved on
    bool m_inKey = false;                    // a typed character is being handled
    std::optional<QDateTime> m_typingOver;   // the value a whole value is being typed over
    int m_lastTyped = 0;                     // the last part typed over it
    std::optional<QDateTime> m_partBefore;   // the value before a part was typed
    std::optional<QDateTime> m_blankBefore;  // the editor was blank before the typing
    // A part that moved on by itself before it was full (a month "2"): the refusal of a digit
    // typed right after it.
    std::optional<QString> m_shortPart;
    int m_partAt = -1;     // the part digits are being typed into
    int m_partDigits = 0;  // how many were typed into it
};

// What ending an edit told the clerk: every refusal of a value typed (a date, a time, a field's
// rule) and every value a rule changed as the editor was left is counted here.
void noteEditTold();
quint64 editsTold();
// Tells (and counts) a typed value refused in `editor`: the field's label, if any, then why.
void tellRefused(QWidget* editor, const QString& objectName, const QString& label,
                 const QString& reason);

// Ends what is being typed in `window`'s focused editor as Tab would: a date or time typed is
// read (or refused), a spin box's or a line edit's edit is taken and its edit-finished signal
// sent (so that a window writing each edit at once runs its rules). False when that told the
// clerk something: a way to OK then stops and the window stays open, the editor focused.
bool finishTyping(QWidget* window);

// The typing of a date or time editor of the program (DateEdit, TimeEdit, a data-aware date or
// time edit); none for any other widget.
DateTyping* typingOf(QWidget* editor);

// A date editor that reads what the clerk types (DateTyping), in the program's date format and
// dates (01/01/1900..31/12/2100) unless given others.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr) : DateEdit(QDate(2000, 1, 1), parent) {}
    explicit DateEdit(const QDate& date, QWidget* parent = nullptr);
    DateTyping& typing() { return m_typing; }

    // "No date" allowed: the day before the first date stands for it and shows blank; a digit or
    // a step on the blank starts from today, its first part selected.
    void setBlankAllowed(bool allowed);
    bool isBlank() const { return m_blankAllowed && date() == minimumDate(); }
    QDate value() const { return isBlank() ? QDate() : date(); }  // invalid: no date
    void setValue(const QDate& d) { setDate(d.isValid() || !m_blankAllowed ? d : minimumDate()); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    DateTyping m_typing;
    bool m_blankAllowed = false;
};

// A time editor that reads what the clerk types (DateTyping), in the program's time format unless
// given another.
class TimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr) : TimeEdit(QTime(0, 0), parent) {}
    explicit TimeEdit(const QTime& time, QWidget* parent = nullptr);
    DateTyping& typing() { return m_typing; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    DateTyping m_typing;
};

}  // namespace qv::widgets
