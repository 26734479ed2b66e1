// The layouts built into the program: every one renders, names what its computations fill, and
// carries only texts of the default dictionary.
#include <QRegularExpression>
#include <set>

#include "ReportsFixture.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Renderer.h"
#include "ui/LangTable.h"

using namespace reptest;
using qv::report::ElementKind;
using qv::report::Layout;

namespace {

class Layouts : public ReportsTest {};

// Every fixed text a document can show: its title, its designer's caption, its labels and memos.
QStringList textsOf(const qv::reports::ReportInfo& info) {
    QStringList out{u8(info.title), u8(info.caption)};
    Layout l = qv::reports::compiledLayout(u8(info.report));
    for (const Layout::Found& f : l.allElements())
        if (f.element->kind == ElementKind::Label || f.element->kind == ElementKind::Memo)
            out << f.element->text;
    return out;
}

}  // namespace

TEST_F(Layouts, EveryFixedTextHasAnEnglishRow) {
    std::set<QString> english;
    for (const qv::ui::LangRow& r : comp.DicionarioPadrao())
        if (!r.text[std::size_t(qv::ui::kLangEn)].isEmpty())
            english.insert(r.text[std::size_t(qv::ui::kLangPt)]);
    static const QRegularExpression letter(QStringLiteral("[^\\W\\d_]"));
    QStringList missing;
    for (const qv::reports::ReportInfo& info : qv::reports::catalogue())
        for (const QString& t : textsOf(info))
            if (t.contains(letter) && !english.count(t) && !missing.contains(t)) missing << t;
    if (!missing.isEmpty())
        ADD_FAILURE() << "Fixed texts of the layouts without an English row:\n"
                      << missing.join(u8("\n")).toStdString();
}

namespace {

// A small hotel: a category with a package, a room with a stay and a line of each kind, a
// reservation, a product with a movement, a payment.
class Fixture : public Layouts {
protected:
    void SetUp() override {
        Layouts::SetUp();
        hotelWithAGuest();
        insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000001")},
                           {u8("PCT_NOME"), u8("Casal")},
                           {u8("PCT_VALORDIARIA1"), 150},
                           {u8("PCT_VALORDIARIA2"), 180},
                           {u8("PCT_ATEPESSOAS"), 2}});
        Totais t;
        t.descAcresc = 10;
        stay("000001", "000001", "000001", t, "2026-03-08", "2026-03-10");
        product("000001", "Água Mineral");
        consumption(1, "000001", "000001", 2, 3);
        insert("LIGACAO", {{u8("LIG_CONTROLE"), 1},
                           {u8("LIG_CODENTRADA"), u8("000001")},
                           {u8("LIG_NUMCHAMADO"), u8("5551234")},
                           {u8("LIG_MINFALADO"), 3},
                           {u8("LIG_MINVALOR"), 1},
                           {u8("LIG_TOTAL"), 3}});
        insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 5}, {u8("PAGO"), 0}});
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 7}, {u8("PAGO"), 1}});
        insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
        insert("RESERVAS", {{u8("RES_CODRESERVA"), u8("000001")},
                            {u8("RES_CODAPARTAMENTO"), u8("000001")},
                            {u8("RES_CODHOSPEDE"), u8("000001")},
                            {u8("RES_DATAENTRADA"), u8("2026-04-01")},
                            {u8("RES_DATASAIDA"), u8("2026-04-03")},
                            {u8("RES_CODFPAGTO"), u8("000001")},
                            {u8("RES_CODPACOTE"), 1}});
        insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")},
                              {u8("NomeCli"), u8("Maria Souza")},
                              {u8("ValorCobr"), 50}});
        insert("MVTOPROD", {{u8("PRODUTO"), u8("000001")},
                            {u8("DATA"), u8("2026-03-09")},
                            {u8("ENTRADA"), 10},
                            {u8("SAIDA"), 2},
                            {u8("SALDO"), 8}});
        board("000001");
        ASSERT_TRUE(comp.ProcessaNotSQLExecute());
        dm.TBHosp.open();
        ASSERT_TRUE(qv::part<DMReports>().FichHospSQL());
        dm.TBHosp.close();
        dm.Etiq.open();
        dm.Etiq.append();
        dm.Etiq.field(u8("Nome")).setValue(u8("Maria Souza"));
        dm.Etiq.post();
    }
    void TearDown() override {
        dm.Etiq.close();
        Layouts::TearDown();
    }
};

}  // namespace

// Every document prints on the small hotel: pages, its name, and the hotel where it has the
// hotel's header.
TEST_F(Fixture, AllTwentySixDocumentsRender) {
    ASSERT_EQ(qv::reports::catalogue().size(), 26u);
    for (const qv::reports::ReportInfo& info : qv::reports::catalogue()) {
        SCOPED_TRACE(info.report);
        const qv::report::Document doc = gera(info.report);
        ASSERT_FALSE(doc.pages.empty());
        EXPECT_EQ(doc.title, u8(info.title));
        const QString all = doc.pages.front().texts().join(u8(" | "));
        if (info.hotelHeader) {
            EXPECT_TRUE(all.contains(u8("Hotel das Palmeiras"))) << all.toStdString();
        }
    }
}

// Every text a computation of the program fills, and every text a later command fills, is in
// the document's layout; names are unique in a layout.
TEST_F(Layouts, EveryNameAComputationUsesExists) {
    int usados = 0;
    for (const qv::reports::ReportInfo& info : qv::reports::catalogue()) {
        SCOPED_TRACE(info.report);
        const QStringList names = qv::reports::compiledLayout(u8(info.report)).elementNames();
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QStringList used = lr->Calculos().elementsUsed(u8(info.report));
        usados += int(used.size());
        for (const char* f : info.filled) used << u8(f);
        for (const QString& n : used) EXPECT_TRUE(names.contains(n)) << n.toStdString();
    }
    EXPECT_GT(usados, 0);
}

// Address labels: three columns of 66.7 mm starting 3.5, 71.65 and 139.8 mm from the edge, so
// that the third ends 3.5 mm inside the A4 sheet; ten rows of 25.4 mm from the top margin; the
// thirty-first label goes to a second sheet.
TEST_F(Layouts, LabelsFillThreeColumnsOfTenAcrossThenDown) {
    dm.Etiq.open();
    for (int i = 1; i <= 31; ++i) {
        dm.Etiq.append();
        dm.Etiq.field(u8("Nome")).setValue(u8("Hóspede %1").arg(i));
        dm.Etiq.post();
    }
    const qv::report::Document doc = gera("RBEtiqCli");
    dm.Etiq.close();
    ASSERT_EQ(doc.pages.size(), 2u);
    std::vector<std::pair<double, double>> at;  // where each name starts
    for (const qv::report::Page& page : doc.pages)
        for (const qv::report::Primitive& p : page.items)
            if (p.text.startsWith(u8("Hóspede "))) at.push_back({p.rect.left(), p.rect.top()});
    ASSERT_EQ(at.size(), 31u);
    const double left[] = {3.5, 71.65, 139.8};
    const qv::report::PageSetup& sheet = doc.page;
    EXPECT_NEAR(sheet.columnLeft(2) + sheet.effectiveColumnWidth(), 210 - sheet.marginRight, 0.01);
    EXPECT_GE(sheet.marginRight, 3);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(at[size_t(i)].first - 2, left[i % 3], 0.01) << "across first";
        EXPECT_NEAR(at[size_t(i)].second - 2, 12.7 + (i / 3) * 25.4, 0.01);
    }
    EXPECT_NEAR(at[30].first - 2, 3.5, 0.01);
    EXPECT_NEAR(at[30].second - 2, 12.7, 0.01);
    EXPECT_EQ(doc.pages[1].texts().filter(u8("Hóspede ")), QStringList{u8("Hóspede 31")});
}

// The card of a guest with three stays is one card, filled from the newest stay.
TEST_F(Layouts, TheCardOfAGuestShowsTheNewestStay) {
    hotel();
    category("000001", "Luxo");
    guest("000001", "Maria Souza");
    for (const char* r : {"000001", "000002", "000003"}) room(r, r);
    Totais t;
    stay("000001", "000001", "000001", t, "2025-12-20", "2025-12-22");
    stay("000002", "000003", "000001", t, "2026-03-01", "2026-03-03");
    stay("000003", "000002", "000001", t, "2026-01-10", "2026-01-12");
    dm.TBHosp.open();
    ASSERT_TRUE(qv::part<DMReports>().FichHospSQL());
    dm.TBHosp.close();
    EXPECT_EQ(dm.QryHosp.recordCount(), 3);
    const qv::report::Document card = gera("RBFichHosp");
    ASSERT_EQ(card.pages.size(), 1u);
    const QStringList texts = card.pages[0].texts();
    EXPECT_TRUE(texts.contains(u8("01/03/2026")));
    EXPECT_TRUE(texts.contains(u8("000003"))) << "the room of the newest stay";
    EXPECT_FALSE(texts.contains(u8("10/01/2026")));
    EXPECT_FALSE(texts.contains(u8("20/12/2025")));
    EXPECT_EQ(texts.count(u8("Maria Souza")), 1);
}

// The hotel's tax numbers: their captions blank outside Portuguese, all four gone with a currency
// other than the real; the bill separating pending items prints its debt in parentheses.
TEST_F(Fixture, TaxNumbersFollowTheLanguageAndTheCurrency) {
    struct Caso {
        const char* nome;
        int lingua;
        const char* simbolo;
        QStringList cgc;  // what the caption and the value print
    } casos[] = {
        {"Portuguese, real", 28, "R$", {u8("CGC................:"), u8("12.345.678/0001-90")}},
        {"English, real", 18, "R$", {QString(), u8("12.345.678/0001-90")}},
        {"Portuguese, dollar", 28, "US$", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comp.LangPadrao = c.lingua;
        comp.CurrencySimbol = u8(c.simbolo);
        for (const char* doc : {"RBListApart", "RBNotCobr", "RBMovApartOcup"}) {
            const qv::report::Page page = gera(doc).pages.at(0);
            const QString d = u8(doc);
            EXPECT_EQ(page.textsOf(d + u8("LBCGC")) + page.textsOf(d + u8("DBCGC")), c.cgc) << doc;
            EXPECT_EQ(page.textsOf(d + u8("LBIE")).join(QString()).isEmpty(),
                      c.lingua != 28 || u8(c.simbolo) != u8("R$"));
        }
        const qv::report::Page cupom = gera("RBCupom").pages.at(0);
        EXPECT_EQ(cupom.textsOf(u8("RBCupomDBCGC")).isEmpty(), u8(c.simbolo) != u8("R$"));
    }
}

// In English no two texts of a stay document overlap and none runs past its box: a caption
// longer in English ("DT SAI:" is "OUT DATE:") gets a box that holds it and the value moves right.
TEST_F(Fixture, InEnglishNoTwoTextsOfAStayDocumentOverlap) {
    comp.RegLang.assign(comp.DicionarioPadrao());
    comp.CarregaListLang();
    comp.Assimilar = true;
    comp.LangPadrao = comp.ComboIndex = qv::ui::kLangEn;
    int textos = 0;
    for (const char* doc : {"RBNotCobr", "RBNotCobrPend", "RBCupom", "RBPagtoRecibo"}) {
        SCOPED_TRACE(doc);
        const qv::report::Document d = gera(doc);
        for (size_t n = 0; n < d.pages.size(); ++n) {
            std::vector<std::pair<QRectF, QString>> tintas;
            for (const qv::report::Primitive& p : d.pages[n].items) {
                if (p.kind != qv::report::Primitive::Kind::Text || p.text.trimmed().isEmpty())
                    continue;
                ++textos;
                const double w = qv::report::textWidthMm(p.text, p.font);
                EXPECT_LE(w, p.rect.width() + 0.05) << "past its box: " << p.text.toStdString();
                const double left = p.align == qv::report::Align::Left ? p.rect.left()
                                    : p.align == qv::report::Align::Right
                                        ? p.rect.right() - w
                                        : p.rect.center().x() - w / 2;
                const QRectF tinta(left, p.rect.top() + 0.1, w, p.rect.height() - 0.2);
                for (const auto& [outra, texto] : tintas)
                    EXPECT_FALSE(tinta.intersects(outra))
                        << "page " << n + 1 << ": \"" << p.text.toStdString() << "\" over \""
                        << texto.toStdString() << "\"";
                tintas.emplace_back(tinta, p.text);
            }
        }
    }
    EXPECT_GT(textos, 100);
    const QStringList cupom = gera("RBCupom").pages.at(0).texts();
    EXPECT_TRUE(cupom.contains(u8("OUT DATE:"))) << cupom.join(u8(" | ")).toStdString();
}

TEST_F(Fixture, TheDebtOfTheBillSeparatingPendingItemsIsInParentheses) {
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_PENDENCIAS = 1234.5"));
    ASSERT_TRUE(comp.ProcessaNotSQLExecute());
    const QStringList texts = gera("RBNotCobrPend").pages.at(0).texts();
    EXPECT_TRUE(texts.contains(u8("(R$1.234,50)"))) << texts.join(u8(" | ")).toStdString();
}

// Amounts print in the configured currency, else in the layouts' own format; dates in the
// configured date format; quantities and minutes never as money.
TEST_F(Fixture, FormatsFollowTheSettingsWhenTheyPrint) {
    const auto texts = [&] { return gera("RBListBar").pages.at(0).texts(); };
    QStringList t = texts();
    EXPECT_TRUE(t.contains(u8("R$3,00"))) << "nothing configured: the layout's format";
    EXPECT_TRUE(t.contains(u8("2"))) << "a quantity";
    EXPECT_TRUE(t.contains(u8("09/03/2026")));
    EXPECT_TRUE(t.contains(u8("10/03/2026 14:37:52")));

    comp.CurrencySimbol = u8("US$");
    comp.CurrencyPosic = u8("0");
    comp.AplicaFormatoMoeda(u8("US$ ,0.00"));
    comp.AplicaFormatoData(u8("yyyy-MM-dd"));
    t = texts();
    EXPECT_TRUE(t.contains(u8("US$ 3,00"))) << t.join(u8(" | ")).toStdString();
    EXPECT_TRUE(t.contains(u8("2026-03-09")));
    EXPECT_TRUE(t.contains(u8("2026-03-10 14:37:52"))) << "the print date and time";
    EXPECT_TRUE(t.contains(u8("2")));
    EXPECT_FALSE(t.join(u8(" ")).contains(u8("US$ 2,00"))) << "the quantity is no amount";
    // The report form uses the program's display-format class.
    EXPECT_EQ(qv::report::displayFormat().Format(u8(";Not OK"), qv::report::dtBoolean, false),
              u8("Not OK"));
}

// The hotel record is read again for every print.
TEST_F(Fixture, TheHotelRecordIsReadAtEveryPrint) {
    EXPECT_TRUE(gera("RBListApart").pages.at(0).texts().contains(u8("Hotel das Palmeiras")));
    conn().exec(u8("UPDATE EMPRESA SET EMP_EMPRESA = ?"), {u8("Pousada do Vale")});
    EXPECT_TRUE(gera("RBListApart").pages.at(0).texts().contains(u8("Pousada do Vale")));
}
