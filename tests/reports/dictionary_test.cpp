// The report data dictionary and the queries built over it; the free designer and what a query
// kept in a layout may do.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ReportsFixture.h"
#include "platform/report/DataPanel.h"
#include "platform/report/Designer.h"
#include "reports/QueryBuilder.h"
#include "ui/Traduz.h"
#include "windows/records/LookupDialog.h"

using namespace reptest;

namespace {

class Dictionary : public ReportsTest {
protected:
    QStringList column(const QString& sql) {
        QStringList out;
        qv::db::Statement st(conn(), sql);
        while (st.step()) out << st.value(0).toString();
        return out;
    }
};

}  // namespace

TEST_F(Dictionary, ARebuildWritesTheTenTablesTheirFieldsAndTheSevenJoins) {
    conn().exec(u8("INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS) VALUES ('OLD', 'OLD')"));
    qv::part<DMReports>().RBIncPermissExecute();
    EXPECT_EQ(column(u8("SELECT TABLE_NAME FROM RB_TABLE ORDER BY rowid")),
              (QStringList{u8("PACOTES"), u8("EMPRESA"), u8("HOSPEDE"), u8("APARTAMENTO"),
                           u8("RESERVAS"), u8("CATEGORIA"), u8("PRODUTO"), u8("ENTRAHOSPEDE"),
                           u8("LIGACAO"), u8("BAR")}));
    EXPECT_EQ(column(u8("SELECT TABLE_ALIAS FROM RB_TABLE ORDER BY rowid")).first(), u8("PACOTES"));
    EXPECT_EQ(column(u8("SELECT DISTINCT SELECTABLE || SEARCHABLE || SORTABLE || AUTOSEARCH || "
                        "COALESCE(DATATYPE, '') || COALESCE(MANDATORY, '') FROM RB_FIELD")),
              QStringList{u8("TTTF")});
    // Every column of each table, in the table's order.
    EXPECT_EQ(column(u8("SELECT FIELD_NAME FROM RB_FIELD WHERE TABLE_NAME = 'BAR' ORDER BY rowid")),
              (QStringList{u8("BAR_CONTROLE"), u8("BAR_CODENTRADA"), u8("BAR_CODPRODUTO"),
                           u8("BAR_DATA"), u8("BAR_COMANDA"), u8("BAR_QUANTIDADE"),
                           u8("BAR_VALORUNITARIO"), u8("BAR_VALORTOTAL")}));
    EXPECT_EQ(column(u8("SELECT TABLE_NAME1 || '.' || FIELD_NAMES1 || ' ' || OPERATORS || ' ' || "
                        "TABLE_NAME2 || '.' || FIELD_NAMES2 || ' ' || JOIN_TYPE FROM RB_JOIN ORDER "
                        "BY rowid")),
              (QStringList{
                  u8("APARTAMENTO.APA_CODCATEGORIA = CATEGORIA.CAT_CODCATEGORIA dajtInner"),
                  u8("RESERVAS.RES_CODAPARTAMENTO = APARTAMENTO.APA_CODAPARTAMENTO dajtInner"),
                  u8("RESERVAS.RES_CODHOSPEDE = HOSPEDE.HOS_CODHOSPEDE dajtInner"),
                  u8("ENTRAHOSPEDE.ENT_CODAPARTAMENTO = APARTAMENTO.APA_CODAPARTAMENTO dajtInner"),
                  u8("ENTRAHOSPEDE.ENT_CODHOSPEDE = HOSPEDE.HOS_CODHOSPEDE dajtInner"),
                  u8("LIGACAO.LIG_CODENTRADA = ENTRAHOSPEDE.ENT_CODENTRADA dajtInner"),
                  u8("BAR.BAR_CODENTRADA = ENTRAHOSPEDE.ENT_CODENTRADA dajtInner")}));
    // Built again: the same rows, not twice.
    qv::part<DMReports>().RBIncPermissExecute();
    EXPECT_EQ(conn().scalar(u8("SELECT COUNT(*) FROM RB_TABLE")).toInt(), 10);
    EXPECT_EQ(conn().scalar(u8("SELECT COUNT(*) FROM RB_JOIN")).toInt(), 7);
}

// A query of the chosen tables joined by the dictionary, with conditions and order; names that
// are not names and operators of its own make no query.
TEST(QueryBuilderText, TheSelectJoinsTheChosenTablesAndQuotesValues) {
    const std::vector<qv::reports::Juncao> joins = {
        {u8("ENTRAHOSPEDE"),
         u8("HOSPEDE"),
         {u8("ENT_CODHOSPEDE")},
         {u8("HOS_CODHOSPEDE")},
         {u8("=")}},
        {u8("BAR"), u8("ENTRAHOSPEDE"), {u8("BAR_CODENTRADA")}, {u8("ENT_CODENTRADA")}, {u8("=")}}};
    struct Caso {
        const char* nome;
        qv::reports::Consulta c;
        const char* sql;
    } casos[] = {
        {"one table", {{u8("HOSPEDE")}, {}, {}, {}}, "SELECT * FROM HOSPEDE"},
        {"joined, fields, a text condition, order",
         {{u8("ENTRAHOSPEDE"), u8("HOSPEDE")},
          {u8("HOSPEDE.HOS_HOSPEDE"), u8("ENTRAHOSPEDE.ENT_TOTALGERAL")},
          {{u8("HOSPEDE.HOS_CIDADE"), u8("="), u8("D'Ávila")}},
          {u8("HOSPEDE.HOS_HOSPEDE")}},
         "SELECT HOSPEDE.HOS_HOSPEDE, ENTRAHOSPEDE.ENT_TOTALGERAL FROM ENTRAHOSPEDE, HOSPEDE WHERE "
         "ENTRAHOSPEDE.ENT_CODHOSPEDE = HOSPEDE.HOS_CODHOSPEDE AND HOSPEDE.HOS_CIDADE = 'D''Ávila' "
         "ORDER BY HOSPEDE.HOS_HOSPEDE"},
        {"a number stays a number",
         {{u8("BAR")}, {}, {{u8("BAR.BAR_QUANTIDADE"), u8(">="), u8("2.5")}}, {}},
         "SELECT * FROM BAR WHERE BAR.BAR_QUANTIDADE >= 2.5"},
        {"a join needs both tables",
         {{u8("BAR"), u8("HOSPEDE")}, {}, {}, {}},
         "SELECT * FROM BAR, HOSPEDE"},
        {"a table that is no name", {{u8("HOSPEDE; DROP TABLE X")}, {}, {}, {}}, ""},
        {"an operator of its own",
         {{u8("BAR")}, {}, {{u8("BAR.BAR_DATA"), u8("= 1 OR"), u8("1")}}, {}},
         ""},
        {"a field that is no name", {{u8("BAR")}, {u8("BAR.X)--")}, {}, {}}, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(qv::reports::MontaSelect(k.c, joins), u8(k.sql));
    }
}

// The builder over the dictionary (built when empty) gives a query the designer keeps as a data
// view; queries that write, attach, run a second statement or read the users' tables are refused
// with a message naming the view, and nothing changes.
TEST_F(Dictionary, TheDesignerKeepsBuiltQueriesAndRefusesWhatDoesMoreThanRead) {
    guest("000001", "Maria Souza");
    ASSERT_TRUE(qv::part<DMReports>().DicionarioVazio());
    dialogs().onExec(u8("QueryBuilder"), [](QDialog& d) {
        auto* tabelas = d.findChild<QListWidget*>(u8("ListaTabelas"));
        for (int i = 0; i < tabelas->count(); ++i)
            if (tabelas->item(i)->data(Qt::UserRole).toString() == u8("HOSPEDE"))
                tabelas->item(i)->setCheckState(Qt::Checked);
        auto* campos = d.findChild<QListWidget*>(u8("ListaCampos"));
        for (int i = 0; i < campos->count(); ++i)
            if (campos->item(i)->data(Qt::UserRole).toString() == u8("HOSPEDE.HOS_HOSPEDE"))
                campos->item(i)->setCheckState(Qt::Checked);
        auto* ordem = d.findChild<QComboBox*>(u8("CampoOrdem"));
        ordem->setCurrentIndex(ordem->findData(u8("HOSPEDE.HOS_HOSPEDE")));
        d.findChild<QPushButton*>(u8("BtnOrdem"))->click();
        return int(QDialog::Accepted);
    });
    QStringList views, refusals;
    dialogs().onExec(u8("ReportDesigner"), [&](QDialog& w) {
        auto& d = static_cast<qv::report::Designer&>(w);
        d.tabs()->setCurrentWidget(d.dataPanel());  // "Dados" builds the empty dictionary
        dialogs().answerInput(u8("DesignerViewName"), u8("Hospedes"));
        d.dataPanel()->buildView();
        const char* bad[] = {"DELETE FROM HOSPEDE", "SELECT 1; DELETE FROM HOSPEDE",
                             "ATTACH DATABASE 'x.db' AS x", "SELECT * FROM UCTabUsers"};
        int n = 0;
        for (const char* sql : bad) {
            dialogs().answerMessage(u8("DesignerViewRefused"), mrOk);
            EXPECT_FALSE(d.dataPanel()->addView(u8("Ruim") + QString::number(++n), u8(sql)));
        }
        for (const qv::report::DataView& v : d.layout().dataViews)
            views << v.name + u8(": ") + v.sql;
        return int(QDialog::Rejected);
    });
    dialogs().answerMessage(u8("DesignerSaveChanges"), qv::dlg::No);
    comp.LoadDoc(u8("DesigListHosp"), true);
    EXPECT_FALSE(qv::part<DMReports>().DicionarioVazio());
    EXPECT_EQ(views, QStringList{u8("Hospedes: SELECT HOSPEDE.HOS_HOSPEDE FROM HOSPEDE ORDER BY "
                                    "HOSPEDE.HOS_HOSPEDE")});
    for (const QString& m : dialogs().messagesShown())
        if (m.contains(u8("Ruim"))) refusals << m.section(u8("\""), 1, 1);
    EXPECT_EQ(refusals, (QStringList{u8("Ruim1"), u8("Ruim2"), u8("Ruim3"), u8("Ruim4")}));
    EXPECT_EQ(conn().scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(qvtest::dataDir() + u8("/x.db")));
}

// "Editor de Relatórios": the right, the warning, the data set; the free designer shows the data
// set chosen, from the reports' own copy.
TEST_F(Dictionary, TheFreeDesignerBindsTheDataSetChosen) {
    guest("000001", "Maria Souza");
    hotel();
    struct Caso {
        const char* nome;
        bool direito;
        int aviso;  // answer to the warning; 0: not shown
        std::optional<int> escolha;
        const char* pipeline;  // opened over it; nullptr: no designer
    } casos[] = {
        {"no right", false, 0, std::nullopt, nullptr},
        {"no to the warning", true, mrNo, std::nullopt, nullptr},
        {"the choice cancelled", true, mrYes, std::nullopt, nullptr},
        {"guests", true, mrYes, 1, "DBHosp"},
        {"the hotel", true, mrYes, 0, "DBEmpresa"},
        {"stays", true, mrYes, 8, "DBCtrlDiario"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool direito = c.direito;
        comp.MenuItemEnabledHook = [direito](const QString& item) {
            return direito || item != u8("EditorRelatorios");
        };
        dialogs().clearShown();
        if (!c.direito) dialogs().answerMessage(mrOk);
        if (c.aviso) dialogs().answerMessage(u8("EditRelatAviso"), c.aviso);
        if (c.aviso == mrYes) dialogs().answerChoice(u8("PrintEditRelatOPC"), c.escolha);
        QString pipeline;
        QStringList campos;
        dialogs().onExec(u8("ReportDesigner"), [&](QDialog& w) {
            auto& d = static_cast<qv::report::Designer&>(w);
            pipeline = d.layout().report.pipeline;
            campos = d.dataPanel()->fieldsOf(pipeline);
            return int(QDialog::Rejected);
        });
        comp.EditRelatExecute();
        EXPECT_EQ(dialogs().shownOfKind(u8("window")).size(), c.pipeline ? 1u : 0u);
        if (!c.pipeline) continue;
        EXPECT_EQ(pipeline, u8(c.pipeline));
        EXPECT_FALSE(campos.isEmpty());
        EXPECT_NE(lr->PersDados, &dm.TBHosp);
        EXPECT_NE(lr->PersDados, &dm.CadEmp);
    }
    EXPECT_FALSE(dm.TBHosp.active()) << "the guests window's table is not used";
}

// "Filtrar registros" in the free designer: the data set chosen listed in the record list, from
// the reports' own copy; its filter button waits for the filter dialog.
TEST_F(Dictionary, TheFreeDesignerListsTheRecordsOfADataSet) {
    guest("000001", "Maria Souza");
    guest("000002", "Carlos Pereira");
    dialogs().answerMessage(u8("EditRelatAviso"), mrYes);
    dialogs().answerChoice(u8("PrintEditRelatOPC"), 0);
    dialogs().answerChoice(u8("PrintEditRelatOPC"), 1);  // in "Filtrar registros": guests
    QStringList nomes;
    bool filtrar = true;
    dialogs().onExec(u8("BuscRegRelatEdit"), [&](QDialog& w) {
        auto& lista = static_cast<qv::records::TwwLookupDlg&>(w);
        qv::db::Dataset* ds = lista.dataSet();
        for (ds->first(); !ds->eof(); ds->next()) nomes << ds->field(u8("HOS_HOSPEDE")).asString();
        filtrar = lista.userButton(1)->isEnabled();
        EXPECT_NE(ds, &dm.TBHosp);
        return int(QDialog::Rejected);
    });
    dialogs().onExec(u8("ReportDesigner"), [](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        d.activateWindow();
        QApplication::processEvents();
        EXPECT_TRUE(d.isActiveWindow());
        static_cast<qv::report::Designer&>(d)
            .menuBar()
            ->findChild<QAction*>(u8("FiltrarReg"))
            ->trigger();
        return int(QDialog::Rejected);
    });
    comp.EditRelatExecute();
    EXPECT_EQ(nomes, (QStringList{u8("Maria Souza"), u8("Carlos Pereira")}));
    EXPECT_TRUE(filtrar) << "the filter dialog is installed";
}
