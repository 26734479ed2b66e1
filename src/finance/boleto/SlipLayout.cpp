#include "finance/boleto/SlipLayout.h"

namespace qv::boleto {
namespace {

QString date(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString especieOr(const Title& t) {
    return t.especie.trimmed().isEmpty() ? QStringLiteral("DM") : t.especie.trimmed().toUpper();
}

QString payerLines(const Title& t) {
    QString address = t.payer.address;
    if (!t.payer.number.isEmpty()) address += QStringLiteral(", ") + t.payer.number;
    if (!t.payer.district.isEmpty()) address += QStringLiteral(" - ") + t.payer.district;
    QString city = t.payer.zip;
    if (!t.payer.city.isEmpty()) city += QStringLiteral(" ") + t.payer.city;
    if (!t.payer.state.isEmpty()) city += QStringLiteral("/") + t.payer.state;
    return t.payer.name + QStringLiteral("   ") + documentLabel(t.payer.document) +
           QLatin1Char('\n') + address + QLatin1Char('\n') + city.trimmed();
}

}  // namespace

QString documentLabel(const QString& document) {
    const QString d = onlyDigits(document);
    if (d.size() > 11) {
        const QString c = padLeft(d, 14);
        return QStringLiteral("CNPJ: %1.%2.%3/%4-%5")
            .arg(c.left(2), c.mid(2, 3), c.mid(5, 3), c.mid(8, 4), c.mid(12, 2));
    }
    if (d.isEmpty()) return {};
    const QString c = padLeft(d, 11);
    return QStringLiteral("CPF: %1.%2.%3-%4").arg(c.left(3), c.mid(3, 3), c.mid(6, 3), c.mid(9, 2));
}

SlipPart payerReceipt(const Account&, const Title& t, const Slip& s, const SlipTexts& x) {
    SlipPart p;
    p.title = QStringLiteral("Recibo do Pagador");
    const double w = kSlipWidthMm;
    auto box = [&](double x0, double y, double bw, double h, const QString& caption,
                   const QString& value, bool right = false, bool large = false) {
        p.boxes.push_back({QRectF(x0, y, bw, h), caption, value, right, large});
    };
    box(0, 0, 50, 9, QString(), x.bankName, false, true);
    box(50, 0, 20, 9, QString(), s.bankCode, false, true);
    box(70, 0, w - 70, 9, QString(), QStringLiteral("Recibo do Pagador"), true, true);
    box(0, 9, 110, 9, QStringLiteral("Beneficiário"), x.beneficiary);
    box(110, 9, 45, 9, QStringLiteral("Agência/Código do Beneficiário"), x.beneficiaryCode);
    box(155, 9, w - 155, 9, QStringLiteral("Vencimento"), date(t.dueDate), true);
    box(0, 18, 40, 9, QStringLiteral("Data do Documento"), date(t.issueDate));
    box(40, 18, 40, 9, QStringLiteral("Nº do Documento"), t.documentNumber);
    box(80, 18, 75, 9, QStringLiteral("Nosso Número"), s.nossoNumero);
    box(155, 18, w - 155, 9, QStringLiteral("(=) Valor do Documento"), formatCents(t.value), true);
    box(0, 27, w, 14, QStringLiteral("Pagador"), payerLines(t));
    box(0, 41, w, 20, QStringLiteral("Demonstrativo"), x.demonstrativo);
    box(w - 60, 61, 60, 6, QStringLiteral("Autenticação Mecânica"), QString(), true);
    p.heightMm = 67;
    return p;
}

SlipPart fichaDeCompensacao(const Account&, const Title& t, const Slip& s, const SlipTexts& x,
                            bool compact) {
    SlipPart p;
    p.title = QStringLiteral("Ficha de Compensação");
    const double w = kSlipWidthMm;
    const double right = 145;  // the right column: due date, amounts
    const double rw = w - right;
    auto box = [&](double x0, double y, double bw, double h, const QString& caption,
                   const QString& value, bool alignRight = false, bool large = false) {
        p.boxes.push_back({QRectF(x0, y, bw, h), caption, value, alignRight, large});
    };
    box(0, 0, 50, 9, QString(), x.bankName, false, true);
    box(50, 0, 20, 9, QString(), s.bankCode, false, true);
    box(70, 0, w - 70, 9, QString(), s.line, true, true);
    box(0, 9, right, 8, QStringLiteral("Local de Pagamento"), x.paymentPlace);
    box(right, 9, rw, 8, QStringLiteral("Vencimento"), date(t.dueDate), true);
    box(0, 17, right, 8, QStringLiteral("Beneficiário"), x.beneficiary);
    box(right, 17, rw, 8, QStringLiteral("Agência/Código do Beneficiário"), x.beneficiaryCode,
        true);
    box(0, 25, 30, 8, QStringLiteral("Data do Documento"), date(t.issueDate));
    box(30, 25, 40, 8, QStringLiteral("Nº do Documento"), t.documentNumber);
    box(70, 25, 20, 8, QStringLiteral("Espécie Doc."), especieOr(t));
    box(90, 25, 15, 8, QStringLiteral("Aceite"), QStringLiteral("N"));
    box(105, 25, right - 105, 8, QStringLiteral("Data do Processamento"), date(t.issueDate));
    box(right, 25, rw, 8, QStringLiteral("Nosso Número"), s.nossoNumero, true);
    box(0, 33, 30, 8, QStringLiteral("Uso do Banco"), QString());
    box(30, 33, 20, 8, QStringLiteral("Carteira"), x.wallet);
    box(50, 33, 20, 8, QStringLiteral("Espécie"), QStringLiteral("R$"));
    box(70, 33, 35, 8, QStringLiteral("Quantidade"), QString());
    box(105, 33, right - 105, 8, QStringLiteral("Valor"), QString());
    box(right, 33, rw, 8, QStringLiteral("(=) Valor do Documento"), formatCents(t.value), true);
    const double instructions = compact ? 24 : 35;
    box(0, 41, right, instructions,
        QStringLiteral("Instruções (Texto de responsabilidade do beneficiário)"), x.instructions);
    const char* deductions[] = {"(-) Desconto/Abatimento", "(-) Outras Deduções", "(+) Mora/Multa",
                                "(+) Outros Acréscimos", "(=) Valor Cobrado"};
    for (int i = 0; i < 5; ++i)
        box(right, 41 + instructions / 5 * i, rw, instructions / 5,
            QString::fromUtf8(deductions[i]), QString(), true);
    const double payer = 41 + instructions;
    box(0, payer, w, 14, QStringLiteral("Pagador"), payerLines(t));
    box(w - 70, payer + 14, 70, 4, QStringLiteral("Autenticação Mecânica - Ficha de Compensação"),
        QString(), true);
    double units = 0;
    for (int e : interleaved2of5(s.barcode)) units += e;
    p.barcodeMm = QRectF(kQuietZoneMm, payer + 15, units * kNarrowBarMm, kBarcodeHeightMm);
    // 106 mm, or 95 for the carnê: within the 95 to 108 mm a ficha may take.
    p.heightMm = payer + 15 + kBarcodeHeightMm + 2;
    return p;
}

std::vector<int> interleaved2of5(const QString& digits) {
    // Each digit's five elements, wide marked 1.
    static const char* kPatterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                        "10100", "01100", "00011", "10010", "01010"};
    std::vector<int> out = {1, 1, 1, 1};  // start: bar, space, bar, space
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const char* bars = kPatterns[digits.at(i).digitValue() % 10];
        const char* spaces = kPatterns[digits.at(i + 1).digitValue() % 10];
        for (int k = 0; k < 5; ++k) {
            out.push_back(bars[k] == '1' ? 3 : 1);
            out.push_back(spaces[k] == '1' ? 3 : 1);
        }
    }
    out.insert(out.end(), {3, 1, 1});  // stop: wide bar, space, bar
    return out;
}

}  // namespace qv::boleto
