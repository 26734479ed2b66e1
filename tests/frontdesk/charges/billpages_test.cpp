// The bill of a stay whose lines were entered through the desk's charge commands, printed to PDF
// as the desk prints it: however many consumption lines push its blocks across pages, no page
// ends with a block's heading, and a block continued on a new page repeats its heading there.
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>

#include "../../reports/ReportsFixture.h"
#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
#include "platform/report/Renderer.h"
#include "reports/CompReports.h"
#include "reports/Reports.h"
#include "reports/layouts/Layouts.h"
#include "ui/CompUi.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

class BillPages : public DeskCommands {
protected:
    std::unique_ptr<TListReport> reports;
    std::unique_ptr<reptest::RecordingOpener> opener;

    void SetUp() override {
        DeskCommands::SetUp();
        reports = std::make_unique<TListReport>();
        opener = std::make_unique<reptest::RecordingOpener>();
        fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 1000, 4.5);
        savedStay("000001", "000001", "000001");
        board("000001");
        comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
    }
    void TearDown() override {
        opener.reset();
        reports.reset();
        DeskCommands::TearDown();
    }
    static void line(Dataset& ds, Values values) {
        ds.append();
        for (const auto& [field, v] : values) ds.field(u8(field)).setValue(v);
    }
    // The lines window `name` of a charge command: `work` adds its lines, then it closes.
    void command(const char* name, void (CompFrontDesk::*run)(), std::function<void()> work) {
        dialogs().onExec(u8(name), [work](QDialog&) {
            work();
            return int(QDialog::Accepted);
        });
        (front().*run)();
    }
    void consumption(int quantity, const char* product = "000001") {
        command("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
            line(dm.TBBar, {{"BAR_CODPRODUTO", u8(product)}, {"BAR_QUANTIDADE", quantity}});
            ASSERT_TRUE(save(dm.TBBar));
        });
    }
    // "Relatórios da Hospedagem" on the board's room, "Nota de Cobrança" (or the coupon), to the
    // PDF file.
    QString printBill(int note = 0) {
        QFile::remove(qv::part<CompReports>().ArquivoPDF());
        dialogs().answerChoice(u8("PrintRecepOPC"), 0);
        dialogs().answerChoice(u8("PrintOPCNota"), note);
        qv::part<CompReports>().RelatGeralRecepOPC();
        return rt::poppler(u8("pdftotext"),
                           {u8("-layout"), qv::part<CompReports>().ArquivoPDF(), u8("-")});
    }
};

// The elements of each charge block of the bill: its heading's and its lines'.
struct Bloco {
    QString titulo;
    std::set<QString> cabecalho, linhas;
};

std::vector<Bloco> blocos() {
    std::map<QString, Bloco> porSub;
    qv::report::Layout l = qv::reports::compiledLayout(u8("RBNotCobr"));
    for (const auto& f : l.allElements()) {
        const QStringList parts = f.bandPath.split(QLatin1Char('/'));
        if (parts.size() != 2) continue;
        Bloco& b = porSub[parts[0]];
        if (parts[1] == u8("pageHeader")) {
            b.cabecalho.insert(f.element->name);
            if (f.element->kind == qv::report::ElementKind::Label) b.titulo = f.element->text;
        } else if (parts[1] == u8("detail")) {
            b.linhas.insert(f.element->name);
        }
    }
    std::vector<Bloco> out;
    for (auto& [sub, b] : porSub) out.push_back(b);
    return out;
}

}  // namespace

TEST_F(BillPages, NoPageEndsWithAHeadingAndAContinuedBlockRepeatsIt) {
    command("BuscLig", &CompFrontDesk::LigacoesExecute, [&] {
        for (int i = 0; i < 3; ++i) {
            line(dm.TBLig, {{"LIG_MINFALADO", 2 + i}, {"LIG_MINVALOR", 0.5}});
            ASSERT_TRUE(save(dm.TBLig));
        }
    });
    command("BuscAcreDesc", &CompFrontDesk::DescAcresExecute, [&] {
        line(dm.TBAcreDesc, {{"VALOR", 30}, {"TIPO", true}, {"DESCRICAO", u8("Late check-out")}});
        ASSERT_TRUE(save(dm.TBAcreDesc));
    });
    command("BuscPagPend", &CompFrontDesk::PendenciasExecute, [&] {
        line(dm.TBPagPend, {{"VALOR", 12}, {"DESCRICAO", u8("Lavanderia")}});
        ASSERT_TRUE(save(dm.TBPagPend));
    });
    dialogs().onExec(u8("BuscFormPagto"), [](QDialog&) { return int(QDialog::Accepted); });
    command("BuscPagPend", &CompFrontDesk::AdiantamentoExecute, [&] {
        line(dm.TBPagPend, {{"VALOR", 40}, {"DESCRICAO", u8("Sinal")}});
        dialogs().answerMessage(mrOk);  // "Por favor, selecione uma forma de pagamento."
        ASSERT_TRUE(save(dm.TBPagPend));
    });
    ASSERT_EQ(rows(u8("SELECT (SELECT COUNT(*) FROM LIGACAO) * 100 + (SELECT COUNT(*) FROM"
                      " ACREDESC) * 10 + (SELECT COUNT(*) FROM PAGPEND)")),
              312);

    const std::vector<Bloco> bill = blocos();
    ASSERT_EQ(bill.size(), 5u);
    std::set<QString> titulos;
    for (const Bloco& b : bill) titulos.insert(b.titulo);
    consumption(1);
    int maisPaginas = 0;
    for (int n = 2; n <= 45; ++n) {
        SCOPED_TRACE(n);
        consumption(n);
        const QString texto = printBill();
        ASSERT_EQ(opener->opened.size(), size_t(n - 1));
        const qv::report::Document doc = reports->Gera(u8("RBNotCobr"));
        maisPaginas = std::max(maisPaginas, int(doc.pages.size()));

        // By the boxes the renderer placed: the lowest text of a page is no heading, and a page
        // holding lines of a block has that block's heading above them.
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            const qv::report::Page& page = doc.pages[p];
            const qv::report::Primitive* ultimo = nullptr;
            for (const qv::report::Primitive& it : page.items)
                if (it.kind == qv::report::Primitive::Kind::Text && !it.text.isEmpty() &&
                    (!ultimo || it.rect.bottom() > ultimo->rect.bottom()))
                    ultimo = &it;
            ASSERT_NE(ultimo, nullptr);
            for (const Bloco& b : bill) {
                EXPECT_FALSE(b.cabecalho.count(ultimo->element))
                    << "page " << p + 1 << " ends with " << b.titulo.toStdString();
                double primeiraLinha = 1e9, cabecalho = 1e9;
                for (const qv::report::Primitive& it : page.items) {
                    if (b.linhas.count(it.element))
                        primeiraLinha = std::min(primeiraLinha, it.rect.top());
                    if (b.cabecalho.count(it.element) && it.text == b.titulo)
                        cabecalho = std::min(cabecalho, it.rect.top());
                }
                if (primeiraLinha < 1e9) {
                    EXPECT_LT(cabecalho, primeiraLinha)
                        << "page " << p + 1 << " continues " << b.titulo.toStdString()
                        << " without its heading";
                }
            }
        }
        // And on the PDF: no page's last line is a heading.
        const QStringList paginas = texto.split(QChar(0x0c), Qt::SkipEmptyParts);
        EXPECT_EQ(paginas.size(), qsizetype(doc.pages.size()));
        for (const QString& pagina : paginas) {
            QStringList linhas;
            for (const QString& l : pagina.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty()) linhas << l.trimmed();
            if (!linhas.isEmpty()) {
                EXPECT_FALSE(titulos.count(linhas.last())) << linhas.last().toStdString();
            }
        }
    }
    EXPECT_GE(maisPaginas, 3) << "45 lines run over several pages";
}

// The coupon of a guest and a product with names of 40 capitals: on 80 mm paper every name prints
// whole (wrapped, never cut) and every box and every character stays inside the printable width,
// by the boxes the renderer placed and by the words pdftotext finds.
TEST_F(BillPages, TheCouponKeepsLongNamesWholeInsideItsEightyMillimetres) {
    const QString hospede = u8("MARIA APARECIDA DOS SANTOS FERREIRA LIMA");
    const QString produto = u8("AGUA MINERAL COM GAS GARRAFA DE VIDRO 1L");
    ASSERT_EQ(hospede.size(), 40);
    ASSERT_EQ(produto.size(), 40);
    conn().exec(u8("UPDATE HOSPEDE SET HOS_HOSPEDE = ? WHERE HOS_CODHOSPEDE = '000001'"),
                {hospede});
    fintest::writeProduct(conn(), "000002", "0000000000002", produto.toUtf8().constData(), 100,
                          3.5);
    consumption(2, "000002");
    board("000001");
    const QString texto = printBill(1);
    ASSERT_EQ(opener->opened.size(), 1u) << messages().join(u8("; ")).toStdString();

    const qv::report::Document doc = reports->Gera(u8("RBCupom"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const qv::report::PageSetup& ps = doc.page;
    EXPECT_EQ(ps.pageWidth(), 80);
    const double left = ps.marginLeft, right = ps.pageWidth() - ps.marginRight;
    QStringList linhas;
    for (const qv::report::Primitive& p : doc.pages[0].items) {
        const double x0 = std::min(p.rect.left(), p.rect.right());
        const double x1 = std::max(p.rect.left(), p.rect.right());
        EXPECT_GE(x0, left - 1e-6) << p.element.toStdString() << " " << p.text.toStdString();
        EXPECT_LE(x1, right + 1e-6) << p.element.toStdString() << " " << p.text.toStdString();
        if (p.kind != qv::report::Primitive::Kind::Text || p.text.isEmpty()) continue;
        EXPECT_LE(qv::report::textWidthMm(p.text, p.font), p.rect.width() + 0.02)
            << p.text.toStdString();
        EXPECT_TRUE(p.fullText.isEmpty()) << "cut: " << p.fullText.toStdString();
        linhas << p.text;
    }
    const QString todas = linhas.join(u8(" "));
    EXPECT_TRUE(todas.contains(hospede)) << todas.toStdString();
    EXPECT_TRUE(todas.contains(produto)) << todas.toStdString();

    // The PDF: 80 mm wide, every word of it inside the printable width, both names whole.
    const QString pdf = qv::part<CompReports>().ArquivoPDF();
    const QString bbox = rt::poppler(u8("pdftotext"), {u8("-bbox"), pdf, u8("-")});
    const QRegularExpressionMatch pagina =
        QRegularExpression(u8("<page width=\"([\\d.]+)\"")).match(bbox);
    ASSERT_TRUE(pagina.hasMatch()) << bbox.toStdString();
    EXPECT_NEAR(pagina.captured(1).toDouble(), 80 / 25.4 * 72, 0.05);
    static const QRegularExpression palavra(
        u8("<word xMin=\"([\\d.]+)\"[^>]*xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QStringList palavras;
    for (auto it = palavra.globalMatch(bbox); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        palavras << m.captured(3);
        EXPECT_GE(m.captured(1).toDouble(), left / 25.4 * 72 - 0.5) << m.captured(3).toStdString();
        EXPECT_LE(m.captured(2).toDouble(), right / 25.4 * 72 + 0.5) << m.captured(3).toStdString();
    }
    const QString lidas = palavras.join(u8(" "));
    EXPECT_TRUE(lidas.contains(hospede)) << lidas.toStdString();
    EXPECT_TRUE(lidas.contains(produto)) << lidas.toStdString();
    EXPECT_TRUE(texto.contains(u8("CUPOM NÃO FISCAL"))) << texto.toStdString();
}
