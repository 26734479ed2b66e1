// Windows measured in the languages offered. The stay's consumption list: every column shown
// holds its title and its widest cell, when the list opens and after a line added through its
// "Cadastro", and the window stays inside the screen, as wide as its columns need or as the
// screen allows. The main window and the recurring-charge dialog: no text cut, inside the screen.
#include <QHeaderView>
#include <QScreen>
#include <QStyle>

#include "finance/billing/BillingLedger.h"
#include "platform/models/DbGrid.h"
#include "shell/WindowWalk.h"

namespace {

using walktest::u8;

struct Lingua {
    const char* nome;
    const char* config;  // the saved language
    int lang;
};

// A case is named by its language, the same in every build (never by its bytes).
void PrintTo(const Lingua& l, std::ostream* os) {
    *os << l.nome;
}

const Lingua kLinguas[] = {{"English", "", qv::ui::kLangEn},
                           {"Portuguese", "28", qv::ui::kLangPt},
                           {"German", "5", 5},
                           {"Arabic", "36", 36}};

class ListaConsumo : public walktest::WindowWalk, public ::testing::WithParamInterface<Lingua> {
protected:
    void le(QWidget*) override {}
    void leMenu(QWidget*, const QString&) override {}
    void leMostrados(std::size_t) override {}

    // Each column shown narrower than its title or one of its cells as the font draws them
    // (with the margins the style puts around a title and a cell's text); one line each.
    static QStringList cortes(const qv::models::DbGrid& g) {
        QStringList out;
        const QHeaderView* h = g.horizontalHeader();
        const QStyle* s = g.style();
        const int titulo = 2 * s->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int celula = 2 * (s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1);
        const QAbstractItemModel* m = g.model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (g.isColumnHidden(c)) continue;
            const QString t = m->headerData(c, Qt::Horizontal).toString();
            const int largura = h->sectionSize(c);
            if (largura < h->fontMetrics().horizontalAdvance(t) + titulo)
                out << QStringLiteral("title \"%1\" in %2").arg(t).arg(largura);
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex i = m->index(r, c);
                const QVariant fonte = i.data(Qt::FontRole);
                const QFontMetrics fm(fonte.isValid() ? fonte.value<QFont>() : g.font());
                const QString texto = i.data().toString();
                if (largura < fm.horizontalAdvance(texto) + celula)
                    out << QStringLiteral("\"%1\" under \"%2\" in %3").arg(texto, t).arg(largura);
            }
        }
        return out;
    }

    // The list as shown: nothing cut, its frame inside the screen's area, and all its columns in
    // view unless it already takes the area's whole width.
    static void confere(QDialog& d, const char* quando) {
        SCOPED_TRACE(quando);
        auto* g = d.findChild<qv::models::DbGrid*>(u8("wwDBGrid1"));
        ASSERT_TRUE(g);
        EXPECT_EQ(cortes(*g).join(QLatin1Char('\n')).toStdString(), "");
        const QRect area = d.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(d.geometry().marginsAdded(qv::widgets::kFrameAllowance)))
            << walktest::onde(d.geometry()).toStdString() << " in "
            << walktest::onde(area).toStdString();
        int colunas = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c)) colunas += g->columnWidth(c);
        const int larguraUtil = area.width() - qv::widgets::kFrameAllowance.left() -
                                qv::widgets::kFrameAllowance.right();
        EXPECT_TRUE(colunas <= g->viewport()->width() || d.width() >= larguraUtil)
            << "columns " << colunas << " in a view of " << g->viewport()->width() << ", window "
            << d.width() << " of " << larguraUtil;
    }
};

}  // namespace

// A long product's name and amounts of five and six digits: the list as it opens, then after
// "Cadastro" saved a line of a longer name and larger amounts.
TEST_P(ListaConsumo, EveryColumnHoldsItsTitleAndItsWidestCell) {
    const Lingua& l = GetParam();
    inicia(QString::fromLatin1(l.config));
    ASSERT_EQ(Componentes().LangPadrao, l.lang);
    qv::db::Connection& conn = DM().IBD.connection();
    const QString longo = u8("Água Mineral com Gás Garrafa 500 ml");
    const QString maisLongo = u8("Água Mineral com Gás Garrafa de Vidro 1,5 litro");
    conn.exec(u8("UPDATE PRODUTO SET PRO_PRODUTO = ? WHERE PRO_CODPRODUTO = '000001'"), {longo});
    conn.exec(u8("UPDATE ACADPROD SET NOME = ? WHERE CODPRODUTO = '000001'"), {longo});
    conn.exec(u8("UPDATE BAR SET BAR_VALORUNITARIO = 12345.67, BAR_VALORTOTAL = 24691.34"));
    dmtest::insertRow(conn, u8("PRODUTO"),
                      {{u8("PRO_CODPRODUTO"), u8("000002")},
                       {u8("PRO_PRODUTO"), maisLongo},
                       {u8("PRO_PRECOCUSTO"), 0.0},
                       {u8("PRO_PRECOVENDA"), 33333.33},
                       {u8("PRO_ESTOQATUAL"), 100}});
    dmtest::insertRow(conn, u8("ACADPROD"),
                      {{u8("CODIGO"), u8("0000000000002")},
                       {u8("CODPRODUTO"), u8("000002")},
                       {u8("NOME"), maisLongo},
                       {u8("PRECO_VEND"), 33333.33},
                       {u8("SALDO_ATU"), 100}});

    auto& d = qvtest::dialogs();
    int listas = 0;
    d.onExec(u8("EditRegBar"), [&](QDialog& janela) {
        qv::db::Dataset& bar = DM().TBBar;
        bar.field(u8("BAR_CODPRODUTO")).setValue(u8("000002"));
        bar.field(u8("BAR_QUANTIDADE")).setValue(3);
        bar.field(u8("BAR_VALORUNITARIO")).setValue(33333.33);
        janela.findChild<QPushButton*>(u8("OKBtn"))->click();
        return janela.result();
    });
    d.onExec(u8("BuscBar"), [&](QDialog& lista) {
        ++listas;
        qv::widgets::placeWindow(&lista);
        lista.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        confere(lista, "opened");
        lista.findChild<QPushButton*>(u8("UserButton1"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(lista.findChild<qv::models::DbGrid*>(u8("wwDBGrid1"))->model()->rowCount(), 2);
        confere(lista, "after a line added");
        lista.hide();
        return int(QDialog::Rejected);
    });
    static_cast<QAbstractButton*>(controle("BitBtn8"))->click();
    EXPECT_EQ(listas, 1);
    EXPECT_EQ(conn.scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODPRODUTO = '000002' AND "
                             "BAR_VALORTOTAL = 99999.99"))
                  .toInt(),
              1);
}

// The main window as shown and the recurring-charge dialog with a six-digit amount, each as the
// dialog host places and shows it: nothing cut, the frame inside the screen's area.
TEST_P(ListaConsumo, TheMainWindowAndTheRecurringChargeDialogShowEveryTextWhole) {
    const Lingua& l = GetParam();
    inicia(QString::fromLatin1(l.config));
    ASSERT_EQ(Componentes().LangPadrao, l.lang);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(walktest::cortesDe(*w).join(QLatin1Char('\n')).toStdString(), "");
    int dialogos = 0;
    qvtest::dialogs().onExec(u8("TWinReCobr"), [&](QDialog& d) {
        ++dialogos;
        mostraComoOHost(d);
        return int(QDialog::Rejected);
    });
    const QDate hoje(2026, 12, 15);
    EXPECT_FALSE(qv::billing::WinReCobrDialog({hoje, 12345678, hoje.addDays(2), 3, 12}, hoje));
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(medidas().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Linguas, ListaConsumo, ::testing::ValuesIn(kLinguas),
                         [](const auto& info) { return std::string(info.param.nome); });
