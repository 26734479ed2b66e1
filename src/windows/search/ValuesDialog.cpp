#include "windows/search/ValuesDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "platform/db/Field.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/format/Money.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/MoneySpinBox.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::search {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A date editor in the program's date format, read as the date editors read what is typed; its
// blank stands for "no date".
qv::widgets::DateEdit* dateEditor(const QDate& d, QWidget* parent) {
    auto* e = new qv::widgets::DateEdit(parent);
    e->setCalendarPopup(true);
    e->setBlankAllowed(true);
    e->setValue(d);
    return e;
}

QDate dateOf(QDateEdit* e) {
    auto* typed = qobject_cast<qv::widgets::DateEdit*>(e);
    if (!typed) return e->date();
    typed->typing().finish();
    return typed->value();
}

// An amount in the program's money format, whatever the system's locale.
QDoubleSpinBox* amountEditor(qint64 cents, QWidget* parent) {
    auto* e = new qv::widgets::MoneySpinBox(parent);
    e->setValue(double(cents) / 100.0);
    e->setToolTip(lang(u("Para efetuar cálculos, Clique aqui!")));
    return e;
}

qint64 centsOf(QDoubleSpinBox* e) {
    e->interpretText();  // the text as typed, the editing not yet finished
    return qv::money::cents(e->value());
}

}  // namespace

void applyPaymentDateRule(CobrancaValores& v, const QDate& today, bool paymentRow) {
    if (v.pago > 0 && !v.pagamento.isValid()) v.pagamento = today;
    if (v.pago <= 0) v.pagamento = {};
    if (paymentRow && v.cobrado == 0 && v.pago > 0) v.cobrado = v.pago;
}

ValuesDialog::ValuesDialog(const CobrancaValores& v,
                           const QList<std::pair<QString, QString>>& metodos, QWidget* parent)
    : qv::widgets::TypedDialog(parent) {
    setObjectName(u("EditaValoresCobranca"));
    setWindowTitle(lang(u("Cobrança")));
    auto* g = new QGridLayout(this);
    const auto label = [&](const char* text, int col) {
        auto* l = new QLabel(lang(u(text)), this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        g->addWidget(l, 0, col);
        return l;
    };
    QLabel* const names[] = {label("Registro", 0), label("Valor cobrado", 1),
                             label("Vencimento", 2), label("Valor pago", 3), label("Pagamento", 4)};
    registro = dateEditor(v.registro, this);
    cobrado = amountEditor(v.cobrado, this);
    vencimento = dateEditor(v.vencimento, this);
    pago = amountEditor(v.pago, this);
    pagamento = dateEditor(v.pagamento, this);
    // A refusal of what was typed or pasted names the field by its caption.
    QWidget* const editors[] = {registro, cobrado, vencimento, pago, pagamento};
    for (int i = 0; i < 5; ++i) names[i]->setBuddy(editors[i]);
    g->addWidget(registro, 1, 0);
    g->addWidget(cobrado, 1, 1);
    g->addWidget(vencimento, 1, 2);
    g->addWidget(pago, 1, 3);
    g->addWidget(pagamento, 1, 4);
    if (!metodos.isEmpty()) {
        QLabel* const name = label("Forma de Pagamento", 5);
        metodo = new QComboBox(this);
        name->setBuddy(metodo);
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
