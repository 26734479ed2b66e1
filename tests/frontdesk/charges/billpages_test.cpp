// The bill of a stay whose lines were entered through the desk's charge commands, printed to PDF
// as the desk prints it: however many consumption lines push its blocks across pages, no page
// ends with a block's heading, and a block continued on a new page repeats its heading there.
#include <QFile>
#include <map>
#include <set>

#include "../../reports/ReportsFixture.h"
#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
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
    void consumption(int quantity) {
        command("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
            line(dm.TBBar, {{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", quantity}});
            ASSERT_TRUE(save(dm.TBBar));
        });
    }
    // "Relatórios da Hospedagem" on the board's room, "Nota de Cobrança", to the PDF file.
    QString printBill() {
        QFile::remove(qv::part<CompReports>().ArquivoPDF());
        dialogs().answerChoice(u8("PrintRecepOPC"), 0);
        dialogs().answerChoice(u8("PrintOPCNota"), 0);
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
                if (primeiraLinha < 1e9)
                    EXPECT_LT(cabecalho, primeiraLinha)
                        << "page " << p + 1 << " continues " << b.titulo.toStdString()
                        << " without its heading";
            }
        }
        // And on the PDF: no page's last line is a heading.
        const QStringList paginas = texto.split(QChar(0x0c), Qt::SkipEmptyParts);
        EXPECT_EQ(paginas.size(), qsizetype(doc.pages.size()));
        for (const QString& pagina : paginas) {
            QStringList linhas;
            for (const QString& l : pagina.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty()) linhas << l.trimmed();
            if (!linhas.isEmpty())
                EXPECT_FALSE(titulos.count(linhas.last())) << linhas.last().toStdString();
        }
    }
    EXPECT_GE(maisPaginas, 3) << "45 lines run over several pages";
}
