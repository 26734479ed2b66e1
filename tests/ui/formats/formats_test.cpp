#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}
QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class Formats : public ::testing::Test {
protected:
    TComponentes comp;
};

}  // namespace

TEST_F(Formats, RetornaDataPeriodo) {
    struct Case {
        QDateTime data;
        int periodo, emissoes;
        QDateTime expected;
    };
    const Case cases[] = {
        {at(2026, 1, 31), 3, 1, at(2026, 1, 31)},  // the first emission is the date itself
        {at(2026, 1, 31), 3, 2, at(2026, 2, 28)},  // monthly: lowered to the month's last day
        {at(2024, 1, 31), 3, 2, at(2024, 2, 29)},
        {at(2026, 1, 31), 3, 3, at(2026, 3, 31)},
        {at(2026, 3, 31), 3, 0, at(2026, 2, 28)},                 // emission 0: one period back
        {at(2026, 3, 5, 9, 15), 1, 3, at(2026, 3, 19, 9, 15)},    // weekly
        {at(2026, 3, 10, 14, 30), 2, 3, at(2026, 4, 9, 14, 30)},  // fortnightly: 720 hours later
        {at(2025, 12, 31), 4, 2, at(2026, 2, 28)},                // every 2 months
        {at(2026, 1, 15), 5, 3, at(2026, 7, 15)},                 // every 3 months
        {at(2025, 8, 31), 6, 2, at(2026, 2, 28)},                 // every 6 months
        {at(2024, 2, 29), 7, 2, at(2025, 2, 28)},                 // yearly from 29 February
        {at(2024, 2, 29), 7, 5, at(2028, 2, 29)},
        {at(2026, 5, 5), 0, 4, at(2026, 5, 5)},  // none
        {at(2026, 5, 5), 8, 4, at(2026, 5, 5)},  // unknown code
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            comp.RetornaDataPeriodo({.data = c.data, .periodo = c.periodo, .emissoes = c.emissoes}),
            c.expected)
            << c.data.toString(Qt::ISODate).toStdString() << " code " << c.periodo << " n "
            << c.emissoes;
    EXPECT_EQ(comp.PeriodoNomes(),
              (QStringList{QStringLiteral("Inexistente"), QStringLiteral("Semanal"),
                           QStringLiteral("Quinzenal"), QStringLiteral("Mensal"),
                           QStringLiteral("Bimestral"), QStringLiteral("Trimestral"),
                           QStringLiteral("Semestral"), QStringLiteral("Anual")}));
}

TEST_F(Formats, FormataMoeda) {
    struct Case {
        QString symbol, position;
        double value;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("US$"), QStringLiteral("0"), 1234.5, QStringLiteral("US$ 1.234,50")},
        {QStringLiteral("US$"), QStringLiteral("1"), 1234.5, QStringLiteral("1.234,50 US$")},
        {QStringLiteral("US$"), QString(), 1234.5,
         QStringLiteral("1.234,50 US$")},  // symbol without position: after
        {QString(), QString(), 1234.5, QStringLiteral("R$ 1.234,50")},  // nothing configured
        {QString(), QStringLiteral("1"), 1234567.891, QStringLiteral("R$ 1.234.567,89")},
        {u8("€"), QStringLiteral("0"), -1234.5, u8("-€ 1.234,50")},
        {QStringLiteral("CHF"), QStringLiteral("1"), -0.004, QStringLiteral("0,00 CHF")},
        {QStringLiteral("kr"), QStringLiteral("1"), 0.5, QStringLiteral("0,50 kr")},
    };
    for (const Case& c : cases) {
        comp.CurrencySimbol = c.symbol;
        comp.CurrencyPosic = c.position;
        EXPECT_EQ(comp.FormataMoeda(c.value), c.expected)
            << c.symbol.toStdString() << " " << c.value;
    }

    // A "." decimal separator: the thousands never take the same character.
    qv::fmt::current() = qv::fmt::FormatSettings::english();
    comp.CurrencySimbol = QStringLiteral("US$");
    comp.CurrencyPosic = QStringLiteral("0");
    EXPECT_EQ(comp.FormataMoeda(1234.56), QStringLiteral("US$ 1,234.56"));
    qv::fmt::current().thousandSeparator = QLatin1Char('.');
    EXPECT_EQ(comp.FormataMoeda(1234.56), QStringLiteral("US$ 1,234.56"));
    comp.CurrencySimbol.clear();
    EXPECT_EQ(comp.FormataMoeda(1234.56),
              QStringLiteral("$1,234.56"));  // the platform's currency text
}

TEST_F(Formats, CurrencyDialogStoresAndAppliesTheSymbol) {
    QString reportFormat;
    int boardRebuilt = 0;
    QObject watch;
    QObject::connect(&comp.uiEvents(), &qv::ui::UiEvents::currencyFormatApplied, &watch,
                     [&](const QString& f) { reportFormat = f; });
    QObject::connect(&comp.uiEvents(), &qv::ui::UiEvents::formatsChosen, &watch,
                     [&] { ++boardRebuilt; });
    qvtest::dialogs().onExec(QStringLiteral("TCoinSimbol"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u8("Símbolo Monetário"));
        auto* symbol = d.findChild<QComboBox*>(QStringLiteral("ComboSimbolo"));
        EXPECT_EQ(symbol->count(), 27);
        symbol->setEditText(QStringLiteral("CHF"));  // a symbol of one's own
        d.findChild<QComboBox*>(QStringLiteral("ComboPosicao"))->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    comp.CoinSimbolDateFormatWin(true);
    EXPECT_EQ(comp.CurrencySimbol, QStringLiteral("CHF"));
    EXPECT_EQ(comp.CurrencyPosic, QStringLiteral("1"));
    qv::settings::RegIniCtrl settings;
    EXPECT_EQ(settings.readString(QStringLiteral("Config"), QStringLiteral("CurrencySimbol")),
              QStringLiteral("CHF"));
    EXPECT_EQ(settings.readString(QStringLiteral("Config"), QStringLiteral("CurrencyPosic")),
              QStringLiteral("1"));
    EXPECT_EQ(reportFormat, QStringLiteral(",0.00 CHF"));
    EXPECT_EQ(boardRebuilt, 1);
    EXPECT_EQ(comp.FormataMoeda(1234.5), QStringLiteral("1.234,50 CHF"));

    qvtest::dialogs().answerExec(QStringLiteral("TCoinSimbol"),
                                 QDialog::Rejected);  // closed: nothing changes
    comp.CoinSimbolDateFormatWin(true);
    EXPECT_EQ(comp.CurrencySimbol, QStringLiteral("CHF"));
    EXPECT_EQ(boardRebuilt, 1);
}

TEST_F(Formats, DateFormatDialogShowsTheSampleAndStoresTheFormat) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
    QString dateFormat;
    QObject watch;
    QObject::connect(&comp.uiEvents(), &qv::ui::UiEvents::dateFormatApplied, &watch,
                     [&](const QString& f) { dateFormat = f; });
    QStringList samples;
    qvtest::dialogs().onExec(QStringLiteral("TCoinSimbol"), [&](QDialog& d) {
        auto* format = d.findChild<QComboBox*>(QStringLiteral("ComboFormato"));
        auto* sample = d.findChild<QLabel*>(QStringLiteral("LabelTeste"));
        EXPECT_EQ(format->count(), 32);
        samples << sample->text();
        format->setCurrentIndex(format->findText(QStringLiteral("yyyy-MM-dd")));
        samples << sample->text();
        format->setCurrentIndex(format->findText(QStringLiteral("M.d.yyyy")));
        samples << sample->text();
        format->setCurrentIndex(format->findText(QStringLiteral("yyyy-MM-dd")));
        return int(QDialog::Accepted);
    });
    comp.CoinSimbolDateFormatWin(false);
    EXPECT_EQ(samples, (QStringList{QStringLiteral("05/03/2026"), QStringLiteral("2026-03-05"),
                                    QStringLiteral("3.5.2026")}));
    EXPECT_EQ(comp.DataFormato, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(dateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(qv::settings::RegIniCtrl().readString(QStringLiteral("Config"),
                                                    QStringLiteral("DateFormat")),
              QStringLiteral("yyyy-MM-dd"));
}

// An amount set in a right-to-left sentence (the Arabic receipt's refund line) reads as written
// once isolated, whichever side its symbol stands: "40,00 US$" keeps its figures left of its
// symbol, where a plain one is turned round ("US$ 40,00") by the sentence's direction.
TEST_F(Formats, AnAmountInARightToLeftSentenceKeepsItsOrder) {
    const QString sentence = u8("\u0644\u0644\u0631\u062f: ");
    // Whether `first` is drawn left of `second` on the laid out line.
    const auto leftOf = [](const QString& text, QChar first, QChar second) {
        QTextLayout layout(text);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(o);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        const auto x = [&](QChar c) {
            const QList<QGlyphRun> runs = layout.glyphRuns(int(text.indexOf(c)), 1);
            return runs.isEmpty() || runs.front().positions().isEmpty()
                       ? -1.0
                       : runs.front().positions().front().x();
        };
        return x(first) >= 0 && x(second) >= 0 && x(first) < x(second);
    };
    const QString after = u8("40,00 US$");
    EXPECT_FALSE(leftOf(sentence + after, u'4', u'U'));  // the fault the isolation mends
    EXPECT_TRUE(leftOf(sentence + qv::fmt::leftToRight(after), u'4', u'U'));
    const QString before = u8("R$ 40,00");
    EXPECT_TRUE(leftOf(sentence + qv::fmt::leftToRight(before), u'R', u'4'));
    EXPECT_TRUE(leftOf(sentence + qv::fmt::leftToRight(before), u'$', u'4'));
}
