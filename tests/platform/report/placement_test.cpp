// Where the engine puts texts: captions widened by a longer translation, whatever their
// alignment, never over a neighbour and never past the printable area of the page.
#include <QMap>

#include "ReportFixture.h"
#include "platform/report/Renderer.h"

using namespace rt;

namespace {

// Where a text's ink lies in its box.
QRectF inkOf(const Primitive& p) {
    const double w = textWidthMm(p.text, p.font);
    const double left = p.align == Align::Left    ? p.rect.left()
                        : p.align == Align::Right ? p.rect.right() - w
                                                  : p.rect.center().x() - w / 2;
    return QRectF(left, p.rect.top() + 0.1, w, p.rect.height() - 0.2);
}

QRectF printable(const PageSetup& ps) {
    return QRectF(QPointF(ps.marginLeft, ps.marginTop),
                  QPointF(ps.pageWidth() - ps.marginRight, ps.pageHeight() - ps.marginBottom));
}

}  // namespace

// A row of captions as a stock movement's heading: a code, two amounts side by side, one at the
// right edge. In Russian every amount's caption is longer than its box.
TEST(Widening, LongerCaptionsOfAnyAlignmentHoldTheirTextAndOverlapNoNeighbour) {
    const QMap<QString, QString> russo{{u("Código"), u("Код")},
                                       {u("Inicial"), u("Начальный остаток")},
                                       {u("Atual"), u("Текущий остаток товара")},
                                       {u("Fim"), u("Итоговое сальдо по всем движениям")}};
    struct Caso {
        const char* nome;
        Align inicial, atual;
        bool traduz;
    } casos[] = {
        {"two right-aligned", Align::Right, Align::Right, true},
        {"two centred", Align::Center, Align::Center, true},
        {"left then right", Align::Left, Align::Right, true},
        {"right then left", Align::Right, Align::Left, true},
        {"centred then right", Align::Center, Align::Right, true},
        {"Portuguese: boxes as designed", Align::Right, Align::Right, false},
    };
    const QString font = qvtest::fixtureFont();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Layout l;
        const double w = l.page.printableWidth();
        const auto caption = [&](const char* name, double x, double width, const char* text,
                                 Align align) {
            Element e = label(name, x, 0, width, 4, text);
            e.font.family = font;
            e.align = align;
            return e;
        };
        const std::vector<Element> elements{caption("LBCodigo", 0, 20, "Código", Align::Left),
                                            caption("LBInicial", 40, 20, "Inicial", c.inicial),
                                            caption("LBAtual", 61, 20, "Atual", c.atual),
                                            caption("LBFim", w - 20, 20, "Fim", Align::Right)};
        l.report.bands.push_back(band(BandKind::Detail, 5, elements));
        PipelineSet pipes;
        RenderOptions o;
        if (c.traduz) o.translate = [&](const QString& t) { return russo.value(t, t); };
        const Document doc = render(l, pipes, o);
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<const Primitive*> texts;
        for (const Primitive& p : doc.pages[0].items)
            if (p.kind == Primitive::Kind::Text) texts.push_back(&p);
        ASSERT_EQ(texts.size(), elements.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const Primitive& p = *texts[i];
            SCOPED_TRACE(p.element.toStdString());
            EXPECT_LE(textWidthMm(p.text, p.font), p.rect.width() + 0.02) << "inside its box";
            EXPECT_TRUE(printable(l.page).adjusted(-0.01, -0.01, 0.01, 0.01).contains(p.rect));
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(inkOf(p).intersects(inkOf(*texts[j])))
                    << "\"" << p.text.toStdString() << "\" over \"" << texts[j]->text.toStdString()
                    << "\"";
        }
        const auto of = [&](const char* name) {
            for (const Primitive* p : texts)
                if (p->element == u(name)) return p;
            return texts.front();
        };
        if (c.traduz) {
            // The two amounts' captions are whole; the last one is cut at the edge of the flow.
            EXPECT_EQ(of("LBInicial")->text, russo[u("Inicial")]);
            EXPECT_EQ(of("LBAtual")->text, russo[u("Atual")]);
            EXPECT_LE(of("LBFim")->rect.right(), l.page.marginLeft + w + 0.01);
        } else {
            for (const Element& e : elements) {
                const Primitive* p = of(e.name.toUtf8().constData());
                EXPECT_NEAR(p->rect.left(), l.page.marginLeft + e.x, 0.01) << "not moved";
                EXPECT_NEAR(p->rect.width(), e.width, 0.01);
            }
        }
    }
}

// A box the layout puts past the paper's edge or the margins is cut back to the printable area,
// though it neither grew nor moved, and its text ends with an ellipsis.
TEST(Placement, ABoxDesignedPastTheMarginIsCutToThePrintableArea) {
    Layout l;
    l.page.columns = 3;
    l.page.columnWidth = 66.7;
    l.page.columnPositions = {4.826, 76, 147};  // the third column ends at 213.7 mm
    l.page.marginLeft = 4.826;
    l.page.marginRight = 0;
    const QString longo = u("Rua Professor Doutor Antônio Carlos de Albuquerque Nascimento, 1234");
    auto enderecos =
        table("Enderecos", {{u("Endereco"), DataType::String, 80}}, {{longo}, {longo}, {longo}});
    PipelineSet pipes;
    pipes.add(u("DBEnderecos"), enderecos.get());
    l.report.pipeline = u("DBEnderecos");
    Element e = data("DBEndereco", "DBEnderecos", "Endereco", 2, 0, 64, 4);
    e.font.family = qvtest::fixtureFont();
    l.report.bands.push_back(band(BandKind::Detail, 25.4, {e}));
    const Document doc = render(l, pipes);
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList t = doc.pages[0].textsOf(u("DBEndereco"));
    ASSERT_EQ(t.size(), 3);
    for (const Primitive& p : doc.pages[0].items) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_LE(p.rect.right(), 210 + 1e-6) << "on the paper";
        EXPECT_LE(textWidthMm(p.text, p.font), p.rect.width() + 0.02);
        if (p.rect.left() > 140) {
            EXPECT_TRUE(p.text.endsWith(QChar(0x2026)));
            EXPECT_EQ(p.fullText, longo);
        }
    }
}
