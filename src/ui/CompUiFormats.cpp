// Currency and date formats of the operations form.
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/DialogParts.h"
#include "ui/ModuleDatasets.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"

using qv::ui::lang;

namespace {

// Formats that look like numbers with two decimals but are not amounts.
const QStringList& nonCurrencyFormats() {
    // AplicaFormatoMoeda skips a field whose display format equals one of these exactly, so a
    // percentage or a four-decimal quantity keeps its format even when the field is flagged as
    // currency. The match is on the whole string and is case-sensitive.
    static const QStringList f = {QStringLiteral(",0.000"), QStringLiteral(",0.00 %"),
                                  QStringLiteral("##0.00 %"), QStringLiteral("##0.0000")};
    return f;
}

// A symbol as a literal of a number format: quoted when it holds a character of the grammar.
QString literal(const QString& symbol) {
    // A symbol with none of these characters is used bare. Otherwise it is wrapped in double
    // quotes, or in single quotes when it already holds a double quote. Example: "R$" stays R$,
    // while a symbol holding a dot, such as "Fr.", becomes "Fr." in double quotes.
    static const QString special = QStringLiteral("0#.,;%'\"Ee");
    bool plain = true;
    for (const QChar c : symbol) plain = plain && !special.contains(c);
    if (plain) return symbol;
    if (!symbol.contains(QLatin1Char('"'))) return QLatin1Char('"') + symbol + QLatin1Char('"');
    if (!symbol.contains(QLatin1Char('\''))) return QLatin1Char('\'') + symbol + QLatin1Char('\'');
    // A symbol that holds both quote kinds cannot be wrapped in either. Its double quotes are
    // dropped and the rest is returned unquoted.
    QString s = symbol;
    return s.remove(QLatin1Char('"'));
}

// Symbol first, then a space and the grouped two-decimal number. "R$" gives "R$ ,0.00", the
// design-time format that AplicaFormatoMoeda compares against. An empty symbol gives " ,0.00".
QString formatBefore(const QString& symbol) {
    return literal(symbol) + QStringLiteral(" ,0.00");
}
// Number first: "kr" gives ",0.00 kr".
QString formatAfter(const QString& symbol) {
    return QStringLiteral(",0.00 ") + literal(symbol);
}

// The datasets of the data module (none before it exists).
QList<qv::db::Dataset*> dataModuleDatasets() {
    // The registry is null before the data module exists. The empty list then makes
    // AplicaFormatoMoeda and AplicaFormatoData update only the window-wide formats and emit their
    // signals.
    qv::db::DatasetRegistry* datasets = qv::ui::moduleDatasets();
    return datasets ? datasets->all() : QList<qv::db::Dataset*>();
}

// TCoinSimbol: the currency symbol and its position, or the date format.
class CoinSimbolDialog : public QDialog {
public:
    // One dialog serves both choices. With coin true it shows an editable symbol combo and a
    // Left/Right position combo, seeded from ui.CurrencySimbol and ui.CurrencyPosic. Otherwise it
    // shows the DateFormats list with a live sample. CoinSimbolDateFormatWin reads First and
    // Position after the dialog is accepted.
    CoinSimbolDialog(CompUi& ui, bool coin) {
        setObjectName(QStringLiteral("TCoinSimbol"));
        setWindowTitle(lang(coin ? "Símbolo Monetário" : "Formato de Data"));
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        QFont bold = font();
        bold.setBold(true);
        auto* label = new QLabel(lang(coin ? "Símbolo" : "Formato"), this);
        label->setFont(bold);
        grid->addWidget(label, 0, 0);
        First = new QComboBox(this);
        First->setCursor(Qt::PointingHandCursor);
        grid->addWidget(First, 1, 0);
        if (coin) {
            First->setObjectName(QStringLiteral("ComboSimbolo"));
            First->setToolTip(lang("Símbolo monetário"));
            // The combo is editable so a symbol not in the list can be typed. setEditText after
            // addItems shows the stored symbol even when it is not one of the items.
            First->setEditable(true);
            First->addItems(CompUi::CurrencySymbols());
            First->setEditText(ui.CurrencySimbol);
            auto* posLabel = new QLabel(lang("Posição"), this);
            posLabel->setFont(bold);
            grid->addWidget(posLabel, 0, 1);
            Position = new QComboBox(this);
            Position->setObjectName(QStringLiteral("ComboPosicao"));
            Position->setCursor(Qt::PointingHandCursor);
            Position->setToolTip(lang("Posição do símbolo monetário"));
            Position->addItems({lang("Esquerda"), lang("Direita")});
            // Only the stored value "1" selects Right (index 1). An empty or any other value falls
            // back to Left, index 0.
            Position->setCurrentIndex(ui.CurrencyPosic == QLatin1String("1") ? 1 : 0);
            grid->addWidget(Position, 1, 1);
        } else {
            First->setObjectName(QStringLiteral("ComboFormato"));
            First->setToolTip(lang("Formato de Data"));
            qv::ui::markDataValues(First);  // format codes, not words
            First->addItems(CompUi::DateFormats());
            // A stored format not in the list (indexOf gives -1) shows the first entry,
            // dd/MM/yyyy. DataFormato itself changes only if the dialog is accepted.
            const int at = CompUi::DateFormats().indexOf(ui.DataFormato);
            First->setCurrentIndex(at < 0 ? 0 : at);
            auto* sampleCaption = new QLabel(lang("Exemplo"), this);
            sampleCaption->setFont(bold);
            grid->addWidget(sampleCaption, 0, 1);
            LabelTeste = new QLabel(this);
            LabelTeste->setObjectName(QStringLiteral("LabelTeste"));
            grid->addWidget(LabelTeste, 1, 1);
            // The sample is refreshed on every selection change and once right away, so LabelTeste
            // shows today's date in the selected format as soon as the dialog opens.
            connect(First, &QComboBox::currentIndexChanged, this, [this] { showSample(); });
            showSample();
        }
        layout->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOk(*this, row);
        row->addStretch();
        layout->addLayout(row);
    }

    // Called only from the date branch, which is where LabelTeste is created.
    void showSample() {
        LabelTeste->setText(qv::fmt::formatDateTime(First->currentText(), qv::sys::Clock::today()));
    }

    // First is the symbol combo or the date combo, depending on the mode. Position and LabelTeste
    // are created only in their own mode and stay null in the other.
    QComboBox* First;
    QComboBox* Position = nullptr;
    QLabel* LabelTeste = nullptr;
};

}  // namespace

// Built once on first call. It only fills the combo, so the symbol that is stored can still be any
// text the user types.
const QStringList& CompUi::CurrencySymbols() {
    static const QStringList s = {
        QStringLiteral("$"),    QString::fromUtf8("€"), QString::fromUtf8("¥"),
        QString::fromUtf8("£"), QStringLiteral("Q"),    QStringLiteral("L"),
        QString::fromUtf8("¢"), QString::fromUtf8("Ø"), QStringLiteral("R$"),
        QStringLiteral("Mex$"), QStringLiteral("$MN"),  QStringLiteral("Kc"),
        QStringLiteral("US$"),  QStringLiteral("C$"),   QStringLiteral("NZ$"),
        QStringLiteral("A$"),   QStringLiteral("HK$"),  QStringLiteral("Bs"),
        QStringLiteral("Rp"),   QStringLiteral("CFA"),  QStringLiteral("Fr"),
        QStringLiteral("Kz"),   QStringLiteral("kr"),   QStringLiteral("zl"),
        QStringLiteral("Ft"),   QStringLiteral("COP"),  QStringLiteral("AZB")};
    return s;
}

// The order matters: the dialog lists these in this order and falls back to index 0, dd/MM/yyyy,
// when the stored format is not found.
const QStringList& CompUi::DateFormats() {
    static const QStringList f = {
        QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy/M/dd"),  QStringLiteral("yyyy/M/d"),
        QStringLiteral("M/dd/yyyy"),  QStringLiteral("dd/M/yyyy"),  QStringLiteral("M/d/yyyy"),
        QStringLiteral("M/dd/yy"),    QStringLiteral("d/M/yyyy"),   QStringLiteral("dd/MM/yy"),
        QStringLiteral("dd/M/yy"),    QStringLiteral("yy/MM/dd"),   QStringLiteral("dd-MM-yyyy"),
        QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"),   QStringLiteral("M-dd-yyyy"),
        QStringLiteral("dd-M-yyyy"),  QStringLiteral("M-d-yyyy"),   QStringLiteral("M-dd-yy"),
        QStringLiteral("d-M-yyyy"),   QStringLiteral("dd-MM-yy"),   QStringLiteral("dd-M-yy"),
        QStringLiteral("yy-MM-dd"),   QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy.MM.dd"),
        QStringLiteral("yyyy.M.d"),   QStringLiteral("M.dd.yyyy"),  QStringLiteral("dd.M.yyyy"),
        QStringLiteral("M.d.yyyy"),   QStringLiteral("M.dd.yy"),    QStringLiteral("d.M.yyyy"),
        QStringLiteral("dd.M.yy"),    QStringLiteral("yy.MM.dd")};
    return f;
}

// Runs the dialog modally through the dialog host; cancelling returns with nothing stored or
// applied. On OK, the choice is copied to the member fields, written under the Config section and
// applied to the dataset fields. Only then is formatsChosen emitted.
void CompUi::CoinSimbolDateFormatWin(bool Coin) {
    CoinSimbolDialog dialog(*this, Coin);
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return;
    auto& settings = qv::part<CompSettings>().RegIniCtrl;
    if (Coin) {
        // The symbol is trimmed before it is stored, so " € " is saved as "€". An all-blank entry
        // becomes the empty symbol, and the format is still built from it.
        const QString symbol = dialog.First->currentText().trimmed();
        const bool after = dialog.Position->currentIndex() == 1;
        CurrencySimbol = symbol;
        CurrencyPosic = after ? QStringLiteral("1") : QStringLiteral("0");
        settings.writeString(QStringLiteral("Config"), QStringLiteral("CurrencySimbol"),
                             CurrencySimbol);
        settings.writeString(QStringLiteral("Config"), QStringLiteral("CurrencyPosic"),
                             CurrencyPosic);
        // A non-empty format passed here makes formatFor return it for every eligible field,
        // whatever the fields held before.
        AplicaFormatoMoeda(after ? formatAfter(symbol) : formatBefore(symbol));
    } else {
        // The date combo is not editable, so this text is always one of DateFormats.
        DataFormato = dialog.First->currentText();
        settings.writeString(QStringLiteral("Config"), QStringLiteral("DateFormat"), DataFormato);
        AplicaFormatoData(DataFormato);
    }
    Q_EMIT uiEvents().formatsChosen();
}

// Picks one display format for the amount fields. The given Formato wins when it is not empty;
// otherwise the format is built from CurrencySimbol and CurrencyPosic. When no position was ever
// stored, only fields still on the design-time "R$ ,0.00" switch to the system currency symbol,
// and formatFor returns empty for the others.
void CompUi::AplicaFormatoMoeda(const QString& Formato) {
    const QString designTime = QStringLiteral("R$ ,0.00");
    auto formatFor = [&](const QString& current) -> QString {
        if (!Formato.isEmpty()) return Formato;
        if (CurrencyPosic
                .isEmpty())  // never configured: only the design-time format follows the system
            return current == designTime ? formatBefore(qv::fmt::current().currencyString)
                                         : QString();
        // Any stored position other than "0" puts the symbol after the number. Example: "€" with
        // position "1" gives ",0.00 €".
        return CurrencyPosic == QLatin1String("0") ? formatBefore(CurrencySimbol)
                                                   : formatAfter(CurrencySimbol);
    };
    for (qv::db::Dataset* ds : dataModuleDatasets())
        for (qv::db::Field* f : ds->fields()) {
            // Only Float and Currency fields flagged as currency are touched. Other types, and
            // fields whose format is in nonCurrencyFormats, keep their format.
            const bool real = f->dataType() == qv::db::DataType::Float ||
                              f->dataType() == qv::db::DataType::Currency;
            if (!real || !f->currency() || nonCurrencyFormats().contains(f->displayFormat()))
                continue;
            const QString format = formatFor(f->displayFormat());
            // An empty result leaves the field as it is. That happens only when no position is
            // configured and the field is not on the design-time format.
            if (!format.isEmpty()) f->setDisplayFormat(format);
        }
    // Amount fields made later and money editors without a format of their own take it from here.
    qv::fmt::current().windowMoneyFormat = formatFor(QString());
    // The window-wide format set above is empty when neither a format nor a position is set. The
    // signal instead carries formatFor(designTime), which in that case is the system symbol placed
    // before the number.
    Q_EMIT uiEvents().currencyFormatApplied(formatFor(designTime));
}

// An empty Formato falls back to dd/MM/yyyy only for the window-wide format. Date fields and the
// dateFormatApplied listeners receive the empty string as given.
void CompUi::AplicaFormatoData(const QString& Formato) {
    // Fields made later, every date editor and grid cell take it from here.
    qv::fmt::current().windowDateFormat =
        Formato.isEmpty() ? QStringLiteral("dd/MM/yyyy") : Formato;
    for (qv::db::Dataset* ds : dataModuleDatasets())
        for (qv::db::Field* f : ds->fields())
            if (f->dataType() == qv::db::DataType::Date) f->setDisplayFormat(Formato);
    Q_EMIT uiEvents().dateFormatApplied(Formato);
}

// Works on a copy of the current settings, so the global settings are never altered here. The
// configured symbol and its position replace the system ones only when a symbol is set.
QString CompUi::FormataMoeda(double Valor) const {
    qv::fmt::FormatSettings fs = qv::fmt::current();
    // Thousands and decimals must differ, or 1234.56 would read "1.234.56".
    if (fs.thousandSeparator == fs.decimalSeparator)
        fs.thousandSeparator =
            fs.decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    // With no configured symbol, the system currency string and its positive and negative formats
    // are used unchanged.
    if (!CurrencySimbol.isEmpty()) {
        fs.currencyString = CurrencySimbol;
        const bool before = CurrencyPosic == QLatin1String("0");
        fs.currencyFormat = before ? 2 : 3;  // "$ 1" or "1 $"
        fs.negCurrFormat = before ? 9 : 8;   // "-$ 1" or "-1 $"
    }
    // Two decimals are requested for every amount, matching the ",0.00" display formats set on the
    // fields.
    return qv::fmt::currToStrF(Valor, 2, fs);
}
