// The parts of the main window the layers below work with, by what they are for: the names of
// the window's widgets stay in the shell.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "shell/Principal.h"

namespace {

// The labels whose text the window capture takes before its walk (the board's selected room, the
// map's dates and the charts' settings), and the widgets whose hints it takes (the charts' export
// buttons, the pictures, the tile box).
const char* const kRetextedLabels[] = {
    "LAptoSel",     "DataInicialLabel", "DataFinalLabel", "MapLivreLabel", "LTemaBH",
    "LPCoresBH",    "LPosicaoBH",       "LDadosBH",       "LDadosPizza",   "LTemaPizza",
    "LPCoresPizza", "LFormaPizza",      "LDistLegPizza"};
const char* const kRetextedHints[] = {
    "SButExportBH", "SButExportPizza", "Imag1",      "Imag2",      "Imag3",        "Imag4",
    "Imag5",        "ImageLogo",       "ScrollApts", "MapShapeLV", "MapShapeOcup", "MapShapeRes",
    "MapShapeEx",   "MapShapeRC",      "MapShapeML", "MapShapeCH"};
// Pictures whose hints are re-texted wherever they sit.
const char* const kHintedPictures[] = {"Imag1", "Imag2", "Imag3", "Imag4", "Imag5", "ImageLogo"};
// Containers of data the capture never reads.
const char* const kDataContainers[] = {"ScrollApts", "PanelName", "BuscApart", "MapaGrid",
                                       "ChartGridBH"};

template <std::size_t N>
bool hasName(const QObject* object, const char* const (&names)[N]) {
    if (!object || object->objectName().isEmpty()) return false;
    for (const char* name : names)
        if (object->objectName() == QLatin1String(name)) return true;
    return false;
}

template <std::size_t N>
QList<QObject*> namedChildren(const QObject* window, const char* const (&names)[N]) {
    QList<QObject*> out;
    for (const char* name : names)
        if (QObject* o = window->findChild<QObject*>(QLatin1String(name))) out << o;
    return out;
}

}  // namespace

QObject* THOTELJanelaMenuPrincipal::named(Named which) {
    const std::pair<Named, QObject*> parts[] = {
        {Named::RefreshButton, BitBtn19},
        {Named::LanguageButton, CaptButLang},
        {Named::LanguageRestoreButton, CaptButRest},
        {Named::BillingMenu, findChild<QObject*>(QStringLiteral("Cobrancas"))},
        {Named::BillingButton, BitBtn20},
        {Named::BillingIssueItem, findChild<QObject*>(QStringLiteral("EmissaoCobrancas"))},
        {Named::HintPanel, StatusBarDicas}};
    for (const auto& [part, object] : parts)
        if (part == which) return object;
    return nullptr;
}

QList<QObject*> THOTELJanelaMenuPrincipal::retextedLabels() {
    return namedChildren(this, kRetextedLabels);
}

QList<QObject*> THOTELJanelaMenuPrincipal::retextedHints() {
    return namedChildren(this, kRetextedHints);
}

bool THOTELJanelaMenuPrincipal::holdsData(const QObject* object) const {
    return hasName(object, kDataContainers);
}

bool THOTELJanelaMenuPrincipal::hintedPicture(const QObject* object) const {
    return hasName(object, kHintedPictures);
}
