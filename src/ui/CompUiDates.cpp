// The date, period and birthday dialogs of the operations form.
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTimeEdit>
#include <vector>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/TypedDialog.h"
#include "ui/CompUi.h"
#include "ui/DialogParts.h"
#include "ui/LangTable.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::ui {

// The Qt locale whose month names are those of the program's format settings (the calendar
// widgets take their names from a locale): the interface language's, Brazilian Portuguese or
// American English; Brazilian Portuguese when none matches.
QLocale localeForFormats() {
    // The month names the program formats dates with; a candidate locale is taken only when all
    // twelve match its long month names, ignoring case.
    const QStringList& names = qv::fmt::current().longMonthNames;
    std::vector<QLocale> candidates;
    // The interface language's locale is tried first, and only while the CompUi part exists;
    // hyphens in its code become underscores (a code such as "en-US" is read as "en_US"), the form
    // the QLocale name constructor parses.
    if (qv::hasPart<CompUi>())
        candidates.emplace_back(QString::fromLatin1(langInfo(qv::part<CompUi>().LangPadrao).code)
                                    .replace(QLatin1Char('-'), QLatin1Char('_')));
    candidates.emplace_back(QLocale::Portuguese, QLocale::Brazil);
    candidates.emplace_back(QLocale::English, QLocale::UnitedStates);
    for (const QLocale& l : candidates) {
        // A list with any count other than twelve names matches no candidate, so it ends at the
        // Brazilian Portuguese fallback below.
        bool same = names.size() == 12;
        for (int m = 0; same && m < 12; ++m)
            same =
                names[m].compare(l.monthName(m + 1, QLocale::LongFormat), Qt::CaseInsensitive) == 0;
        if (same) return l;
    }
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

}  // namespace qv::ui

namespace {

// TDateTimeDialog: the start or the end date of an interval.
class DateTimeDialog : public qv::widgets::TypedDialog {
public:
    // start is the date an end date is checked against: SelecionaData passes args.startDate when
    // valid, else DataFirst.
    DateTimeDialog(CompUi& ui, const SelecionaDataArgs& a, const QDateTime& start)
        : m_ui(ui), m_first(a.first), m_start(start) {
        setObjectName(QStringLiteral("TDateTimeDialog"));
        setWindowTitle(lang(a.first ? "Intervalo de datas (Data Inicial)"
                                    : "Intervalo de datas (Data Final)"));
        // The start-date dialog, and an end-date dialog with no valid start, open on the present
        // moment; an end-date dialog opens on the start date, the earliest date it accepts.
        const QDateTime initial = a.first || !start.isValid() ? qv::sys::Clock::now() : start;
        const QLocale locale = qv::ui::localeForFormats();

        auto* layout = new QHBoxLayout(this);
        MonthCalendar = new QCalendarWidget(this);
        MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
        // The calendar shows its month names in the locale whose names match the format settings.
        MonthCalendar->setLocale(locale);
        MonthCalendar->setSelectedDate(initial.date());
        MonthCalendar->setToolTip(lang(a.first ? "Define a data selecionada como data inicial"
                                               : "Define a data selecionada como data final"));
        layout->addWidget(MonthCalendar);

        auto* side = new QVBoxLayout;
        DatePicker = new qv::widgets::DateEdit(initial.date(), this);
        DatePicker->setObjectName(QStringLiteral("DatePicker"));
        DatePicker->setLocale(locale);
        DatePicker->setDisplayFormat(qv::widgets::dateEditorFormat());
        side->addWidget(DatePicker);
        TimePicker = new qv::widgets::TimeEdit(initial.time(), this);
        TimePicker->setObjectName(QStringLiteral("TimePicker"));
        TimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
        // The time editor is hidden without withTime, and value() then ignores it.
        TimePicker->setVisible(a.withTime);
        m_withTime = a.withTime;
        side->addWidget(TimePicker);
        side->addStretch();
        auto* buttons = new QVBoxLayout;
        qv::ui::addOkCancel(*this, buttons, "Cancela a operação");
        side->addLayout(buttons);
        layout->addLayout(side);

        // These two connections keep the calendar and the date editor on one date; each compares
        // before setting, so a change made by one does not echo back to the other.
        connect(DatePicker, &QDateEdit::dateChanged, this, [this](QDate d) {
            if (MonthCalendar->selectedDate() != d) MonthCalendar->setSelectedDate(d);
        });
        connect(MonthCalendar, &QCalendarWidget::selectionChanged, this, [this] {
            if (DatePicker->date() != MonthCalendar->selectedDate())
                DatePicker->setDate(MonthCalendar->selectedDate());
        });
    }

    // The date comes from the calendar; without withTime the time is midnight, so 5 March gives 5
    // March 00:00.
    QDateTime value() const {
        return QDateTime(MonthCalendar->selectedDate(),
                         m_withTime ? TimePicker->time() : QTime(0, 0));
    }

    // An end date before the start date is refused and the dialog stays open; a date or time
    // being typed has ended before (TypedDialog).
    bool acceptTyped() override {
        // Only the end-date dialog checks. Equal moments pass, since the test is strictly greater;
        // with a start of 10 March 14:00 and no time editor, an end of 10 March (00:00) is
        // refused.
        if (!m_first && m_start.isValid() && m_start > value()) {
            MessageDlgTraduz(
                m_ui.CadastraLang(
                    QString::fromUtf8("A data final tem que ser posterior a data inicial ")) +
                    QLatin1Char('\'') + qv::fmt::dateTimeToStr(m_start) + QStringLiteral("'!"),
                mtInformation, mbOKOnly);
            // All three pickers go back to the start, so an OK pressed right after the message is
            // accepted.
            DatePicker->setDate(m_start.date());
            MonthCalendar->setSelectedDate(m_start.date());
            TimePicker->setTime(m_start.time());
            return false;
        }
        return true;
    }

    qv::widgets::DateEdit* DatePicker;
    qv::widgets::TimeEdit* TimePicker;
    QCalendarWidget* MonthCalendar;

private:
    CompUi& m_ui;
    bool m_first;
    bool m_withTime = false;
    QDateTime m_start;
};

// month is 1 to 12; the count comes from the first day of that month in that year.
int daysInMonth(int month, int year) {
    return QDate(year, month, 1).daysInMonth();
}

// The birthday question: a month, optionally with a day.
class DiaMesDialog : public qv::widgets::TypedDialog {
public:
    explicit DiaMesDialog(bool withDay) {
        setObjectName(QStringLiteral("SelecionaDiaMes"));
        setWindowTitle(lang("Aniversariantes"));
        const QDate today = qv::sys::Clock::today();
        m_year = today.year();
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        int col = 0;
        QFont bold = font();
        bold.setBold(true);
        if (withDay) {
            auto* dayLabel = new QLabel(lang("Dia"), this);
            dayLabel->setFont(bold);
            grid->addWidget(dayLabel, 0, col);
            SpinEditMesDia = new QSpinBox(this);
            SpinEditMesDia->setObjectName(QStringLiteral("SpinEditMesDia"));
            // The range starts at 31 and limitDay lowers its maximum to the chosen month's length.
            SpinEditMesDia->setRange(1, 31);
            SpinEditMesDia->setValue(today.day());
            grid->addWidget(SpinEditMesDia, 1, col++);
        }
        auto* monthLabel = new QLabel(lang("Mês"), this);
        monthLabel->setFont(bold);
        grid->addWidget(monthLabel, 0, col);
        ComboBoxMesDia = new QComboBox(this);
        ComboBoxMesDia->setObjectName(QStringLiteral("ComboBoxMesDia"));
        ComboBoxMesDia->setCursor(Qt::PointingHandCursor);
        // Each name is a copy, so capitalising its first letter leaves the format settings
        // unchanged; item i stands for month i + 1.
        for (QString name : qv::fmt::current().longMonthNames) {
            if (!name.isEmpty()) name[0] = name[0].toUpper();
            ComboBoxMesDia->addItem(name);
        }
        // Today's month is preselected, which relies on the names being listed from January
        // onward.
        ComboBoxMesDia->setCurrentIndex(today.month() - 1);
        grid->addWidget(ComboBoxMesDia, 1, col);
        layout->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOk(*this, row);
        row->addStretch();
        layout->addLayout(row);
        // limitDay runs on every month change and once here, so today's day is already limited to
        // today's month.
        connect(ComboBoxMesDia, &QComboBox::currentIndexChanged, this, [this] { limitDay(); });
        limitDay();
    }

    // The day follows the month: at most its number of days in a leap year, since a birthday
    // of 29 February is asked in any year.
    void limitDay() {
        // Without the day question there is no spin box to limit.
        if (!SpinEditMesDia) return;
        // 2000 is a leap year, so February allows 29 whatever the current year.
        const int days = daysInMonth(ComboBoxMesDia->currentIndex() + 1, 2000);
        SpinEditMesDia->setMaximum(days);  // a larger value is lowered with it
    }

    QSpinBox* SpinEditMesDia = nullptr;
    QComboBox* ComboBoxMesDia;

private:
    int m_year;
};

}  // namespace

QDateTime CompUi::SelecionaData(const SelecionaDataArgs& args) {
    DateTimeDialog dialog(*this, args, args.startDate.isValid() ? args.startDate : DataFirst);
    // Cancel gives an invalid QDateTime, the value callers take as cancelled.
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return {};
    return dialog.value();
}

bool CompUi::SelecionaIntervaloDatas() {
    // The start dialog ignores startDate for checking, since only an end date is compared.
    const QDateTime first = SelecionaData({.first = true, .withTime = false, .startDate = {}});
    if (!first.isValid()) return false;
    const QDateTime last = SelecionaData({.first = false, .withTime = false, .startDate = first});
    if (!last.isValid()) return false;
    // Both are set only after both dialogs are accepted; a cancel on the end date keeps the
    // previous interval.
    DataFirst = first;
    DataLast = last;
    return true;
}

bool CompUi::SelecionaDiaMes(bool comDia) {
    DiaMesDialog dialog(comDia);
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return false;
    // The day is stored only when asked, otherwise GBDItem3 keeps its earlier value; GBDItem4 is
    // the month, 1-based.
    if (comDia) GBDItem3 = dialog.SpinEditMesDia->value();
    GBDItem4 = dialog.ComboBoxMesDia->currentIndex() + 1;
    return true;
}

QDateTime CompUi::RetornaDataPeriodo(const PeriodoArgs& args) const {
    // n counts the steps from the first emission, so emission 1 returns data itself. Example:
    // period 3 from 31 January, emission 2, gives n = 1 and the last day of February; period 1,
    // emission 3, gives 14 days later.
    const int n = args.emissoes - 1;
    switch (args.periodo) {
        case 1:
            return args.data.addDays(7LL * n);  // 168 hours, the time of day kept
        case 2:
            return args.data.addDays(15LL * n);  // 360 hours
        case 3:
            return args.data.addMonths(n);  // months keep the day, lowered to the month's last
        case 4:
            return args.data.addMonths(2 * n);
        case 5:
            return args.data.addMonths(3 * n);
        case 6:
            return args.data.addMonths(6 * n);
        case 7:
            return args.data.addMonths(12 * n);
        // Code 0 and any unknown code return the first emission's date for every emission.
        default:
            return args.data;
    }
}

QStringList CompUi::PeriodoNomes() {
    QStringList out;
    // The names are listed in code order 0 to 7, and each goes through CadastraLang so it is
    // translated or registered.
    for (const char* name : {"Inexistente", "Semanal", "Quinzenal", "Mensal", "Bimestral",
                             "Trimestral", "Semestral", "Anual"})
        out << CadastraLang(QString::fromUtf8(name));
    return out;
}
