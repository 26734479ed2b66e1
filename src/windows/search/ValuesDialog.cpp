#include "windows/search/ValuesDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "platform/db/Field.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::search {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A date editor in the program's date format whose lowest date, the day before the first date a
// field takes, stands for "no date" and shows blank. The blank cannot be typed over: a digit or a
// step starts from today with its first part selected. A separator typed right after a part that
// filled itself only confirms it.
class DateEditor : public QDateEdit {
public:
    DateEditor(const QDate& d, QWidget* parent) : QDateEdit(parent) {
        setDisplayFormat(
            qv::widgets::DbDateTimeBase::qtDisplayFormat(qv::fmt::current().shortDateFormat));
        setCalendarPopup(true);
        setMinimumDate(qv::widgets::DbDateTimeBase::firstDate().addDays(-1));
        setMaximumDate(qv::widgets::DbDateTimeBase::lastDate());
        setSpecialValueText(u(" "));
        setDate(d.isValid() ? d : minimumDate());
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString typed = e->text();
        const bool digit = typed.size() == 1 && typed.at(0).isDigit();
        const bool step = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ||
                          e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown;
        if (!isReadOnly() && date() == minimumDate() && (digit || step)) {
            setDate(qv::sys::Clock::today());
            setSelectedSection(sectionAt(0));
            if (step) return;
        }
        const bool separator = typed.size() == 1 && !digit && typed.at(0).isPrint() &&
                               !typed.at(0).isLetterOrNumber() && !typed.at(0).isSpace();
        if (separator && m_advanced) {
            m_advanced = false;
            return;
        }
        const Section before = currentSection();
        QDateEdit::keyPressEvent(e);
        m_advanced = digit && currentSection() != before;
    }

private:
    bool m_advanced = false;  // the last digit filled its part and moved to the next one
};

QDate dateOf(const QDateEdit* e) {
    return e->date() == e->minimumDate() ? QDate() : e->date();
}

QDoubleSpinBox* amountEditor(qint64 cents, QWidget* parent) {
    auto* e = new QDoubleSpinBox(parent);
    e->setDecimals(2);
    e->setRange(0, qv::db::kMoneyLimit);
    e->setGroupSeparatorShown(true);
    e->setValue(double(cents) / 100.0);
    e->setToolTip(lang(u("Para efetuar cálculos, Clique aqui!")));
    return e;
}

qint64 centsOf(const QDoubleSpinBox* e) {
    return qint64(std::llround(e->value() * 100.0));
}

}  // namespace

void applyPaymentDateRule(CobrancaValores& v, const QDate& today, bool paymentRow) {
    if (v.pago > 0 && !v.pagamento.isValid()) v.pagamento = today;
    if (v.pago <= 0) v.pagamento = {};
    if (paymentRow && v.cobrado == 0 && v.pago > 0) v.cobrado = v.pago;
}

ValuesDialog::ValuesDialog(const CobrancaValores& v,
                           const QList<std::pair<QString, QString>>& metodos, QWidget* parent)
    : QDialog(parent) {
    setObjectName(u("EditaValoresCobranca"));
    setWindowTitle(lang(u("Cobrança")));
    auto* g = new QGridLayout(this);
    const auto label = [&](const char* text, int col) {
        auto* l = new QLabel(lang(u(text)), this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        g->addWidget(l, 0, col);
    };
    label("Registro", 0);
    label("Valor cobrado", 1);
    label("Vencimento", 2);
    label("Valor pago", 3);
    label("Pagamento", 4);
    registro = new DateEditor(v.registro, this);
    cobrado = amountEditor(v.cobrado, this);
    vencimento = new DateEditor(v.vencimento, this);
    pago = amountEditor(v.pago, this);
    pagamento = new DateEditor(v.pagamento, this);
    g->addWidget(registro, 1, 0);
    g->addWidget(cobrado, 1, 1);
    g->addWidget(vencimento, 1, 2);
    g->addWidget(pago, 1, 3);
    g->addWidget(pagamento, 1, 4);
    if (!metodos.isEmpty()) {
        label("Forma de Pagamento", 5);
        metodo = new QComboBox(this);
        metodo->addItem(QString(), QString());
        for (const auto& [code, name] : metodos) metodo->addItem(name, code);
        metodo->setCurrentIndex(std::max(0, metodo->findData(v.metodo)));
        g->addWidget(metodo, 1, 5);
    }
    auto* ok = new QPushButton(lang(u("&OK")), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(lang(u("&Cancelar")), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    g->addLayout(buttons, 2, 0, 1, g->columnCount());
}

CobrancaValores ValuesDialog::values() const {
    CobrancaValores v;
    v.registro = dateOf(registro);
    v.cobrado = centsOf(cobrado);
    v.vencimento = dateOf(vencimento);
    v.pago = centsOf(pago);
    v.pagamento = dateOf(pagamento);
    if (metodo) v.metodo = metodo->currentData().toString();
    return v;
}

std::optional<CobrancaValores> ValuesDialog::edit(
    const CobrancaValores& v, const QList<std::pair<QString, QString>>& metodos) {
    ValuesDialog d(v, metodos);
    if (qv::dlg::host().exec(d) != QDialog::Accepted) return std::nullopt;
    return d.values();
}

}  // namespace qv::search
