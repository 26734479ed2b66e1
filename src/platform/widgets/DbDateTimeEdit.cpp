/*
 * A date, time or date-time editor bound to a field, with an empty value. The editor's minimum
 * stands for null and shows blank through the special value text. load maps a null field to the
 * minimum, store clears the field on it, and typing or stepping from the blank starts from today
 * or midnight. qtDisplayFormat turns a classic format into a Qt display format using the current
 * format settings. m_typing handles key presses, validation and leaving the editor, and store ends
 * its typing before writing.
 */
#include "platform/widgets/DbDateTimeEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "platform/widgets/EditorGate.h"
#include "platform/widgets/StandardIcons.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

namespace {
// "No date" is the editor's minimum, shown as blank: the zero date 30/12/1899, below every
// date a field keeps. A time editor stays within one day, so there "no time" is midnight
// and a real midnight is edited one millisecond later (the display shows no milliseconds).
const QDateTime kNull(QDate(1899, 12, 30), QTime(0, 0));
const QDate kTimeDay(2000, 1, 1);
const QTime kMidnight(0, 0, 0, 1);

// Quotes are doubled inside the quoted literal: o'clock becomes 'o''clock'.
QString quoted(const QString& literal) {
    QString q = literal;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
}  // namespace

// Works on runs of one letter in any case. With "/" and ":" as separators, "dd/mm/yyyy hh:nn"
// gives "dd'/'MM'/'yyyy HH':'mm".
QString DbDateTimeBase::qtDisplayFormat(const QString& classic) {
    const fmt::FormatSettings& s = fmt::current();
    QString out;
    bool afterHour = false;
    for (int i = 0; i < classic.size();) {
        const QChar c = classic[i];
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < classic.size() && classic[i + run].toLower() == lc) ++run;
        // A quoted literal runs to the matching quote, or to the end when the quote is unclosed.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(classic.indexOf(c, i + 1));
            const QString lit = classic.mid(i + 1, (end < 0 ? classic.size() : end) - i - 1);
            out += quoted(lit);
            i = end < 0 ? int(classic.size()) : end + 1;
            continue;
        }
        switch (lc.unicode()) {
            case 'd':
                // Five or more d's expand to the short date format, converted in turn.
                if (run >= 5)
                    out += qtDisplayFormat(s.shortDateFormat);
                else
                    out += QString(run, QLatin1Char('d'));
                break;
            case 'm':
                // An m right after an h is minutes. Separators leave afterHour set, so "h:m" gives
                // minutes; other letters clear it.
                out += afterHour ? QString(std::min(run, 2), QLatin1Char('m'))
                                 : QString(std::min(run, 4), QLatin1Char('M'));
                afterHour = false;
                break;
            case 'y':
                // One or two y's give a two-digit year; three or more give four.
                out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'h':
                out += QString(std::min(run, 2), QLatin1Char('H'));
                break;
            case 'n':
                out += QString(std::min(run, 2), QLatin1Char('m'));
                break;
            case 's':
                out += QString(std::min(run, 2), QLatin1Char('s'));
                break;
            case 'z':
                out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
                break;
            case '/':
                out += quoted(QString(s.dateSeparator).repeated(run));
                break;
            case ':':
                out += quoted(QString(s.timeSeparator).repeated(run));
                break;
            default:
                // Other letters are quoted so Qt does not read them as format codes.
                if (c.isLetter())
                    out += quoted(classic.mid(i, run));
                else
                    out += classic.mid(i, run);
                break;
        }
        if (lc == QLatin1Char('h'))
            afterHour = true;
        else if (lc != QLatin1Char('m') && c.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

DbDateTimeBase::DbDateTimeBase(Mode mode, QWidget* parent)
    : QDateTimeEdit(parent),
      DataAware(this),
      m_mode(mode),
      m_typing(*this, lineEdit(),
               {[this](QKeyEvent* e) { QDateTimeEdit::keyPressEvent(e); },
                [this] { return m_link->shownName(); }, [this] { return isNull(); }}) {
    setLayoutDirection(Qt::LeftToRight);  // its parts keep their order in every language
    const fmt::FormatSettings& s = fmt::current();
    switch (mode) {
        case Mode::Date:
            setDisplayFormat(dateEditorFormat());
            setCalendarPopup(true);
            break;
        case Mode::Time:
            setDisplayFormat(qtDisplayFormat(s.shortTimeFormat));
            break;
        case Mode::DateTime:
            setDisplayFormat(wholeYears(
                qtDisplayFormat(s.shortDateFormat + QLatin1Char(' ') + s.shortTimeFormat)));
            setCalendarPopup(true);
            break;
    }
    // After the format: a format without date parts narrows the range to one day.
    if (mode == Mode::Time)
        setDateTimeRange(QDateTime(kTimeDay, QTime(0, 0)),
                         QDateTime(kTimeDay, QTime(23, 59, 59, 999)));
    else
        setDateTimeRange(kNull, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    // The text shown at the minimum is a space, so "no date" shows blank.
    setSpecialValueText(QStringLiteral(" "));
    m_clear = new QAction(qv::widgets::standardIcon(QStyle::SP_LineEditClearButton, this),
                          QStringLiteral("Limpar"), this);  // translated when shown
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut also works while focus is in the inner line edit.
    m_clear->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_clear);
    lineEdit()->addAction(m_clear, QLineEdit::TrailingPosition);
    connect(m_clear, &QAction::triggered, this, &DbDateTimeBase::clearValue);

    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) {
        setReadOnly(ro);
        m_clear->setEnabled(!ro);
    };
    // A part typed that the editor holds as not yet whole (a year typed short) changes the record.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_typing.typing()) m_link->userChanged();
    });
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Midnight reached by the user is moved to kMidnight so it is not taken for null.
        // m_clearing lets clearValue reach the real minimum.
        if (m_mode == Mode::Time && !m_clearing && isNull()) {
            const QSignalBlocker block(this);  // midnight chosen by the user is a time
            setTime(kMidnight);
        }
        m_link->userChanged();
    });
    // The editor starts empty and read-only until the link says otherwise.
    load(nullptr);
    setReadOnly(true);
    enrolEditor(this, mode == Mode::Date   ? "DbDateEdit"
                      : mode == Mode::Time ? "DbTimeEdit"
                                           : "DbDateTimeEdit");
}

QSize DbDateTimeBase::sizeHint() const {
    QSize hint = QDateTimeEdit::sizeHint();
    // The widest digits in every numeric part, and the clear button the base hint leaves out.
    const QFontMetrics fm = fontMetrics();
    const QDateTime widest(QDate(2088, 12, 28), QTime(20, 58, 58, 888));
    const int text = fm.horizontalAdvance(locale().toString(widest, displayFormat()) + u' ');
    const int base = fm.horizontalAdvance(textFromDateTime(minimumDateTime()) + u' ');
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // The base hint grows by how much wider the sample date's text is than the minimum's. The icon
    // size plus 10 is added while the clear button is visible.
    hint.rwidth() += std::max(0, text - base) + (m_clear->isVisible() ? icon + 10 : 0);
    return hint;
}

QSize DbDateTimeBase::minimumSizeHint() const {
    return QSize(sizeHint().width(), QDateTimeEdit::minimumSizeHint().height());
}

bool DbDateTimeBase::isNull() const {
    return dateTime() == minimumDateTime();
}

void DbDateTimeBase::clearValue() {
    // An empty or read-only editor is left alone, so clearing reports no change.
    if (isReadOnly() || isNull()) return;
    m_clearing = true;
    setDateTime(minimumDateTime());
    m_clearing = false;
}

void DbDateTimeBase::keyPressEvent(QKeyEvent* e) {
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(e);
        return;
    }
    const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    // Erasing with the whole text selected clears the value instead of a part.
    if (erase && !isNull() && lineEdit()->hasSelectedText() &&
        lineEdit()->selectedText().size() == lineEdit()->text().size()) {
        clearValue();
        return;
    }
    if (isNull()) {
        // The blank of "no date" cannot be edited: typing or stepping starts from today (from
        // midnight in a time editor), the first part selected to be typed over.
        const bool step = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ||
                          e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown;
        const bool digit = !e->text().isEmpty() && e->text().at(0).isDigit();
        if (step || digit) {
            if (digit) m_typing.startFromBlank(dateTime());
            setDateTime(m_mode == Mode::Time ? QDateTime(kTimeDay, kMidnight)
                                             : QDateTime(sys::Clock::today(), QTime(0, 0)));
            // The first part is selected so a digit types over it.
            setSelectedSection(sectionAt(0));
            // A step only sets the start value; a digit goes on to m_typing.
            if (step) return;
        }
    }
    m_typing.keyPress(e);
}

void DbDateTimeBase::showEvent(QShowEvent* e) {
    m_clear->setText(translated(QStringLiteral("Limpar")));
    QDateTimeEdit::showEvent(e);
}

bool DbDateTimeBase::focusNextPrevChild(bool next) {
    if (!m_typing.leaving()) return true;  // refused: stays where it is
    return QDateTimeEdit::focusNextPrevChild(next);
}

void DbDateTimeBase::focusOutEvent(QFocusEvent* e) {
    m_typing.focusOut();
    QDateTimeEdit::focusOutEvent(e);
}

QValidator::State DbDateTimeBase::validate(QString& input, int& pos) const {
    // m_typing may decide the state itself; otherwise the base class validates.
    if (const std::optional<QValidator::State> s = m_typing.validate(input)) return *s;
    return QDateTimeEdit::validate(input, pos);
}

void DbDateTimeBase::load(db::Field* f) {
    // Short years are read as past years for fields that keep past dates, otherwise as the nearest
    // year.
    m_typing.setYearSense(f && f->pastDates() ? YearSense::Past : YearSense::Nearest);
    if (!f || f->isNull()) {
        setDateTime(minimumDateTime());
        return;
    }
    switch (m_mode) {
        case Mode::Date:
            setDateTime(QDateTime(f->asDate(), QTime(0, 0)));
            break;
        case Mode::Time: {
            const QTime t = f->asTime();
            // A stored midnight is loaded as kMidnight so it is not shown as blank.
            setDateTime(QDateTime(kTimeDay, t == QTime(0, 0) ? kMidnight : t));
            break;
        }
        case Mode::DateTime:
            setDateTime(f->asDateTime());
            break;
    }
}

QTime DbDateTimeBase::shownPart(const QTime& t) const {
    // What the editor shows is what is stored: seconds it does not show are 0.
    const Sections shown = displayedSections();
    // 10:15:42 in an editor showing hours and minutes is stored as 10:15:00.
    return QTime(t.hour(), t.minute(), shown & SecondSection ? t.second() : 0,
                 shown & MSecSection ? t.msec() : 0);
}

void DbDateTimeBase::store(db::Field& f) {
    m_typing.finish();  // what is being typed ends before it is stored
    if (isNull()) {
        f.clear();
        return;
    }
    switch (m_mode) {
        case Mode::Date:
            f.setAsDate(date());
            break;
        case Mode::Time: {
            const QTime t = time();  // the millisecond of midnight stays when other parts change
            // A millisecond of 1 marks midnight and is taken back: 00:00:00.001 stores 00:00, and
            // 14:30:00.001 after the hour changed stores 14:30.
            f.setAsTime(shownPart(t.msec() == kMidnight.msec() ? t.addMSecs(-1) : t));
            break;
        }
        case Mode::DateTime:
            f.setAsDateTime(QDateTime(date(), shownPart(time())));
            break;
    }
}

}  // namespace qv::widgets
