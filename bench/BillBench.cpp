// bill_bench: a bill of three pages printed as PDF by the report form (the document generated
// from the data module's queries, then written), against the floor of drawing the same texts at
// the same places with QPainter straight onto a QPdfWriter, in the same run. The bill should take
// at most five times the floor. Built on demand:
//   cmake --build build --target bill_bench && build/bench/bill_bench
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DataFiles.h"
#include "PdfFloor.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Output.h"
#include "platform/report/Renderer.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

using namespace qv::report;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// A hotel, a guest in a room and a stay with enough consumption for three pages.
void fillStay(qv::db::Connection& c) {
    qv::db::Transaction t(c);
    c.exec(u8("INSERT INTO EMPRESA (EMP_EMPRESA, EMP_ENDERECO, EMP_CIDADE, EMP_ESTADO, EMP_CGC) "
              "VALUES (?, ?, ?, ?, ?)"),
           {u8("Hotel das Palmeiras"), u8("Rua das Flores, 10"), u8("Campinas"), u8("SP"),
            u8("12.345.678/0001-90")});
    c.exec(u8("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) VALUES (?, ?, 0)"),
           {u8("000001"), u8("Maria Souza")});
    c.exec(u8("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_CODCATEGORIA, APA_APARTAMENTO, "
              "APA_SITUACAO, APA_CODENTRADA) VALUES (?, ?, ?, ?, ?)"),
           {u8("000001"), u8("000001"), u8("101"), u8("OCUPADO"), u8("000001")});
    c.exec(u8("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES (?, ?)"),
           {u8("000001"), u8("Luxo")});
    c.exec(
        u8("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, ENT_CODHOSPEDE, "
           "ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_VALORDIARIA, ENT_VLRNORMAL, ENT_QTDEXTRA, "
           "ENT_VLREXTRA, ENT_SUBTOTAL, ENT_DESCACRESC, ENT_TOTALBAR, ENT_TOTALLIGACAO, "
           "ENT_TOTALDIARIA, ENT_TOTALGERAL, ENT_DESCACRESCGERAL, ENT_TOTALPAGO, "
           "ENT_QTDPAGANTES, ENT_FORMAPAGAMENTO, ENT_PENDENCIAS, ENT_CODFPAGTO, "
           "ENT_TIPOCALCULO, ENT_QTDDIARIA) VALUES (?, ?, ?, ?, ?, 120, 120, 0, 0, 360, 0, 240, "
           "0, 360, 600, 0, 0, 1, 0, 600, ?, 0, 3)"),
        {u8("000001"), u8("000001"), u8("000001"), u8("2026-03-08"), u8("12:00:00"), u8("000001")});
    c.exec(u8("INSERT INTO PRODUTO (PRO_CODPRODUTO, PRO_PRODUTO, PRO_PRECOCUSTO, PRO_PRECOVENDA) "
              "VALUES (?, ?, 1, 6)"),
           {u8("000001"), u8("Água Mineral")});
    for (int line = 1; line <= 40; ++line)
        c.exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, BAR_DATA, "
                  "BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL) VALUES (?, ?, ?, ?, 1, 6, "
                  "6)"),
               {line, u8("000001"), u8("000001"), u8("2026-03-09")});
    t.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::dlg::setHost(std::make_unique<qv::dlg::ScriptedDialogHost>());
    bench::DataFolder folder;
    TComponentes comp;
    TDM dm;
    dm.DataModuleCreate();
    if (!dm.IBD.connected()) {
        std::fprintf(stderr, "the data module did not open %s\n", qPrintable(folder.file()));
        return 1;
    }
    fillStay(dm.IBD.connection());
    TListReport lr;
    dm.FechaAbre(dm.QryTBRecep);
    if (!comp.ProcessaNotSQLExecute()) return 1;

    const QString enginePath = folder.path() + u8("/bill.pdf"),
                  floorPath = folder.path() + u8("/floor.pdf");
    const Document reference = lr.Gera(u8("RBNotCobr"));
    std::printf("pages: %zu\n", reference.pages.size());
    const auto [me, mf] = bench::timeAgainstFloor(
        [&] { writePdf(lr.Gera(u8("RBNotCobr")), enginePath); }, reference, floorPath);
    std::printf("bill (generate + PDF): median %.1f ms\n", me);
    std::printf("floor (QPainter on QPdfWriter): median %.1f ms\n", mf);
    std::printf("ratio: %.2f (at most 5)\n", me / mf);
    dm.DataModuleDestroy();
    return 0;
}
