#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/report/Model.h"

// The documents of the report form and the layouts built into the program.
namespace qv::reports {

struct ReportInfo {
    const char* report;        // the document's name (DocName)
    const char* designer;      // its designer
    const char* caption;       // the designer's caption
    const char* title;         // the name the document is shown, printed and archived under
    const char* templateFile;  // the file name the layout carries until a file is written or loaded
    bool layoutsMenu;          // the designer has the menu "Layouts"
    bool docEvents;            // the designer's open, save and close go through the program
    bool hotelHeader;          // prints the hotel record's header
    // Texts the program fills when printing (also by the reports of later commands).
    std::vector<const char*> filled;
};

// The 26 documents, in the order of the catalogue.
const std::vector<ReportInfo>& catalogue();
const ReportInfo* reportInfo(const QString& report);
const ReportInfo* designerInfo(const QString& designer);

// The layout of a document as built into the program.
qv::report::Layout compiledLayout(const QString& report);

// The picture of the registration card, drawn for this program (PNG).
QByteArray cardPicture();

namespace layouts {
// One function per document (StayLayouts.cpp, ListLayouts.cpp).
qv::report::Layout notCobr(bool pendencias);
qv::report::Layout cupom();
qv::report::Layout listLig();
qv::report::Layout listBar();
qv::report::Layout acreDesc();
qv::report::Layout pagPend();
qv::report::Layout pagAdiant();
qv::report::Layout fichHosp();
qv::report::Layout histHosp();
qv::report::Layout listRes();
qv::report::Layout pers();
qv::report::Layout ctrlDiario(bool landscape);
qv::report::Layout listCateg();
qv::report::Layout listProd();
qv::report::Layout listApart();
qv::report::Layout movApartOcup();
qv::report::Layout movDia();
qv::report::Layout listHosp();
qv::report::Layout mvToProd();
qv::report::Layout etiqCli();
qv::report::Layout fichRes();
qv::report::Layout listApartDispo();
qv::report::Layout pagtoRecibo();
qv::report::Layout pagtoCarne();
}  // namespace layouts

}  // namespace qv::reports
