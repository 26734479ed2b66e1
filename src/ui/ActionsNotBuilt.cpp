#include "ui/ActionsNotBuilt.h"

#include <QSet>

namespace qv::ui {
namespace {

struct Asked {
    QStringList names;
    QSet<QString> seen;
};

Asked& asked() {
    static Asked a;
    return a;
}

}  // namespace

const QStringList& actionsNotBuilt() {
    static const QStringList names = {
        // grids, filters and exports of the lookup, search and register windows
        QStringLiteral("BotaoGrid"),
        QStringLiteral("ExportaGrade"),
        QStringLiteral("ExportTable"),
        QStringLiteral("FiltrarTable"),
        QStringLiteral("FilterRegRelatEdit"),
        // reports of the registers, the guests, the stock, the charges and the reservations
        QStringLiteral("MenuRelatApartOPC"),
        QStringLiteral("MenuRelatBarOPC"),
        QStringLiteral("MenuRelatCategOPC"),
        QStringLiteral("MenuRelatEtiqCli"),
        QStringLiteral("MenuRelatHistHospOPC"),
        QStringLiteral("MenuRelatLigOPC"),
        QStringLiteral("MenuRelatMovProdOPC"),
        QStringLiteral("MenuRelatProdOPC"),
        QStringLiteral("MenuRelatResOPC"),
        // billing and mail
        QStringLiteral("AbreCobrancasEntrada"),
        QStringLiteral("BuscCobrUserButton2Click"),
        QStringLiteral("EditRegEntrCobr"),
        QStringLiteral("EditRegEntrCobrCBXDLL"),
        QStringLiteral("EmailHospedesSelecionados"),
        QStringLiteral("EmitCobr"),
        QStringLiteral("PopupMenuCobr"),
        // the second buttons of the guests' search window and the products' lookup, the skins'
        // download
        QStringLiteral("BuscHospUserButton2Click"),
        QStringLiteral("BuscMercUserButton2Click"),
        QStringLiteral("BaixarSkins"),
    };
    return names;
}

QStringList actionsAskedFor() {
    return asked().names;
}

void noteActionAsked(const QString& name) {
    Asked& a = asked();
    if (!a.seen.contains(name)) {
        a.seen.insert(name);
        a.names << name;
    }
}

}  // namespace qv::ui
