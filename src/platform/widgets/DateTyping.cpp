#include "platform/widgets/DateTyping.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/EditorGate.h"
#include "platform/widgets/MoneySpinBox.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

namespace {

bool isModifier(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
}

// The key of a character typed on a US layout (the text is what the typing reads).
int keyOf(QChar c) {
    return c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
}

}  // namespace

int fullYear(int typed, int month, int day, YearSense sense, const QDate& today) {
    typed = ((typed % 100) + 100) % 100;
    const int now = today.year();
    if (sense == YearSense::Nearest) {
        const int first = now - 80;
        int year = first - first % 100 + typed;
        if (year < first) year += 100;
        return year;
    }
    int year = now - ((now - typed) % 100 + 100) % 100;
    if (year == now && (month > today.month() || (month == today.month() && day > today.day())))
        year -= 100;
    return year;
}

QString wholeYears(const QString& qtFormat) {
    QString out;
    bool quoted = false;
    for (int i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        int run = 1;
        while (!quoted && c == QLatin1Char('y') && i + run < qtFormat.size() &&
               qtFormat.at(i + run) == c)
            ++run;
        out += !quoted && c == QLatin1Char('y') && run == 2 ? QStringLiteral("yyyy")
                                                            : qtFormat.mid(i, run);
        i += run;
    }
    return out;
}

QString dateEditorFormat() {
    // A day or month written with one digit ("M/d/yyyy") is edited with two, in the same order,
    // as the year is edited whole: what is typed is read part by part alike in every format.
    const QString qt = wholeYears(DbDateTimeBase::qtDisplayFormat(fmt::current().windowDateFormat));
    QString out;
    bool quoted = false;
    for (int i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) quoted = !quoted;
        int run = 1;
        while (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M')) && i + run < qt.size() &&
               qt.at(i + run) == c)
            ++run;
        out += !quoted && run == 1 && (c == QLatin1Char('d') || c == QLatin1Char('M'))
                   ? QString(2, c)
                   : qt.mid(i, run);
        i += run;
    }
    return out;
}

DateTyping::DateTyping(QDateTimeEdit& edit, QLineEdit* line, Hooks hooks)
    : m_edit(edit), m_line(line), m_hooks(std::move(hooks)) {}

bool DateTyping::hasDate() const {
    return m_edit.displayedSections() & QDateTimeEdit::DateSections_Mask;
}

int DateTyping::sectionIndex(QDateTimeEdit::Section s) const {
    for (int i = 0; i < m_edit.sectionCount(); ++i)
        if (m_edit.sectionAt(i) == s) return i;
    return -1;
}

QDate DateTyping::lowest() const {
    return std::max(firstDate(), m_edit.minimumDate());
}

QDate DateTyping::highest() const {
    return std::min(lastDate(), m_edit.maximumDate());
}

std::optional<QList<DateTyping::Part>> DateTyping::split(const QString& text) const {
    // The texts between the parts, read from a value written in the editor's format: each numeric
    // part writes digits alone.
    const QString model = m_edit.locale().toString(QDateTime(QDate(2000, 1, 1), QTime(1, 1, 1, 1)),
                                                   m_edit.displayFormat(), m_edit.calendar());
    QStringList literals{QString()};
    int runs = 0;
    for (int i = 0; i < model.size(); ++i) {
        if (!model.at(i).isDigit()) {
            literals.last() += model.at(i);
        } else if (i + 1 == model.size() || !model.at(i + 1).isDigit()) {
            ++runs;
            literals << QString();
        }
    }
    if (runs != m_edit.sectionCount() || m_edit.displayFormat().contains(QStringLiteral("MMM")))
        return std::nullopt;  // a part written in letters
    QList<Part> out;
    int at = 0;
    for (int i = 0; i <= runs; ++i) {
        if (i > 0) {
            Part part{at, {}};
            for (; at < text.size() && text.at(at).isDigit(); ++at)
                part.digits += QChar(u'0' + text.at(at).digitValue());
            out << part;
        }
        if (text.mid(at, literals[i].size()) != literals[i]) return std::nullopt;
        at += int(literals[i].size());
    }
    if (at != text.size()) return std::nullopt;
    return out;
}

std::optional<QStringList> DateTyping::parts(const QString& text) const {
    const std::optional<QList<Part>> p = split(text);
    if (!p) return std::nullopt;
    QStringList out;
    for (const Part& part : *p) out << part.digits;
    return out;
}

void DateTyping::keyPress(QKeyEvent* e) {
    // A modifier alone (Shift for "/" or ":" on many layouts, AltGr) types nothing: what is being
    // typed goes on as it was.
    if (m_edit.isReadOnly() || isModifier(e->key())) {
        m_hooks.baseKey(e);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        paste(QGuiApplication::clipboard()->text());
        return;
    }
    const QString text = e->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit();
    const bool character = text.size() == 1 && text.at(0).isPrint();
    const bool erase = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    const bool blank = m_hooks.blank && m_hooks.blank();
    if (digit && !blank) {
        // The whole value selected again while a value is being typed: that value ends first
        // (taken or refused), and the new one is typed over it, never over the one before it.
        const bool wholeSelected = m_line->hasSelectedText() && m_line->selectionStart() == 0 &&
                                   m_line->selectedText().size() == m_line->text().size();
        if (wholeSelected && typing()) {
            if (!finish()) return;
            // Ended as leaving it would end it: who writes each edit at once has it now.
            Q_EMIT m_edit.editingFinished();
        }
        // Typed from the start (the whole value selected, its first part, or the cursor before
        // it): a whole value typed over the old one, begun in the first part.
        const bool fromStart = m_line->hasSelectedText() ? m_line->selectionStart() == 0
                                                         : m_line->cursorPosition() == 0;
        if (fromStart && !m_typingOver) {
            m_typingOver = m_partBefore.value_or(m_edit.dateTime());
            m_partBefore.reset();
            m_partAt = -1;
            m_lastTyped = 0;
            // From the first day of a leap year's January, a day and month typed before the year
            // are taken as they come; the parts left untyped are the old value's.
            if (hasDate()) m_edit.setDateTime(QDateTime(QDate(2000, 1, 1), m_edit.time()));
            m_edit.setCurrentSectionIndex(0);
            m_edit.setSelectedSection(m_edit.sectionAt(0));
        } else if (!typing()) {
            m_partBefore = m_edit.dateTime();
        }
        if (m_typingOver) m_lastTyped = std::max(m_lastTyped, m_edit.currentSectionIndex());
    } else if (!character && !erase && !isModifier(e->key()) && typing()) {
        if (!finish()) return;
    }
    // A part erased is a part being typed: its end is read like a typed one.
    if (erase && !blank && !typing()) m_partBefore = m_edit.dateTime();
    if (typedKey(e)) return;
    // A key's edit is typing (a short year stays as typed until it ends); a paste is not.
    m_inKey = !e->matches(QKeySequence::Paste);
    m_hooks.baseKey(e);
    m_inKey = false;
}

bool DateTyping::typedKey(QKeyEvent* e) {
    const QString typed = e->text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    const bool punctuation =
        typed.size() == 1 && !digit && typed.at(0).isPrint() && !typed.at(0).isLetter();
    // Any separator ends the part it follows, whatever key or layout typed it ("/", ".", "-",
    // ":", a space): judged by the character, never by the key.
    const bool separator = punctuation;
    if (!digit) {
        m_shortPart.reset();
        m_partAt = -1;
    }
    if (separator && m_advanced) {
        // "20/": the day moved on by itself; the separator only confirms it.
        m_advanced = false;
        return true;
    }
    m_advanced = false;
    if (punctuation && m_edit.currentSection() == QDateTimeEdit::YearSection && endShortYear())
        return true;
    if (separator) {
        nextPart();
        return true;
    }
    if (!digit) return false;
    const QDateTime before = m_edit.dateTime();
    const QDateTimeEdit::Section section = m_edit.currentSection();
    const QString textBefore = m_line->text();
    const std::optional<QStringList> partsBefore = parts(textBefore);
    const int at = m_edit.currentSectionIndex();
    const qsizetype partBefore =
        section == QDateTimeEdit::NoSection || !partsBefore || at < 0 || at >= partsBefore->size()
            ? 0
            : partsBefore->at(at).size();
    const bool year = section == QDateTimeEdit::YearSection;
    const bool timePart = section == QDateTimeEdit::HourSection ||
                          section == QDateTimeEdit::MinuteSection ||
                          section == QDateTimeEdit::SecondSection;
    const QString noSuch = timePart ? translated(QStringLiteral("A hora digitada não existe."))
                                    : translated(QStringLiteral("A data digitada não existe."));
    // A digit after a part that moved on by itself before it was full: that part goes on
    // ("2" then "0" is a month 20), which no value takes; the digit is never moved on.
    if (const std::optional<QString> goesOn = std::exchange(m_shortPart, std::nullopt)) {
        refuse(*goesOn, before);
        return true;
    }
    // The digits typed into this part since it was entered, this one with them.
    if (at != m_partAt) {
        m_partAt = at;
        m_partDigits = 0;
    }
    const int typedBefore = m_partDigits++;
    m_inKey = true;
    m_hooks.baseKey(e);
    m_inKey = false;
    m_advanced = m_edit.currentSection() != section;
    if (m_advanced) m_partAt = -1;
    if ((m_hooks.blank && m_hooks.blank()) || section == QDateTimeEdit::NoSection) return true;
    const QDate now = m_edit.date();
    const bool refused = m_line->text() == textBefore && !m_line->hasSelectedText() &&
                         std::min<qsizetype>(partBefore, typedBefore) < (year ? 4 : 2);
    if (m_advanced && !year && typedBefore + 1 < 2) m_shortPart = noSuch;
    // A digit the editor would not take in its part (a month 13, an hour 25, minutes 60): the
    // whole value is refused, never the digit alone.
    if (refused && section != QDateTimeEdit::DaySection && !year) {
        refuse(noSuch, before);
        return true;
    }
    if (!hasDate()) return true;
    // A shorter month or a leap day changed the day typed, or the day typed is not in the
    // month: that date does not exist.
    if (((section == QDateTimeEdit::MonthSection || section == QDateTimeEdit::YearSection) &&
         now.day() != before.date().day()) ||
        (section == QDateTimeEdit::DaySection && refused)) {
        refuse(translated(QStringLiteral("A data digitada não existe.")), before);
        return true;
    }
    // A year outside the dates allowed: typed whole, or refused by the editor on its way.
    const bool outside = now < lowest() || now > highest();
    if (section == QDateTimeEdit::YearSection && ((outside && now.year() >= 1000) || refused))
        refuseRange(before);
    return true;
}

QString DateTyping::literalAfter(int index) const {
    // The text the editor's format writes between part `index` and the next one.
    const QString model = m_edit.locale().toString(QDateTime(QDate(2000, 1, 1), QTime(1, 1, 1, 1)),
                                                   m_edit.displayFormat(), m_edit.calendar());
    QStringList literals{QString()};
    for (int i = 0; i < model.size(); ++i) {
        if (!model.at(i).isDigit())
            literals.last() += model.at(i);
        else if (i + 1 == model.size() || !model.at(i + 1).isDigit())
            literals << QString();
    }
    return index + 1 < literals.size() ? literals.at(index + 1) : QString();
}

void DateTyping::nextPart() {
    const int at = m_edit.currentSectionIndex();
    if (at < 0 || at + 1 >= m_edit.sectionCount()) return;  // the last part: nothing follows
    const QString literal = literalAfter(at);
    if (literal.isEmpty()) return;
    // The editor's own separator moves on to the next part, the digits typed staying.
    QKeyEvent own(QEvent::KeyPress, keyOf(literal.at(0)), Qt::NoModifier, literal);
    m_inKey = true;
    m_hooks.baseKey(&own);
    m_inKey = false;
    m_partAt = -1;
}

void DateTyping::paste(const QString& text) {
    // Pasted is typed: each character goes through the typing, from where the cursor is (the
    // whole value selected: a whole value typed over the old one), and is read as typed.
    const quint64 told = editsTold();
    for (const QChar c : text.trimmed()) {
        if (!c.isPrint()) continue;
        QKeyEvent key(QEvent::KeyPress, keyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&m_edit, &key);  // the editor's own keys (a blank's start)
        if (editsTold() != told) return;  // refused: the old value is back, nothing more taken
    }
}

bool DateTyping::endShortYear() {
    const int year = sectionIndex(QDateTimeEdit::YearSection);
    const std::optional<QStringList> p = parts(m_line->text());
    if (!p || year < 0 || !m_edit.displayFormat().contains(QStringLiteral("yyyy"))) return false;
    const QString digits = p->at(year);
    if (digits.isEmpty() || digits.size() > 2) return false;
    const int day = sectionIndex(QDateTimeEdit::DaySection);
    const int month = sectionIndex(QDateTimeEdit::MonthSection);
    const QDate shown = m_edit.date();
    const int d = day >= 0 && !p->at(day).isEmpty() ? p->at(day).toInt() : shown.day();
    const int m = month >= 0 && !p->at(month).isEmpty() ? p->at(month).toInt() : shown.month();
    const QDate date(fullYear(digits.toInt(), m, d, m_sense, sys::Clock::today()), m, d);
    const QDateTime before =
        m_typingOver ? *m_typingOver : m_partBefore.value_or(shown.startOfDay());
    if (!date.isValid()) {
        refuse(translated(QStringLiteral("A data digitada não existe.")), before);
        return true;
    }
    if (date < lowest() || date > highest()) {
        refuseRange(before);
        return true;
    }
    m_edit.setDate(date);
    if (m_typingOver) m_lastTyped = std::max(m_lastTyped, year);
    if (year + 1 < m_edit.sectionCount()) {
        m_edit.setCurrentSectionIndex(year + 1);
        m_edit.setSelectedSection(m_edit.sectionAt(year + 1));
    }
    return true;
}

bool DateTyping::finish() {
    if (!typing()) {
        m_blankBefore.reset();
        return true;
    }
    const bool over = m_typingOver.has_value();
    const QDateTime old = over ? *m_typingOver : *m_partBefore;
    const int lastTyped = over ? m_lastTyped : INT_MAX;
    m_typingOver.reset();
    m_partBefore.reset();
    m_shortPart.reset();
    m_partAt = -1;
    m_advanced = false;
    if (m_hooks.blank && m_hooks.blank()) return true;
    const std::optional<QStringList> p = parts(m_line->text());
    if (!p) m_edit.interpretText();  // a layout of its own: the editor reads it
    const QDate shown = m_edit.date();
    const QTime shownTime = m_edit.time();
    int year = shown.year(), month = shown.month(), day = shown.day();
    int hour = shownTime.hour(), minute = shownTime.minute(), second = shownTime.second();
    std::optional<int> shortYear;
    bool threeDigits = false, partEmpty = false;
    // A time typed ("12:00") is that time: its parts not typed after the last one typed are 0;
    // a part the editor does not show is 0 too (what the editor shows is what is stored).
    bool timeTyped = false;
    for (int i = 0; i < m_edit.sectionCount() && i <= lastTyped; ++i)
        timeTyped |= bool(m_edit.sectionAt(i) & QDateTimeEdit::TimeSections_Mask);
    if (!(m_edit.displayedSections() & QDateTimeEdit::SecondSection)) second = 0;
    for (int i = 0; i < m_edit.sectionCount(); ++i) {
        const bool typed = i <= lastTyped;
        const QString text = p ? p->at(i) : QString();
        const bool fromText = typed && p && !text.isEmpty();
        const int n = text.toInt();
        switch (m_edit.sectionAt(i)) {
            case QDateTimeEdit::DaySection:
                day = !typed ? old.date().day() : fromText ? n : day;
                partEmpty |= typed && p && text.isEmpty();
                break;
            case QDateTimeEdit::MonthSection:
                month = !typed ? old.date().month() : fromText ? n : month;
                partEmpty |= typed && p && text.isEmpty();
                break;
            case QDateTimeEdit::YearSection:
                partEmpty |= typed && p && text.isEmpty();
                if (!typed)
                    year = old.date().year();
                else if (fromText && text.size() <= 2 &&
                         m_edit.displayFormat().contains(QStringLiteral("yyyy")))
                    shortYear = n;
                else if (fromText && text.size() == 3)
                    threeDigits = true;
                else if (fromText && text.size() == 4)
                    year = n;
                break;
            case QDateTimeEdit::HourSection:
                hour = !typed ? (timeTyped ? 0 : old.time().hour()) : fromText ? n : hour;
                break;
            case QDateTimeEdit::MinuteSection:
                minute = !typed ? (timeTyped ? 0 : old.time().minute()) : fromText ? n : minute;
                break;
            case QDateTimeEdit::SecondSection:
                second = !typed ? (timeTyped ? 0 : old.time().second()) : fromText ? n : second;
                break;
            default:
                break;
        }
    }
    QDate date = shown;
    if (hasDate()) {
        if (threeDigits) {
            refuseRange(old);
            return false;
        }
        if (shortYear) year = fullYear(*shortYear, month, day, m_sense, sys::Clock::today());
        date = QDate(year, month, day);
        if (partEmpty || !date.isValid()) {
            refuse(translated(QStringLiteral("A data digitada não existe.")), old);
            return false;
        }
        if (date < lowest() || date > highest()) {
            refuseRange(old);
            return false;
        }
    }
    const QTime time(hour, minute, second, shownTime.msec());
    if (!time.isValid()) {
        refuse(translated(QStringLiteral("A hora digitada não existe.")), old);
        return false;
    }
    m_blankBefore.reset();
    m_edit.setDateTime(QDateTime(date, time));
    return true;
}

std::optional<QValidator::State> DateTyping::validate(QString& input) const {
    // A whole text put in otherwise than by a key (the line edit's own paste, a drop) whose parts
    // make no date or time is not taken: never fixed up to a nearby value.
    if (!m_inKey) {
        if (const std::optional<QList<Part>> runs = split(input)) {
            int y = 2000, mo = 1, d = 1, h = 0, mi = 0, se = 0, yearDigits = 4;
            bool whole = true;
            for (int i = 0; i < m_edit.sectionCount() && i < runs->size(); ++i) {
                const QString& digits = runs->at(i).digits;
                const int n = digits.toInt();
                switch (m_edit.sectionAt(i)) {
                    case QDateTimeEdit::DaySection:
                        d = n;
                        break;
                    case QDateTimeEdit::MonthSection:
                        mo = n;
                        break;
                    case QDateTimeEdit::YearSection:
                        // A short year is the year the editor reads it as (below); three
                        // digits make no year.
                        whole &= digits.size() != 3;
                        y = n;
                        yearDigits = int(digits.size());
                        break;
                    case QDateTimeEdit::HourSection:
                        h = n;
                        break;
                    case QDateTimeEdit::MinuteSection:
                        mi = n;
                        break;
                    case QDateTimeEdit::SecondSection:
                        se = n;
                        break;
                    default:
                        break;
                }
                whole &= !digits.isEmpty();
            }
            if (whole && yearDigits <= 2) y = fullYear(y, mo, d, m_sense, sys::Clock::today());
            if (whole && (!QDate(y, mo, d).isValid() || !QTime(h, mi, se).isValid()))
                return QValidator::Invalid;
        }
    }
    const int year = sectionIndex(QDateTimeEdit::YearSection);
    if (!hasDate() || year < 0 || !m_edit.displayFormat().contains(QStringLiteral("yyyy")))
        return std::nullopt;
    const std::optional<QList<Part>> runs = split(input);
    if (!runs) return std::nullopt;
    const std::optional<QStringList> p = parts(input);
    const QString digits = p->at(year);
    if (digits.isEmpty() || digits.size() > 2) return std::nullopt;
    // Typed now: taken as it stands until the year is ended.
    if (m_inKey) return QValidator::Intermediate;
    // Written whole elsewhere (pasted): the year of the editor's sense.
    const int day = sectionIndex(QDateTimeEdit::DaySection);
    const int month = sectionIndex(QDateTimeEdit::MonthSection);
    if (day < 0 || month < 0 || p->at(day).isEmpty() || p->at(month).isEmpty()) return std::nullopt;
    const int full = fullYear(digits.toInt(), p->at(month).toInt(), p->at(day).toInt(), m_sense,
                              sys::Clock::today());
    input.replace(runs->at(year).start, runs->at(year).digits.size(),
                  QStringLiteral("%1").arg(full, 4, 10, QLatin1Char('0')));
    return std::nullopt;
}

void DateTyping::refuse(const QString& reason, const QDateTime& before) {
    // A value typed over another one gives the old value back; who follows the editor (a
    // calendar beside it) is told.
    m_edit.setDateTime(m_blankBefore  ? *m_blankBefore
                       : m_typingOver ? *m_typingOver
                                      : m_partBefore.value_or(before));
    m_blankBefore.reset();
    m_typingOver.reset();
    m_partBefore.reset();
    m_shortPart.reset();
    m_partAt = -1;
    m_advanced = false;
    const QString label = m_hooks.label ? m_hooks.label() : QString();
    tellRefused(&m_edit, QStringLiteral("DateRefused"), label, reason);
}

void tellRefused(QWidget* editor, const QString& objectName, const QString& label,
                 const QString& reason) {
    noteEditTold();
    dlg::MessageRequest req;
    req.objectName = objectName;
    req.caption = editor->window() ? editor->window()->windowTitle() : QString();
    req.text = label.isEmpty() ? reason : label + QStringLiteral(": ") + reason;
    req.icon = dlg::Icon::Warning;
    req.buttons = {{dlg::Ok, QStringLiteral("OK")}};
    req.defaultResult = dlg::Ok;
    req.escapeResult = dlg::Ok;
    dlg::host().message(req);
}

void DateTyping::refuseRange(const QDateTime& before) {
    refuse(translated(QStringLiteral("A data deve estar entre %1 e %2."))
               .arg(m_edit.locale().toString(lowest(), m_edit.displayFormat()),
                    m_edit.locale().toString(highest(), m_edit.displayFormat())),
           before);
}

// ------------------------------------------------------------------------------------------
// an editor's end before OK

namespace {
quint64 g_told = 0;
}  // namespace

void noteEditTold() {
    ++g_told;
}

quint64 editsTold() {
    return g_told;
}

DateTyping* typingOf(QWidget* editor) {
    if (auto* d = qobject_cast<DateEdit*>(editor)) return &d->typing();
    if (auto* t = qobject_cast<TimeEdit*>(editor)) return &t->typing();
    if (auto* b = qobject_cast<DbDateTimeBase*>(editor)) return &b->typing();
    return nullptr;
}

bool finishTyping(QWidget* window) {
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused || focused == window) return true;
    // The editor that holds the focus (a spin box's own line edit stands for it).
    QWidget* editor = focused;
    for (QWidget* w = focused; w && w != window; w = w->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(w)) {
            editor = w;
            break;
        }
    const quint64 before = editsTold();
    DateTyping* typing = typingOf(editor);
    auto* money = qobject_cast<MoneySpinBox*>(editor);
    bool taken = typing ? typing->finish() : money ? money->finish() : true;
    if (taken) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
            if (!typing) spin->interpretText();
            Q_EMIT spin->editingFinished();
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            Q_EMIT line->editingFinished();
        }
        taken = editsTold() == before;
    }
    // A grid's cell being typed in: its value goes into the row, as Tab would put it, and the
    // cell closes; a refusal told there keeps it open.
    if (taken) {
        for (QWidget* w = focused; w && w != window; w = w->parentWidget()) {
            auto* view = w->parentWidget()
                             ? qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget())
                             : nullptr;
            if (!view || w->parentWidget() != view->viewport()) continue;
            if (QAbstractItemDelegate* d = view->itemDelegateForIndex(view->currentIndex())) {
                const QPointer<QWidget> cell = w;
                Q_EMIT d->commitData(w);
                taken = editsTold() == before;
                if (taken && cell) Q_EMIT d->closeEditor(cell, QAbstractItemDelegate::NoHint);
            }
            if (!taken && w) w->setFocus(Qt::OtherFocusReason);
            return taken;
        }
    }
    if (!taken) editor->setFocus(Qt::OtherFocusReason);
    return taken;
}

// ------------------------------------------------------------------------------------------
// the plain editors

DateEdit::DateEdit(const QDate& date, QWidget* parent)
    : QDateEdit(parent),
      m_typing(*this, lineEdit(),
               {[this](QKeyEvent* e) { QDateEdit::keyPressEvent(e); },
                [this] { return shownLabel(this); }, [this] { return isBlank(); }}) {
    setDisplayFormat(dateEditorFormat());
    setDateRange(DateTyping::firstDate(), DateTyping::lastDate());
    setDate(date);
    enrolEditor(this, "DateEdit");
}

void DateEdit::setBlankAllowed(bool allowed) {
    const QDate before = value();
    m_blankAllowed = allowed;
    setMinimumDate(allowed ? DateTyping::firstDate().addDays(-1) : DateTyping::firstDate());
    setSpecialValueText(allowed ? QStringLiteral(" ") : QString());
    setValue(before);
}

void DateEdit::keyPressEvent(QKeyEvent* e) {
    const bool digit = e->text().size() == 1 && e->text().at(0).isDigit();
    const bool step = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ||
                      e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown;
    if (!isReadOnly() && isBlank() && (digit || step)) {
        if (digit) m_typing.startFromBlank(dateTime());
        setDate(sys::Clock::today());
        setSelectedSection(sectionAt(0));
        if (step) return;
    }
    m_typing.keyPress(e);
}

void DateEdit::focusOutEvent(QFocusEvent* e) {
    m_typing.focusOut();
    QDateEdit::focusOutEvent(e);
}

bool DateEdit::focusNextPrevChild(bool next) {
    if (!m_typing.leaving()) return true;
    return QDateEdit::focusNextPrevChild(next);
}

QValidator::State DateEdit::validate(QString& input, int& pos) const {
    if (const std::optional<QValidator::State> s = m_typing.validate(input)) return *s;
    return QDateEdit::validate(input, pos);
}

TimeEdit::TimeEdit(const QTime& time, QWidget* parent)
    : QTimeEdit(parent),
      m_typing(*this, lineEdit(),
               {[this](QKeyEvent* e) { QTimeEdit::keyPressEvent(e); },
                [this] { return shownLabel(this); },
                {}}) {
    setDisplayFormat(DbDateTimeBase::qtDisplayFormat(fmt::current().shortTimeFormat));
    // What the editor shows is its time: a part it does not show (the seconds of hh:mm) is 0.
    connect(this, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        const QDateTimeEdit::Sections shown = displayedSections();
        const QTime whole(t.hour(), t.minute(),
                          shown & QDateTimeEdit::SecondSection ? t.second() : 0,
                          shown & QDateTimeEdit::MSecSection ? t.msec() : 0);
        if (t.isValid() && whole != t) setTime(whole);
    });
    setTime(time);
    enrolEditor(this, "TimeEdit");
}

void TimeEdit::keyPressEvent(QKeyEvent* e) {
    m_typing.keyPress(e);
}

void TimeEdit::focusOutEvent(QFocusEvent* e) {
    m_typing.focusOut();
    QTimeEdit::focusOutEvent(e);
}

bool TimeEdit::focusNextPrevChild(bool next) {
    if (!m_typing.leaving()) return true;
    return QTimeEdit::focusNextPrevChild(next);
}

}  // namespace qv::widgets
