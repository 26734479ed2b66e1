// The printed pages: every box of every layout on its sheet in four languages, blocks continued
// under their own headings, the daily control's period total on its last page, records whole.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <map>
#include <set>

#include "ReportsFixture.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Renderer.h"
#include "reports/layouts/Layouts.h"
#include "ui/LangTable.h"
#include "ui/Translate.h"

using namespace reptest;
using qv::report::Document;
using qv::report::ElementKind;
using qv::report::Layout;
using qv::report::Page;
using qv::report::PageSetup;
using qv::report::Primitive;

namespace {

// Fixture for the page tests. It records every preview document instead of showing the dialog, and
// it provides helpers that switch the language and create closed stays.
class Pages : public ReportsTest {
protected:
    // Each ReportPreview exec appends its document here, in the order shown. Tests clear it before
    // each print and expect exactly one entry afterwards.
    std::vector<Document> impressos;

    void SetUp() override {
        ReportsTest::SetUp();
        // The hook is registered after the base SetUp. It copies the document out of the preview
        // pane and returns Rejected, so exec ends without user input. A dynamic_cast to a
        // reference throws std::bad_cast if the dialog is not a PreviewDialog.
        dialogs().onExec(u8("ReportPreview"), [this](QDialog& d) {
            impressos.push_back(dynamic_cast<qv::report::PreviewDialog&>(d).pane()->document());
            return int(QDialog::Rejected);
        });
    }

    // For "pt", Assimilar is turned off and LangPadrao is pointed at Langpt, and the function
    // returns before any dictionary work. For any other code, RegLang is refilled from
    // DicionarioPadrao and CarregaListLang runs before the flag is set and the index is chosen by
    // langIndex(code).
    void idioma(const char* code) {
        if (QByteArray(code) == "pt") {
            comp.Assimilar = false;
            comp.LangPadrao = comp.Langpt;
            return;
        }
        comp.RegLang.assign(comp.DicionarioPadrao());
        comp.CarregaListLang();
        comp.Assimilar = true;
        comp.LangPadrao = comp.ComboIndex = qv::ui::langIndex(code);
    }

    // Creates an open stay with entry as both of its date arguments. It then writes the 11:00:00
    // departure time and the payment method straight into ENTRAHOSPEDE, so the stay counts as
    // closed and paid by method.
    void closedStay(const char* code, const char* roomCode, Totais t, const QString& entry,
                    const char* method) {
        // Keeps the UTF-8 bytes alive while both constData() pointers are handed to stay().
        const QByteArray in = entry.toUtf8();
        stay(code, roomCode, "000001", t, in.constData(), in.constData());
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_HORASAIDA = '11:00:00', ENT_CODFPAGTO = ? "
                       "WHERE ENT_CODENTRADA = ?"),
                    {u8(method), u8(code)});
    }
};

// What a page shows, by text and by element, with where it starts.
struct Reading {
    // A reference, not a copy, so the Page must outlive the Reading.
    const Page& page;
    // Returns only Text primitives whose element name matches, in page order. Lines and boxes are
    // skipped even when they share the element.
    std::vector<const Primitive*> of(const QString& element) const {
        std::vector<const Primitive*> out;
        for (const Primitive& p : page.items)
            if (p.kind == Primitive::Kind::Text && p.element == element) out.push_back(&p);
        return out;
    }
    // Matches the whole text exactly, so "Total Pago.:" does not match "Total Pago.............:".
    std::vector<const Primitive*> saying(const QString& text) const {
        std::vector<const Primitive*> out;
        for (const Primitive& p : page.items)
            if (p.kind == Primitive::Kind::Text && p.text == text) out.push_back(&p);
        return out;
    }
    // Returns the smallest rect top. An empty list gives 1e9, so EXPECT_LT(top(empty),
    // top(nonempty)) fails, which catches a missing heading.
    static double top(const std::vector<const Primitive*>& items) {
        double t = 1e9;
        for (const Primitive* p : items) t = std::min(t, p->rect.top());
        return t;
    }
};

// The left vector is taken by value and b is appended, so element lookups and text lookups merge
// in order without touching either operand.
std::vector<const Primitive*> operator+(std::vector<const Primitive*> a,
                                        const std::vector<const Primitive*>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The printable area of a layout's page: inside its margins and on the paper.
QRectF printable(const PageSetup& ps) {
    // Intersecting the margin box with the paper (origin at 0,0) keeps the area on the sheet. For
    // example, a 210 mm width with 10 mm margins on each side gives x from 10 to 200.
    const QRectF paper(0, 0, ps.pageWidth(), ps.pageHeight());
    return QRectF(QPointF(ps.marginLeft, ps.marginTop),
                  QPointF(ps.pageWidth() - ps.marginRight, ps.pageHeight() - ps.marginBottom)) &
           paper;
}

// Whether r lies inside area (edges included; a line is a box without width or height).
bool inside(const QRectF& area, const QRectF& r) {
    // Normalizing makes a rect with negative width or height, such as a line drawn leftwards or
    // upwards, compare by its real edges.
    const QRectF n = r.normalized();
    return n.left() >= area.left() && n.right() <= area.right() && n.top() >= area.top() &&
           n.bottom() <= area.bottom();
}

// Data for any layout: every pipeline its elements and reports name, with the fields they read,
// typed by what prints them; texts long and in the script of the language.
class GeneratedData {
public:
    // Builds m_fields as pipeline → field → type from every DataText and Calc element, then adds
    // each report's group break fields.
    GeneratedData(const Layout& layout, const QString& text) : m_text(text) {
        // The layout is copied so that &l.report and the Found pointers refer to this local copy.
        // They are used only inside the constructor.
        Layout l = layout;
        std::vector<const qv::report::Report*> reports{&l.report};
        for (const Layout::Found& f : l.allElements()) {
            reports.push_back(f.report);
            const qv::report::Element& e = *f.element;
            if (e.kind != ElementKind::DataText && e.kind != ElementKind::Calc) continue;
            // An element's own pipeline overrides its report's pipeline, and elements with neither
            // pipeline nor field are skipped.
            const QString pipe = e.pipeline.isEmpty() ? f.report->pipeline : e.pipeline;
            if (pipe.isEmpty() || e.field.isEmpty()) continue;
            // emplace keeps the first type seen for a field, so a later element reading the same
            // field in another format does not change it.
            m_fields[pipe].emplace(e.field, typeOf(e));
        }
        for (const qv::report::Report* r : reports) {
            if (r->pipeline.isEmpty()) continue;
            auto& fields = m_fields[r->pipeline];
            for (const qv::report::Group& g : r->groups)
                if (!g.breakField.isEmpty()) fields.emplace(g.breakField, qv::db::DataType::String);
            // A pipeline that reads no fields still gets an ID column, so its table has at least
            // one column.
            if (fields.empty()) fields.emplace(u8("ID"), qv::db::DataType::String);
        }
    }

    // The pipelines with rows records each (the hotel's record once).
    void fill(qv::report::PipelineSet& pipes, int rows) {
        // Clearing frees the previous fill's tables, so a PipelineSet filled earlier must not be
        // used after this call.
        m_tables.clear();
        for (const auto& [name, fields] : m_fields) {
            std::vector<qv::db::FieldDef> defs;
            for (const auto& [field, type] : fields) defs.push_back({field, type, 0, false});
            QVariantList values;
            // Values are built by iterating the same map as defs, so each value lines up with its
            // column.
            for (const auto& [field, type] : fields) values << valueOf(type);
            // The DBEmpresa pipeline always gets one row, whatever rows is.
            const int n = name == u8("DBEmpresa") ? 1 : rows;
            m_tables.push_back(rt::table(name.toUtf8().constData(), defs,
                                         std::vector<QVariantList>(size_t(n), values)));
            // pipes receives a raw pointer owned by m_tables, valid until the next fill or
            // destruction.
            pipes.add(name, m_tables.back().get());
        }
    }

private:
    // Calc elements are always Float; for other elements the format decides. "@date" and
    // "@datetime" are checked before the generic "@", a format starting "hh" is Time, and anything
    // else with "@", "0" or "#" is Float. For example, "#,##0.00" gives Float, while "dd/mm/yyyy"
    // gives String.
    static qv::db::DataType typeOf(const qv::report::Element& e) {
        const QString f = e.format;
        if (e.kind == ElementKind::Calc) return qv::db::DataType::Float;
        if (f == u8("@date")) return qv::db::DataType::Date;
        if (f == u8("@datetime")) return qv::db::DataType::DateTime;
        if (f.startsWith(u8("hh"))) return qv::db::DataType::Time;
        if (f.startsWith(u8("@")) || f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#')))
            return qv::db::DataType::Float;
        return qv::db::DataType::String;
    }
    // Gives fixed values for numbers, dates and times. Every other type gets the language's long
    // text.
    QVariant valueOf(qv::db::DataType t) const {
        switch (t) {
            case qv::db::DataType::Float:
                return 987654.32;
            case qv::db::DataType::Date:
                return QDate(2026, 12, 31);
            case qv::db::DataType::DateTime:
                return QDateTime(QDate(2026, 12, 31), QTime(23, 59));
            case qv::db::DataType::Time:
                return QTime(23, 59);
            default:
                return m_text;
        }
    }
    QString m_text;
    // Ordered maps, so pipelines and their columns come out in sorted, repeatable order.
    std::map<QString, std::map<QString, qv::db::DataType>> m_fields;
    // unique_ptr keeps each table's address stable when the vector grows, because pipes holds
    // those addresses.
    std::vector<std::unique_ptr<qv::db::MemTable>> m_tables;
};

}  // namespace

// ★ Every document of the catalogue, in Portuguese, English, Russian and Japanese, over data
// that fills one page, a page and one record, and several pages: every box the engine placed
// lies inside its page's printable area with its text inside the box, and so does every word
// the PDF holds (read back by pdftotext -bbox).
TEST_F(Pages, EveryBoxOfEveryLayoutLiesInsideThePrintableAreaInFourLanguages) {
    // One long name per language. "pt" comes first, where idioma skips the dictionary.
    const struct {
        const char* code;
        const char* text;
    } linguas[] = {
        {"pt", "Maria Aparecida dos Santos Albuquerque de Oliveira Nascimento"},
        {"en", "Mary Aparecida dos Santos Albuquerque de Oliveira Nascimento"},
        {"ru", "Мария Апаресида дус Сантус Албукерке ди Оливейра Насименту"},
        {"ja", "マリア・アパレシーダ・ドス・サントス・アルブケルケ・デ・オリヴェイラ"},
    };
    // Matches one word element of pdftotext -bbox output. Captures 1 to 4 are its box in points
    // and capture 5 is the word.
    static const QRegularExpression palavra(
        u8("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
           "([^<]*)</word>"));
    // Converts points to millimetres: 72 pt becomes 25.4 mm.
    const double mmPorPt = 25.4 / 72;
    // Totals over all languages and reports, checked at the end so the test cannot pass having
    // looked at nothing.
    int caixas = 0, palavras = 0, pdfs = 0;
    std::set<int> paginas;
    for (const auto& lingua : linguas) {
        idioma(lingua.code);
        // For non-Portuguese languages, "Código" must translate to something else; otherwise the
        // language switch did not take effect and the test stops.
        if (QByteArray(lingua.code) != "pt") {
            ASSERT_NE(qv::ui::lang(u8("Código")), u8("Código")) << lingua.code;
        }
        for (const qv::reports::ReportInfo& info : qv::reports::catalogue()) {
            const Layout layout = qv::reports::compiledLayout(u8(info.report));
            GeneratedData dados(layout, u8(lingua.text));
            qv::report::RenderOptions opcoes = lr->RenderOptionsOf(u8(info.report));
            opcoes.computations = nullptr;
            // Each call builds a fresh PipelineSet and refills it with registros rows, so no
            // render reuses freed tables.
            const auto imprime = [&](int registros) {
                qv::report::PipelineSet pipes;
                dados.fill(pipes, registros);
                return qv::report::render(layout, pipes, opcoes);
            };
            // The most records one page holds: doubled, then halved between.
            int cabe = 1, naoCabe = 0;
            // If a single record already spills onto a second page, then cabe is 0 and naoCabe is
            // 1.
            if (imprime(1).pages.size() > 1) {
                cabe = 0, naoCabe = 1;
            } else {
                // Doubles n over 2, 4, … 256 until a render spills. If none spills, naoCabe stays
                // 0 and the bisection below is skipped.
                for (int n = 2; n <= 256 && !naoCabe; n *= 2) {
                    if (imprime(n).pages.size() > 1)
                        naoCabe = n;
                    else
                        cabe = n;
                }
                // Narrows the gap to one. For example, if a page holds 5: the doubling ends at
                // cabe=4 and naoCabe=8, then meio=6 spills and meio=5 fits, leaving cabe=5.
                while (naoCabe && naoCabe - cabe > 1) {
                    const int meio = (cabe + naoCabe) / 2;
                    (imprime(meio).pages.size() > 1 ? naoCabe : cabe) = meio;
                }
            }
            // The cases are one full page, one record over it, and three pages' worth plus one:
            // with cabe=5 that is 5, 6 and 16. If nothing spilled, only cabe is printed.
            std::vector<int> casos{std::max(1, cabe)};
            if (naoCabe) casos = {std::max(1, cabe), cabe + 1, 3 * cabe + 1};
            for (int registros : casos) {
                const QString caso =
                    u8("%1, %2, %3 records").arg(u8(info.report), u8(lingua.code)).arg(registros);
                SCOPED_TRACE(caso.toStdString());
                const Document doc = imprime(registros);
                paginas.insert(int(doc.pages.size()));
                // Widens the area by 0.01 mm on each side to absorb floating-point rounding.
                const QRectF area = printable(layout.page).adjusted(-0.01, -0.01, 0.01, 0.01);
                int falhas = 0;
                for (size_t n = 0; n < doc.pages.size() && falhas < 3; ++n) {
                    const Page& page = doc.pages[n];
                    EXPECT_NEAR(page.width, layout.page.pageWidth(), 0.01);
                    for (const Primitive& p : page.items) {
                        ++caixas;
                        const bool fora = !inside(area, p.rect);
                        // A text box is too narrow when its text, measured in its font, exceeds
                        // the box width by more than 0.05 mm.
                        const bool largo =
                            p.kind == Primitive::Kind::Text &&
                            qv::report::textWidthMm(p.text, p.font) > p.rect.width() + 0.05;
                        // The post-increment reports only the first three failures of a case, and
                        // the page loop stops once three are counted.
                        if ((fora || largo) && falhas++ < 3)
                            ADD_FAILURE() << "page " << n + 1 << ", " << p.element.toStdString()
                                          << " \"" << p.text.toStdString() << "\" at ("
                                          << p.rect.left() << ", " << p.rect.top() << ")-("
                                          << p.rect.right() << ", " << p.rect.bottom() << ")"
                                          << (largo ? ": text wider than its box" : "");
                    }
                }
                // The same on paper.
                const QString pdf = qvtest::tempPath(
                    u8("%1-%2-%3.pdf").arg(u8(info.report), u8(lingua.code)).arg(registros));
                qv::report::writePdf(doc, pdf);
                ++pdfs;
                const QString bbox = rt::poppler(u8("pdftotext"), {u8("-bbox"), pdf, u8("-")});
                // The piece before the first "<page " is the header, so the page count is the
                // number of pieces minus one.
                const QStringList porPagina = bbox.split(u8("<page "), Qt::SkipEmptyParts);
                ASSERT_EQ(porPagina.size() - 1, qsizetype(doc.pages.size()));
                // The PDF check allows 0.5 mm horizontally and 1.5 mm vertically beyond the
                // printable area.
                const QRectF papel = printable(layout.page).adjusted(-0.5, -1.5, 0.5, 1.5);
                falhas = 0;
                // Starting at 1 skips the header, which also makes n the 1-based page number.
                for (qsizetype n = 1; n < porPagina.size(); ++n)
                    for (auto it = palavra.globalMatch(porPagina[n]); it.hasNext();) {
                        const QRegularExpressionMatch m = it.next();
                        ++palavras;
                        // pdftotext measures from the top-left corner, as the pages do, so
                        // converting to mm lets the box be compared with the printable area
                        // directly.
                        const QRectF r(QPointF(m.captured(1).toDouble() * mmPorPt,
                                               m.captured(2).toDouble() * mmPorPt),
                                       QPointF(m.captured(3).toDouble() * mmPorPt,
                                               m.captured(4).toDouble() * mmPorPt));
                        if (!inside(papel, r) && falhas++ < 3)
                            ADD_FAILURE()
                                << "PDF page " << n << ": \"" << m.captured(5).toStdString()
                                << "\" at (" << r.left() << ", " << r.top() << ")-(" << r.right()
                                << ", " << r.bottom() << ") mm";
                    }
                QFile::remove(pdf);
            }
        }
    }
    // Enough boxes and words must have been checked for the results to mean anything.
    EXPECT_GT(caixas, 10000);
    EXPECT_GT(palavras, 10000);
    // At least four languages times 26 PDFs must have been written.
    EXPECT_GE(pdfs, 4 * 26);
    // The largest page count printed must be at least three.
    EXPECT_GE(*paginas.rbegin(), 3) << "several pages were printed";
}

// ★ The daily control ending at every number of stays around its page breaks, portrait and
// landscape: the stays and their totals only under their captions; the period's payments and
// the day before's each under their own title; no title alone; the period's total on the last
// page beside its caption, with the day before's block.
TEST_F(Pages, TheDailyControlContinuesEveryBlockUnderItsOwnHeading) {
    hotel();
    category("000001", "Luxo");
    guest("000001", "Maria Souza");
    room("000001", "101");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    insert("ACADFPGT", {{u8("CODIGO"), u8("000002")}, {u8("NOME"), u8("Cartão")}});
    // The total's text is compared digits only, so the currency symbol and separators do not
    // matter.
    comp.CurrencySimbol = u8("R$");
    // A stay paid with 000002 and closed on 2026-02-28, before the period, which feeds the
    // day-before block.
    Totais ontem;
    ontem.totalPago = 963.75;
    closedStay("000900", "000001", ontem, u8("2026-02-28"), "000002");
    // Option 0 uses suffix V and option 4 uses suffix H. The suffix picks the RBExtPagto element
    // and, through opcao, the DBCalcFPagto numbers below.
    for (const auto& [opcao, sufixo] : {std::pair{0, "V"}, std::pair{4, "H"}}) {
        SCOPED_TRACE(sufixo);
        // Removes every stay but the day-before one, so each option starts again from no period
        // stays.
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA <> '000900'"));
        const QString s = u8(sufixo);
        const QString periodoTotal = u8("DBCalcFPagto") + (opcao ? u8("6") : u8("2"));
        const QString antesTotal = u8("DBCalcFPagto") + (opcao ? u8("8") : u8("4"));
        const QString periodoLinha = u8("DBCalcFPagto") + (opcao ? u8("5") : u8("1"));
        const QString antesLinha = u8("DBCalcFPagto") + (opcao ? u8("7") : u8("3"));
        // quebras counts multi-page prints; primeiraQuebra is the n of the first one.
        int quebras = 0, primeiraQuebra = 0;
        double pago = 0;
        // Adds one stay per pass up to 60, stopping seven stays after the first break. For
        // example, a first break at 22 ends the loop at 29.
        for (int n = 1; n <= 60 && (!primeiraQuebra || n <= primeiraQuebra + 7); ++n) {
            SCOPED_TRACE(n);
            Totais t;
            // pago keeps the expected period total: after three stays it is 11+12+13 = 36.
            t.totalPago = 10 + n;
            pago += t.totalPago;
            // Codes are n padded to six digits, for example 7 → "000007". Dates stay within March,
            // since n%28 wraps 28 back to March 1, and the payment method alternates.
            closedStay(QByteArray::number(n).rightJustified(6, '0').constData(), "000001", t,
                       QDate(2026, 3, 1).addDays(n % 28).toString(Qt::ISODate),
                       n % 2 ? "000001" : "000002");
            // Cleared first so impressos[0] is this print.
            impressos.clear();
            periodo(QDate(2026, 3, 1), QDate(2026, 3, 31));
            dialogs().answerChoice(u8("PrintCtrlDiarioOPC"), opcao);
            comp.MenuRelatCtrlDiarioOPCExecute();
            ASSERT_EQ(impressos.size(), 1u)
                << dialogs().messagesShown().join(u8("; ")).toStdString();
            const Document& doc = impressos[0];
            if (doc.pages.size() > 1 && !primeiraQuebra) primeiraQuebra = n;
            quebras += doc.pages.size() > 1;
            int linhas = 0, totaisPeriodo = 0;
            for (size_t p = 0; p < doc.pages.size(); ++p) {
                SCOPED_TRACE("page " + std::to_string(p + 1));
                const Reading r{doc.pages[p]};
                const auto estadias = r.of(u8("RBExtPagto") + s) + r.saying(u8("Totais -->"));
                const auto legendas = r.saying(u8("Forma de Pagamento"));
                const auto pagamentos = r.of(periodoLinha) + r.of(periodoTotal);
                const auto tituloPagamentos = r.saying(u8("Totais em Formas de Pagamento"));
                const auto anterior = r.of(antesLinha) + r.of(antesTotal);
                const auto tituloAnterior =
                    r.saying(u8("Totais em Formas de Pagamento referentes a data:"));
                linhas += int(r.of(u8("RBExtPagto") + s).size());
                // Captions appear on a page exactly when stays or their totals do.
                EXPECT_EQ(legendas.empty(), estadias.empty())
                    << "the stays' captions head the stays and their totals only";
                if (!estadias.empty()) {
                    EXPECT_LT(Reading::top(legendas), Reading::top(estadias));
                }
                EXPECT_EQ(tituloPagamentos.empty(), pagamentos.empty())
                    << "the period's payments under their title, never the title alone";
                if (!pagamentos.empty()) {
                    EXPECT_LT(Reading::top(tituloPagamentos), Reading::top(pagamentos));
                }
                EXPECT_EQ(tituloAnterior.empty(), anterior.empty())
                    << "the day before's payments under their title, never the title alone";
                if (!anterior.empty()) {
                    EXPECT_LT(Reading::top(tituloAnterior), Reading::top(anterior));
                }
                const auto total = r.of(periodoTotal);
                totaisPeriodo += int(total.size());
                if (!total.empty()) {
                    EXPECT_EQ(p + 1, doc.pages.size()) << "the period's total on the last page";
                    // Strips non-digits from both sides, so a pago of 36 gives "3600" for any
                    // formatting. llround avoids a float like 3599.9999 truncating.
                    EXPECT_EQ(QString(total[0]->text).remove(QRegularExpression(u8("\\D"))),
                              QString::number(std::llround(pago * 100)))
                        << total[0]->text.toStdString();
                    const auto legenda = r.saying(u8("Total Pago.:"));
                    EXPECT_TRUE(std::any_of(legenda.begin(), legenda.end(), [&](auto* l) {
                        // The caption counts as beside the total when their tops differ by less
                        // than 0.5 mm.
                        return std::abs(l->rect.top() - total[0]->rect.top()) < 0.5;
                    })) << "beside its caption";
                    EXPECT_FALSE(r.of(antesTotal).empty()) << "with the day before's block";
                }
            }
            // Every period stay line appears once across the pages, none lost or repeated at a
            // break.
            EXPECT_EQ(linhas, n) << "every stay printed once";
            // The period total prints exactly once in the whole document.
            EXPECT_EQ(totaisPeriodo, 1);
        }
        // Each option must produce at least six multi-page prints.
        EXPECT_GE(quebras, 6) << "the stays ran over a page break";
    }
}

// The day movement with many occupied rooms: their records continue under their own title,
// never under the departures' heading and captions; each record whole on one page.
TEST_F(Pages, TheMovementsOccupiedRoomsContinueUnderTheirOwnTitle) {
    hotel();
    category("000001", "Luxo");
    guest("000001", "Maria Souza");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    // Three rooms closed on the printed day provide the departures.
    for (int i = 1; i <= 3; ++i) {
        const QByteArray code = "D" + QByteArray::number(i).rightJustified(5, '0');
        room(code.constData(), code.constData());
        closedStay(code.constData(), code.constData(), Totais{}, u8("2026-03-10"), "000001");
    }
    // Twenty-four occupied rooms, entered before the day, provide records enough for several
    // pages.
    for (int i = 1; i <= 24; ++i) {
        const QByteArray code = "O" + QByteArray::number(i).rightJustified(5, '0');
        room(code.constData(), code.constData(), "OCUPADO", code.constData());
        stay(code.constData(), code.constData(), "000001", Totais{}, "2026-03-08");
    }
    periodo(QDate(2026, 3, 10), QDate(2026, 3, 10));
    dialogs().answerChoice(u8("PrintMovDiaOPC"), 0);
    comp.MenuRelatMovDiaOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    const Document& doc = impressos[0];
    // At least three pages are needed, so the occupied records cross breaks.
    ASSERT_GE(doc.pages.size(), 3u);
    int ocupados = 0;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const Reading r{doc.pages[p]};
        const auto saidas = r.of(u8("RBExtMovDia")) + r.saying(u8("Total das Hospedagens:"));
        const auto cabecalho =
            r.saying(u8("Fechamento(s) Realizado(s)")) + r.saying(u8("Forma de Pagamento"));
        const auto registros = r.of(u8("LBMovDiaOcupPagPend"));
        const auto titulo = r.saying(u8("Apartamento(s) Ocupado(s)"));
        ocupados += int(registros.size());
        EXPECT_EQ(cabecalho.empty(), saidas.empty())
            << "the departures' heading over departures only";
        // The title appears exactly when the page holds occupied records or the grand total, so a
        // page holding only the grand total is titled too.
        EXPECT_EQ(titulo.empty(),
                  registros.empty() && r.saying(u8("Total Geral Pago.......:")).empty());
        if (!registros.empty()) {
            EXPECT_LT(Reading::top(titulo), Reading::top(registros));
            // Each record from its room line to its paid total on this page.
            EXPECT_EQ(r.saying(u8("Código.:")).size(), registros.size());
            EXPECT_EQ(r.saying(u8("Total Pago.............:")).size(), registros.size());
        }
    }
    // All 24 occupied rooms printed, across every page.
    EXPECT_EQ(ocupados, 24);
}

// The availability list over as many rooms as fill its pages, free rooms and occupied ones with
// their package: no room's record is split, so no status starts a page without its room.
TEST_F(Pages, AnAvailableRoomsRecordIsNeverSplitFromItsRoom) {
    hotel();
    category("000001", "Luxo");
    guest("000001", "Maria Souza");
    insert("PACOTES", {{u8("PCT_CODPACOTE"), u8("000001")},
                       {u8("PCT_CODCATEGORIA"), u8("000001")},
                       {u8("PCT_NOME"), u8("Padrão")}});
    int divididos = 0, quebras = 0;
    // Each pass adds room n and reprints the whole list, so the list grows across page breaks.
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        const QByteArray code = QByteArray::number(n).rightJustified(6, '0');
        // Every third room is occupied, with a package and a departure forecast of 2026-03-09
        // 12:00; the others are free.
        if (n % 3 == 0) {
            room(code.constData(), code.constData(), "OCUPADO", code.constData());
            stay(code.constData(), code.constData(), "000001", Totais{}, "2026-03-01");
            conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = '2026-03-09', ENT_HORAPREVISAO "
                           "= '12:00:00', ENT_CODPACOTE = '000001' WHERE ENT_CODENTRADA = ?"),
                        {u8(code)});
        } else {
            room(code.constData(), code.constData());
        }
        impressos.clear();
        periodoMinuto(QDateTime(QDate(2026, 3, 20), QTime(12, 0)),
                      QDateTime(QDate(2026, 3, 20), QTime(14, 0)));
        dialogs().answerChoice(u8("PrintApartOcupOPC"), 1);
        // The category search dialog is rejected without a choice.
        dialogs().onExec(u8("BuscCateg"), [](QDialog&) { return int(QDialog::Rejected); });
        comp.MenuRelatApartDispoOPCExecute();
        ASSERT_EQ(impressos.size(), 1u) << dialogs().messagesShown().join(u8("; ")).toStdString();
        const Document& doc = impressos[0];
        quebras += doc.pages.size() > 1;
        int estados = 0;
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const Reading r{doc.pages[p]};
            const auto quartos = r.saying(u8("Código.:"));
            const auto status = r.of(u8("EstatusRBListApartDispo"));
            estados += int(status.size());
            // Every status on a page has its room code on that same page.
            EXPECT_EQ(quartos.size(), status.size()) << "each room with its status";
            if (!status.empty()) {
                EXPECT_LT(Reading::top(quartos), Reading::top(status));
            }
            // Counts pages whose room and status counts differ; the total must stay zero.
            divididos += quartos.size() != status.size();
        }
        // Each of the n rooms printed exactly one status across the document.
        EXPECT_EQ(estados, n);
    }
    // At least ten of the thirty prints must have run over a page.
    EXPECT_GE(quebras, 10) << "the rooms ran over page breaks";
    EXPECT_EQ(divididos, 0);
}
