// The layouts of one stay: the bills, the coupon, the charge reports and the registration card.
#include "reports/layouts/LayoutKit.h"
#include "reports/layouts/Layouts.h"

namespace qv::reports::layouts {

using namespace qv::reports::kit;

namespace {

// Where the items of the charge blocks stand.
constexpr double kC1 = 0, kV1 = 33, kC2 = 72, kV2 = 104, kC3 = 142, kV3 = 164;

// The line of the room a charge report is about, under the hotel header.
double roomLine(Doc& d, Band& b, double y, const char* label) {
    // Prints a fixed caption and then the named value in bold, 80 wide. The returned position is
    // one row plus 1 further down: for y = 20 it is 20 + kRow + 1.
    d.row(b, y, {T("Relatório referente ao quarto/apartamento.:"), N(label, 80).strong()});
    return y + kRow + 1;
}

// Consumption: one line of BAR with its product.
double barRows(Doc& d, Band& b, double y) {
    // Lays three rows at the column stops kC1..kV3. The first row holds only the product code. The
    // second adds the date and product name, and the third adds the quantity, unit price and
    // right-aligned total.
    d.at(b, y, {{kC1, T("Código do Produto.:")}, {kV1, F("BAR_CODPRODUTO", 30)}});
    d.at(b, y + kRow,
         {{kC1, T("Data do Consumo...:")},
          {kV1, F("BAR_DATA", 30, kDate)},
          {kC2, T("Nome do Produto..:")},
          {kV2, F("PRO_PRODUTO", 90)}});
    d.at(b, y + 2 * kRow,
         {{kC1, T("Quantidade........:")},
          {kV1, F("BAR_QUANTIDADE", 30, kQty)},
          {kC2, T("Valor Unitário...:")},
          {kV2, F("BAR_VALORUNITARIO", 36, kUnitPrice)},
          {kC3, T("Valor Total.:")},
          {kV3, F("BAR_VALORTOTAL", 33, kMoney).right()}});
    // The rule sits 0.3 below the third row. The returned position is 1 below that row, so the
    // next line of the pipeline starts 0.7 under the rule.
    d.rule(b, y + 3 * kRow + 0.3);
    return y + 3 * kRow + 1;
}

// Calls: one line of LIGACAO.
double ligRows(Doc& d, Band& b, double y) {
    // Same pattern as barRows with two rows instead of three. The second row carries minutes,
    // price per minute and the right-aligned total, and the return is y + 2 * kRow + 1.
    d.at(b, y,
         {{kC1, T("Data da Ligação...:")},
          {kV1, F("LIG_DATALIGACAO", 30, kDate)},
          {kC2, T("Número Discado...:")},
          {kV2, F("LIG_NUMCHAMADO", 60)}});
    d.at(b, y + kRow,
         {{kC1, T("Minutos Gastos....:")},
          {kV1, F("LIG_MINFALADO", 30, kQty)},
          {kC2, T("Valor por Minuto.:")},
          {kV2, F("LIG_MINVALOR", 36, kMoney)},
          {kC3, T("Valor Total.:")},
          {kV3, F("LIG_TOTAL", 33, kMoney).right()}});
    d.rule(b, y + 2 * kRow + 0.3);
    return y + 2 * kRow + 1;
}

// Surcharges and discounts: one line of ACREDESC; the type as the calculated text or as the flag.
double acreDescRows(Doc& d, Band& b, double y, bool rawType) {
    // The captions here are shorter, so the values start 12 left of kV1, at 21 instead of 33.
    d.at(b, y, {{kC1, T("Descrição.: ")}, {kV1 - 12, F("DESCRICAO", 100)}});
    // rawType picks the cell in the type column at kC2 + 12 = 84. When true, it is the TIPO field
    // shown through the "@surchargeDiscount" format. When false, it is the TipoDesc field as it
    // comes.
    d.at(b, y + kRow,
         {{kC1, T("Data/Hora.: ")},
          {kV1 - 12, F("DATAHORA", 45, kDateTime)},
          {kC2, T("Tipo.: ")},
          {kC2 + 12, rawType ? F("TIPO", 40, "@surchargeDiscount") : F("TipoDesc", 40)},
          {kC3, T("Valor Total.:")},
          {kV3, F("VALOR", 33, kMoney).right()}});
    d.rule(b, y + 2 * kRow + 0.3);
    return y + 2 * kRow + 1;
}

// Pending items and advances: one line of PAGPEND; advances also show the payment method.
double pagPendRows(Doc& d, Band& b, double y, bool advance) {
    // The description value starts 18 right of kC2, at 90, to clear its caption.
    d.at(b, y,
         {{kC1, T("Registro...........: ")},
          {kV1, F("Registro", 30)},
          {kC2, T("Descrição.: ")},
          {kC2 + 18, F("DESCRICAO", 90)}});
    d.at(b, y + kRow, {{kC1, T("Data/Hora..........: ")}, {kV1, F("DATAHORA", 45, kDateTime)}});
    // next marks where the row after the date row would go. Only the advance variant uses it for a
    // third row and then moves it down one more row.
    double next = y + 2 * kRow;
    if (advance) {
        d.at(b, next,
             {{kC1, T("Forma de Pagamento.: ")},
              {kV1, F("NOME", 60)},
              {kC3, T("Valor Total.:")},
              {kV3, F("VALOR", 33, kMoney).right()}});
        next += kRow;
    } else {
        // Without the payment row, the total shares the date row, so the block is two rows tall
        // instead of three.
        d.at(b, y + kRow, {{kC3, T("Valor Total.:")}, {kV3, F("VALOR", 33, kMoney).right()}});
    }
    // The rule goes 0.3 under whichever row came last, and the return leaves 1 below that row, as
    // in the other row functions.
    d.rule(b, next + 0.3);
    return next + 1;
}

// A charge block of the bill: its heading (again on each page it continues on), its lines and
// its total, over its pipeline; left out when the stay has no line of that kind.
Report chargeBlock(Doc& d, const char* pipeline, const char* title,
                   double (*rows)(Doc&, Band&, double), const char* totalCaption,
                   const Cell& total) {
    // With printWhenEmpty off, the sub-report prints nothing when its pipeline has no lines for
    // the stay. A bill therefore shows only the blocks that have lines.
    Report r;
    r.pipeline = QString::fromUtf8(pipeline);
    r.printWhenEmpty = false;
    Band head = blank(BandKind::PageHeader);
    // The heading is a page header of the sub-report, in bold 9 pt at y = 1, with a rule at kRow +
    // 1.5.
    d.row(head, 1, {T(title).strong().pt(9)});
    d.rule(head, kRow + 1.5);
    Band detail = blank(BandKind::Detail);
    // Every block's lines start 0.5 into the detail band.
    rows(d, detail, 0.5);
    Band sum = blank(BandKind::Summary);
    // The caption starts at kC3 - 35 = 107 and the total sits at kV3 = 164, under the line totals
    // of the detail rows.
    d.at(sum, 0.5, {{kC3 - 35, T(totalCaption)}, {kV3, total}});
    // The 1.5 added to the summary's height leaves a gap before the next block of the bill.
    sum.height += 1.5;
    put(r, {head, detail, sum});
    return r;
}

// These wrappers match the double(*)(Doc&, Band&, double) signature that chargeBlock and
// chargeReport take. Each one fixes the bool flag of a shared row function, so the bill and the
// standalone reports use the same row code.
double barBlock(Doc& d, Band& b, double y) {
    return barRows(d, b, y);
}
double ligBlock(Doc& d, Band& b, double y) {
    return ligRows(d, b, y);
}
double acreDescBlock(Doc& d, Band& b, double y) {
    return acreDescRows(d, b, y, false);
}
double acreDescRawBlock(Doc& d, Band& b, double y) {
    return acreDescRows(d, b, y, true);
}
double pagPendBlock(Doc& d, Band& b, double y) {
    return pagPendRows(d, b, y, false);
}
double pagAdiantBlock(Doc& d, Band& b, double y) {
    return pagPendRows(d, b, y, true);
}

// A group of the bill holding one sub-report in its header.
Group chargeGroup(Doc& d, const char* name, const char* element, Report block) {
    // The group breaks on ENT_CODENTRADA, so its header, and the sub-report in it, prints once for
    // each stay. The header is 6 high and holds a full-width sub-report 5 high at its top. The
    // zero-height footer adds nothing after the block.
    Group g;
    g.name = QString::fromUtf8(name);
    g.breakField = QStringLiteral("ENT_CODENTRADA");
    g.header = blank(BandKind::GroupHeader, 6);
    g.header.elements.push_back(subReport(d, element, 0, 0, d.width(), 5, std::move(block)));
    g.footer = blank(BandKind::GroupFooter, 0);
    return g;
}

// A report of one kind of charge of a stay: hotel header with its title, the room, the lines.
Layout chargeReport(const char* name, const char* title, const char* pipeline,
                    const char* roomLabel, double (*rows)(Doc&, Band&, double),
                    const char* totalCaption, const Cell& total) {
    // The standalone reports use the title-bearing hotel header (flag true), then the room line,
    // then a rule. The header band ends 1 below that rule.
    Doc d(name, title, pipeline);
    Band head = blank(BandKind::PageHeader);
    double y = hotelHeader(d, head, 0, true);
    y = roomLine(d, head, y, roomLabel);
    d.rule(head, y);
    head.height = y + 1;
    Band detail = blank(BandKind::Detail);
    // The lines come from the same row functions as the bill's blocks, so a change to those
    // functions changes both.
    rows(d, detail, 0.5);
    Band sum = blank(BandKind::Summary);
    // The caption starts 40 left of kC3, at 102, a little further left than in chargeBlock's 107
    // because it is bold here.
    d.at(sum, 1, {{kC3 - 40, T(totalCaption).strong()}, {kV3, total}});
    // Unlike chargeBlock, the bands go into the layout's top-level report, so this report stands
    // alone on its own pipeline.
    put(d.layout.report, {head, detail, sum});
    return d.layout;
}

}  // namespace

// pendencias picks between two variants of the bill. It decides the layout name, how the
// surcharge/discount type is shown, the names of three summary cells, and whether the closing
// lines show a single amount to pay or total, paid and debt.
Layout notCobr(bool pendencias) {
    // Both variants read the stay from the DBNotCobr pipeline, and the sub-reports reach it
    // through the group break on ENT_CODENTRADA.
    Doc d(pendencias ? "RBNotCobrPend" : "RBNotCobr", "NOTA DE COBRANÇA", "DBNotCobr");
    Report& r = d.layout.report;
    const double w = d.width();

    Band head = blank(BandKind::PageHeader);
    // The bill calls hotelHeader with false, while chargeReport calls it with true, and gives its
    // own centered title on the next line instead.
    double y = hotelHeader(d, head, 0, false);
    d.row(head, y, {T("MOVIMENTAÇÃO DO APARTAMENTO", w).center().strong().pt(10)});
    // Each header line advances y by one row, with 1.5 extra after the title and 0.5 extra before
    // the rule.
    y += kRow + 1.5;
    d.at(head, y,
         {{0, T("Apartamento.:")},
          {22, F("APA_APARTAMENTO", 50)},
          {80, T("Hóspede.:")},
          {96, F("HOS_HOSPEDE", 100)}});
    y += kRow;
    d.at(head, y,
         {{0, T("Data de Entrada.......:")},
          {36, F("ENT_DATAENTRADA", 30, kDate)},
          {80, T("Data de Saída.:")},
          {104, F("ENT_DATASAIDA", 30, kDate)}});
    y += kRow;
    d.at(head, y,
         {{0, T("Hora de Entrada.......:")},
          {36, F("ENT_HORAENTRADA", 30, kTime)},
          {80, T("Hora de Saída.:")},
          {104, F("ENT_HORASAIDA", 30, kTime)}});
    y += kRow + 0.5;
    d.rule(head, y);
    // The header band ends 1.5 below the rule.
    head.height = y + 1.5;

    // There are five groups in a fixed order: consumption, calls, surcharges/discounts, pending
    // items and advances. Their Sum totals are scoped to the sub-report, so each one adds up only
    // the lines printed in its block for the current stay.
    r.groups.push_back(
        chargeGroup(d, "GrupoBar", "SubNotBar",
                    chargeBlock(d, "DBBar", "Consumo", barBlock, "Total de Consumo.:",
                                Sum("BAR_VALORTOTAL", 33, kMoney).within(CalcScope::SubReport))));
    r.groups.push_back(
        chargeGroup(d, "GrupoLig", "SubNotLig",
                    chargeBlock(d, "DBLig", "Ligações", ligBlock, "Total de Ligações.:",
                                Sum("LIG_TOTAL", 33, kMoney).within(CalcScope::SubReport))));
    // The surcharge/discount total is not summed from the lines. It is the stay's
    // ENT_DESCACRESCGERAL read from the main DBNotCobr pipeline through .on(), right-aligned like
    // the other totals.
    r.groups.push_back(
        chargeGroup(d, "GrupoAcreDesc", "SubNotAcreDesc",
                    chargeBlock(d, "DBAcreDesc", "Descontos/Acréscimos",
                                pendencias ? acreDescRawBlock : acreDescBlock,
                                "Total de Descontos/Acréscimos.:",
                                F("ENT_DESCACRESCGERAL", 33, kMoney).on("DBNotCobr").right())));
    r.groups.push_back(
        chargeGroup(d, "GrupoPagPend", "SubNotPagPend",
                    chargeBlock(d, "DBPagPend", "Pendências", pagPendBlock, "Total de Pendências.:",
                                Sum("VALOR", 33, kMoney).within(CalcScope::SubReport))));
    r.groups.push_back(chargeGroup(
        d, "GrupoPagAdiant", "SubNotPagAdiant",
        chargeBlock(d, "DBPagAdiant", "Adiantamentos", pagAdiantBlock, "Total de Adiantamentos.:",
                    Sum("VALOR", 33, kMoney).within(CalcScope::SubReport))));

    // The zero-height detail band prints nothing. Everything for the stay comes from the group
    // headers and the summary.
    Band detail = blank(BandKind::Detail, 0);

    Band sum = blank(BandKind::Summary);
    // These named cells take different names in the two variants. Code that addresses them by name
    // must use the matching set.
    const char* qtd = pendencias ? "QtdHospedCobrPend" : "QtdHospedCobr";
    const char* valor = pendencias ? "LBNotCobrPend" : "LBNotCobr";
    const char* porQtd = pendencias ? "PorQtdCobrPend" : "PorQtdCobr";
    // Captions start at 112 and values run from 150 to the right edge, so vw = w - 150. For a
    // width of 190 the values are 40 wide.
    const double cap = 112, val = 150, vw = w - val;
    y = 2;
    // A rule at 0.5 opens the summary, and the first line follows at y = 2.
    d.rule(sum, 0.5);
    d.at(sum, y,
         {{0, N(qtd, 108)}, {cap, T("Valor da Hospedagem..:")}, {val, N(valor, vw).right()}});
    y += kRow;
    d.at(sum, y,
         {{0, N(porQtd, 108)},
          {cap, T("Total de Consumo.....:")},
          {val, F("ENT_TOTALBAR", vw, kMoney).right()}});
    // Six more caption/value lines follow the two above. The loop adds kRow before each one, so
    // they fill rows three to eight under the first line.
    const std::pair<const char*, Cell> rows[] = {
        {"Total de Ligações....:", F("ENT_TOTALLIGACAO", vw, kMoney).right()},
        {"Total de Extras......:", F("ENT_TOTALEXTRAS", vw, kMoney).right()},
        {"Total da Hospedagem..:", F("ENT_SUBTOTAL", vw, kMoney).right()},
        {"Pendências...........:", Sum("ENT_PAGPEND", vw, kMoney)},
        {"Descontos/Acréscimos.:", Sum("ENT_DESCACRESCGERAL", vw, kMoney)},
        {"Adiantamentos........:", Sum("PAGADIANT", vw, kMoney)},
    };
    for (const auto& [caption, value] : rows) {
        y += kRow;
        d.at(sum, y, {{cap, T(caption)}, {val, value}});
    }
    // An extra 1 sets the closing amount apart from the list.
    y += kRow + 1;
    // The plain bill ends with one bold amount to pay. The pending-items variant instead shows
    // three lines: the grand total, the amount paid, and the debt in the kDebt format.
    if (!pendencias) {
        d.at(sum, y,
             {{cap, T("Total a Pagar........:").strong()},
              {val, F("ENT_TOTALGERAL", vw, kMoney).right().strong()}});
    } else {
        d.at(sum, y,
             {{cap, T("Total Geral..........:").strong()},
              {val, F("ENT_TOTALGERAL", vw, kMoney).right().strong()}});
        y += kRow;
        d.at(sum, y,
             {{cap, T("Total Pago...........:")}, {val, F("ENT_TOTALPAGO", vw, kMoney).right()}});
        y += kRow;
        d.at(sum, y,
             {{cap, T("Total do Débito......:").strong()},
              {val, F("ENT_PENDENCIAS", vw, kDebt).right().strong()}});
    }
    put(r, {head, detail, sum});
    return d.layout;
}

// The coupon is printed on a custom page 80 wide and 297 tall. It also reads the DBNotCobr
// pipeline, and its company lines come from DBEmpresa.
Layout cupom() {
    Doc d("RBCupom", "Cupom não fiscal", "DBNotCobr");
    PageSetup& p = d.layout.page;
    p.paperName = QStringLiteral("Custom");
    p.paperWidth = 80;
    p.paperHeight = 297;
    Report& r = d.layout.report;

    const double w = d.width();
    // The point size s is applied to nearly every cell, so the narrow page fits the printed text.
    const double s = 7;  // points
    // emp makes a full-width cell for a company field taken from the DBEmpresa pipeline instead of
    // the report's own pipeline.
    const auto emp = [&](const char* field) { return F(field, w).on("DBEmpresa").pt(s); };

    Band head = blank(BandKind::PageHeader);
    double y = 0;
    // line writes its cells at y and takes d.row's returned position as the new y. Each call
    // therefore stacks below the previous one, and reordering the calls reorders the printed
    // lines.
    const auto line = [&](std::initializer_list<Cell> cells) { y = d.row(head, y, cells); };
    line({Var(SystemVarKind::PrintDateTime, w, kDateTime).pt(s)});
    line({emp("EMP_CGC").as("RBCupomDBCGC")});
    line({emp("EMP_EMPRESA").strong().wrap()});
    line({emp("EMP_ENDERECO").wrap()});
    line({emp("EMP_BAIRRO").wrap()});
    // City, a dash and state share one line, at widths 40 and 15.
    line({F("EMP_CIDADE", 40).on("DBEmpresa").pt(s), T("-").pt(s),
          F("EMP_ESTADO", 15).on("DBEmpresa").pt(s)});
    line({emp("EMP_TELEFONE")});
    line({T("CUPOM NÃO FISCAL", w).center().strong().pt(8)});
    line({T("MOVIMENTACAO DO APARTAMENTO", w).center().pt(s)});
    line({T("APTO:").pt(s), F("APA_APARTAMENTO", 50).pt(s)});
    line({T("HOSPEDE:").pt(s), F("HOS_HOSPEDE", kRest).pt(s).wrap()});
    line({T("DT ENT:").pt(s), F("ENT_DATAENTRADA", 20, kDate).pt(s), T("DT SAI:").pt(s),
          F("ENT_DATASAIDA", 20, kDate).pt(s)});
    line({T("HR ENT:").pt(s), F("ENT_HORAENTRADA", 20, kTime).pt(s), T("HR SAI:").pt(s),
          F("ENT_HORASAIDA", 20, kTime).pt(s)});
    // The header closes with a rule 0.3 under the last line and ends 1 below it.
    d.rule(head, y + 0.3);
    head.height = y + 1;

    // Three blocks with their column captions in their headings; no totals of their own.
    const auto block = [&](const char* pipeline, const char* title,
                           std::initializer_list<std::pair<double, Cell>> captions1,
                           std::initializer_list<std::pair<double, Cell>> captions2,
                           std::initializer_list<std::pair<double, Cell>> values1,
                           std::initializer_list<std::pair<double, Cell>> values2) {
        // block works like chargeBlock but for the narrow page. Its heading carries the title plus
        // two rows of column captions, its detail has two rows of values, and it has no summary
        // band. It is also left out when its pipeline is empty.
        Report b;
        b.pipeline = QString::fromUtf8(pipeline);
        b.printWhenEmpty = false;
        Band t = blank(BandKind::PageHeader);
        d.row(t, 0.5, {T(title, w).strong().pt(s)});
        d.at(t, 0.5 + kRow, captions1);
        d.at(t, 0.5 + 2 * kRow, captions2);
        // The heading's rule sits 0.2 under its third row, between the captions and the lines.
        d.rule(t, 0.5 + 3 * kRow + 0.2);
        Band detail = blank(BandKind::Detail);
        d.at(detail, 0.5, values1);
        d.at(detail, 0.5 + kRow, values2);
        // Each line gets 0.5 of extra height as spacing between items.
        detail.height += 0.5;
        put(b, {t, detail});
        return b;
    };
    // The four stops 0, 13, 22 and 45 are shared by the second caption row and the second value
    // row, so each value lines up under its caption. The last column runs from 45 to the right
    // edge.
    Report bar =
        block("DBBar", "CONSUMO", {{0, T("ITEM CODIGO").pt(s)}, {20, T("DESCRICAO").pt(s)}},
              {{0, T("QTD.", 12).pt(s)},
               {13, T("UN.", 8).pt(s)},
               {22, T("VL UNITARIO", 22).right().pt(s)},
               {45, T("VL ITEM", w - 45).right().pt(s)}},
              {{0, F("BAR_CODPRODUTO", 19).pt(s)}, {20, F("PRO_PRODUTO", w - 20).pt(s).wrap()}},
              {{0, F("BAR_QUANTIDADE", 12, kQty).pt(s)},
               {13, N("LBRBCupUN", 8).pt(s)},
               {22, F("BAR_VALORUNITARIO", 22, kUnitPrice).right().pt(s)},
               {45, F("BAR_VALORTOTAL", w - 45, kMoney).right().pt(s)}});
    Report lig =
        block("DBLig", "LIGACOES", {{0, T("DT LIG.").pt(s)}, {20, T("NUMERO").pt(s)}},
              {{0, T("MINUTOS", 18).pt(s)},
               {22, T("VL MIN.", 22).right().pt(s)},
               {45, T("VL LIG.", w - 45).right().pt(s)}},
              {{0, F("LIG_DATALIGACAO", 19, kDate).pt(s)}, {20, F("LIG_NUMCHAMADO", w - 20).pt(s)}},
              {{0, F("LIG_MINFALADO", 18, kQty).pt(s)},
               {22, F("LIG_MINVALOR", 22, kMoney).right().pt(s)},
               {45, F("LIG_TOTAL", w - 45, kMoney).right().pt(s)}});
    Report acre = block(
        "DBAcreDesc", "DESCONTOS/ACRESCIMOS", {{0, T("DESCRICAO").pt(s)}, {45, T("TIPO").pt(s)}},
        {{0, T("DT HR.").pt(s)}, {45, T("VALOR", w - 45).right().pt(s)}},
        {{0, F("DESCRICAO", 44).pt(s).wrap()}, {45, F("TipoDesc", w - 45).pt(s)}},
        {{0, F("DATAHORA", 44, kDateTime).pt(s)}, {45, F("VALOR", w - 45, kMoney).right().pt(s)}});
    // group mirrors chargeGroup with a shorter header, 5 instead of 6, and a full-width sub-report
    // 4 high.
    const auto group = [&](const char* name, const char* element, Report block) {
        Group g;
        g.name = QString::fromUtf8(name);
        g.breakField = QStringLiteral("ENT_CODENTRADA");
        g.header = blank(BandKind::GroupHeader, 5);
        g.header.elements.push_back(subReport(d, element, 0, 0, w, 4, std::move(block)));
        g.footer = blank(BandKind::GroupFooter, 0);
        return g;
    };
    // The coupon has only consumption, calls and surcharges/discounts. It has no pending-items or
    // advances blocks.
    r.groups.push_back(group("GrupoCupBar", "SubCupBar", std::move(bar)));
    r.groups.push_back(group("GrupoCupLig", "SubCupLig", std::move(lig)));
    r.groups.push_back(group("GrupoCupAcreDesc", "SubCupAcreDesc", std::move(acre)));

    Band detail = blank(BandKind::Detail, 0);
    Band sum = blank(BandKind::Summary);
    y = 0.5;
    d.rule(sum, y);
    y += 1;
    // The summary opens with a rule at 0.5. The first line is a full-width named cell 1 below it,
    // and d.row's return moves y past it.
    y = d.row(sum, y, {N("QtdHospedCupom", w).pt(s)});
    // Captions sit at 0 and values run from v = 36 to the right edge, w - 36 wide.
    const double v = 36;
    const std::pair<const char*, Cell> rows[] = {
        {"VALOR HOSPEDAGEM:", N("LBNotCupom", w - v).right().pt(s)},
        {"TOTAL CONSUMO:", F("ENT_TOTALBAR", w - v, kMoney).right().pt(s)},
        {"TOTAL LIGACOES:", F("ENT_TOTALLIGACAO", w - v, kMoney).right().pt(s)},
        {"TOTAL EXTRA:", F("ENT_TOTALEXTRAS", w - v, kMoney).right().pt(s)},
        {"TOTAL HOSPEDAGEM:", F("ENT_SUBTOTAL", w - v, kMoney).right().pt(s)},
        {"DESC / ACRES:", Sum("ENT_DESCACRESCGERAL", w - v, kMoney).pt(s)},
        {"TOTAL A PAGAR:", F("ENT_TOTALGERAL", w - v, kMoney).right().strong().pt(s)},
    };
    // Each d.at returns the position after its row, so the seven lines stack with no explicit kRow
    // steps.
    for (const auto& [caption, value] : rows) y = d.at(sum, y, {{0, T(caption).pt(s)}, {v, value}});
    y += 1;
    // The closing line goes 1 below the last amount, centered across the full width.
    d.row(sum, y, {T("DOCUMENTO SEM VALOR FISCAL", w).center().strong().pt(s)});
    put(r, {head, detail, sum});
    return d.layout;
}

// The standalone reports reuse the bill's row functions through chargeReport. Their Sum totals
// carry no sub-report scope because the lines are the report's own detail.
Layout listLig() {
    return chargeReport("RBListLig", "RELATÓRIO DE LIGAÇÕES", "DBLig", "RBLabelListLigApart",
                        ligBlock, "Total de Ligações.:", Sum("LIG_TOTAL", 33, kMoney));
}

Layout listBar() {
    return chargeReport("RBListBar", "RELATÓRIO DE CONSUMO", "DBBar", "RBLabelListBarApart",
                        barBlock, "Total de Consumo.:", Sum("BAR_VALORTOTAL", 33, kMoney));
}

// As on the bill, this total reads the stay's ENT_DESCACRESCGERAL from DBNotCobr instead of
// summing the lines.
Layout acreDesc() {
    return chargeReport("RBAcreDesc", "RELATÓRIO DE DESCONTOS/ACRÉSCIMOS", "DBAcreDesc",
                        "RBLabelListAcreDescApart", acreDescBlock,
                        "Total de Descontos/Acréscimos.:",
                        F("ENT_DESCACRESCGERAL", 33, kMoney).on("DBNotCobr").right());
}

Layout pagPend() {
    return chargeReport("RBPagPend", "RELATÓRIO DE PENDÊNCIAS", "DBPagPend",
                        "RBLabelListPagPendApart", pagPendBlock,
                        "Total de Pendências.:", Sum("VALOR", 33, kMoney));
}

Layout pagAdiant() {
    return chargeReport("RBPagAdiant", "RELATÓRIO DE ADIANTAMENTOS", "DBPagAdiant",
                        "RBLabelListPagAdiantApart", pagAdiantBlock,
                        "Total de Adiantamentos.:", Sum("VALOR", 33, kMoney));
}

// The registration card puts everything in its title band. It is a grid of captioned boxes filled
// from DBFichHosp.
Layout fichHosp() {
    Doc d("RBFichHosp", "FICHA DO HÓSPEDE", "DBFichHosp");
    Report& r = d.layout.report;
    const double w = d.width();
    Band title = blank(BandKind::Title);

    // The picture occupies the top right, 24 by 16 at x = w - 24. The centered heading below is w
    // - 26 wide, so it stays clear of the picture.
    d.at(title, 2, {{0, T("FNRH-A").strong().pt(14)}});
    Element pic;
    pic.kind = ElementKind::Picture;
    pic.name = QStringLiteral("ImagemFichHosp");
    pic.x = w - 24;
    pic.y = 0;
    pic.width = 24;
    pic.height = 16;
    pic.png = cardPicture();
    title.elements.push_back(pic);
    d.at(title, 10,
         {{0, T("FICHA NACIONAL DE REGISTRO DE HÓSPEDES", w - 26).center().strong().pt(11)}});

    // Rows of boxes start at 18, under the heading. next returns the row's top and moves y down by
    // the given height, which defaults to 10. For example, the first call returns 18 and leaves y
    // at 28.
    double y = 18;
    const double h = 10;
    const auto next = [&](double height = 10) {
        const double top = y;
        y += height;
        return top;
    };
    double t = next();
    // In each row, the boxes tile from x = 0, and the last one takes w minus its x. Every row
    // therefore ends exactly at the right edge.
    box(d, title, 0, t, 130, h, "01-NOME COMPLETO-FULL NAME", {F("HOS_HOSPEDE", 0)});
    box(d, title, 130, t, w - 130, h, "02-CPF-ONLY FOR BRAZILIAN CITIZENS", {F("HOS_CPF", 0)});
    t = next();
    box(d, title, 0, t, 50, h, "03-PROFISSÃO-OCCUPATION", {F("HOS_PROFISSAO", 0)});
    box(d, title, 50, t, 48, h, "04-NACIONALIDADE - NATIONALITY", {F("HOS_NASCIONALIDADE", 0)});
    box(d, title, 98, t, 40, h, "05-DATA NASCIMENTO-BIRTH", {F("HOS_DATANASCIMENTO", 0, kDate)});
    box(d, title, 138, t, 27, h, "06-IDADE-AGE", {F("HOS_IDADE", 0)});
    box(d, title, 165, t, w - 165, h, "07-SEXO-SEX", {F("HOS_SEXO", 0)});
    t = next();
    box(d, title, 0, t, w, h, "08-DOCUMENTO DE IDENTIDADE-TRAVEL DOCUMENT",
        {F("HOS_IDENTIDADE", 0)});
    t = next();
    box(d, title, 0, t, 62, h, "09-RESIDÊNCIA PERMANENTE-PERMANENT ADDRESS",
        {F("HOS_ENDERECO", 0)});
    box(d, title, 62, t, 24, h, "CEP-ZIPCODE", {F("HOS_CEP", 0)});
    box(d, title, 86, t, 32, h, "TELEFONE-PHONE", {F("HOS_TELEFONE", 0)});
    // This box holds two fields side by side, city 32 wide and state 12 wide.
    box(d, title, 118, t, 48, h, "CIDADE. ESTADO-CITY.STATE",
        {F("HOS_CIDADE", 32), F("HOS_ESTADO", 12)});
    box(d, title, 166, t, w - 166, h, "PAÍS-COUNTRY", {F("HOS_PAIS", 0)});
    t = next();
    box(d, title, 0, t, 86, h, "10-EMPRESA-COMPANY", {F("HOS_EMPRESA", 0)});
    box(d, title, 86, t, w - 86, h, "ENDEREÇO-ADDRESS", {F("HOS_ENDERECOEMPR", 0)});
    t = next();
    box(d, title, 0, t, 28, h, "CEP-ZIPCODE", {F("HOS_CEPEMPR", 0)});
    box(d, title, 28, t, 34, h, "TELEFONE-PHONE", {F("HOS_TELEFONEEMPR", 0)});
    box(d, title, 62, t, 34, h, "PAÍS-COUNTRY", {F("HOS_PAISEMPR", 0)});
    box(d, title, 96, t, w - 96, h,
        "11-ÚLTIMA PROCEDÊNCIA-ARRIVING FROM (CIDADE.PAÍS-CITY.COUNTRY)",
        {F("HOS_ULTIMAPROCEDENCIA", 0)});
    t = next();
    box(d, title, 0, t, 120, h, "12-PRÓXIMO DESTINO-NEXT DESTINATION (CIDADE.PAÍS-CITY.COUNTRY)",
        {F("HOS_PROXIMODESTINO", 0)});
    box(d, title, 120, t, w - 120, h, "13-MOTIVO DA VIAGEM-PURPOSE OF TRIP",
        {F("HOS_MOTIVOVIAGEM", 0)});
    // The height passed to next must equal the height of the boxes in that row, here 14. Otherwise
    // the following row would overlap them or leave a gap.
    t = next(14);
    box(d, title, 0, t, 70, 14, "14-MEIO DE TRANSPORTE-ARRIVING BY", {F("HOS_MEIOTRANSPORTE", 0)});
    // A box with no cells prints only its caption, leaving the area empty.
    box(d, title, 70, t, w - 70, 14, "15-ASSINATURA DO HÓSPEDE-QUEST SIGNATURE");
    t = next();
    box(d, title, 0, t, 56, h, "16-ENTRADA",
        {T("DATA:").pt(6), F("ENT_DATAENTRADA", 17, kDate), T("HORA:").pt(6),
         F("ENT_HORAENTRADA", 10, kTime)});
    box(d, title, 56, t, 56, h, "17-SAÍDA",
        {T("DATA:").pt(6), F("ENT_DATASAIDA", 17, kDate), T("HORA:").pt(6),
         F("ENT_HORASAIDA", 10, kTime)});
    box(d, title, 112, t, 40, h, "18-ACOMPANHANTES", {F("ENT_QTDEXTRA", 0, kQty)});
    box(d, title, 152, t, w - 152, h, "19-UH NÚMERO", {F("ENT_CODAPARTAMENTO", 0)});
    t = next(16);
    box(d, title, 0, t, 30, 16, "20-FNRH");
    box(d, title, 30, t, 50, 16, "21-REGISTRO", {F("HOS_REGISTROEBT", 0)});
    box(d, title, 80, t, w - 80, 16, "OBSERVAÇÃO");
    // The remarks may run over several lines.
    Cell obs = F("HOS_OBSERVACAO", w - 82).pt(7);
    // The remarks start at 81, 1 inside the observation box at 80, and 3 below its top, under the
    // caption. They are w - 82 wide and 12.5 tall, so they end at 15.5 within the box's 16.
    Element remarks = d.make(obs, 81, t + 3);
    remarks.height = 12.5;
    remarks.wordWrap = true;
    title.elements.push_back(remarks);
    // The title band ends 1 below the last row of boxes.
    title.height = y + 1;

    // The card is the first row of its query (the newest stay): the detail prints nothing.
    Band detail = blank(BandKind::Detail, 0);
    put(r, {title, detail});
    return d.layout;
}

}  // namespace qv::reports::layouts
