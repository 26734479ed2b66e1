/*
 * Strips a trailing lowercase sense tag after the last bar, and sends texts through the operations
 * form's translation when that part exists, otherwise returns them unchanged.
 */
#include "ui/Translate.h"

#include "platform/system/Part.h"
#include "ui/CompUi.h"

namespace qv::ui {

QString withoutSense(const QString& text) {
    const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
    // Example: "Entrada|estoque" gives "Entrada"; "|x", "a|" and "a|Bc" come back whole.
    if (bar <= 0 || bar + 1 == text.size()) return text;
    for (qsizetype i = bar + 1; i < text.size(); ++i)
        if (text[i] < QLatin1Char('a') || text[i] > QLatin1Char('z')) return text;
    return text.left(bar);
}

QString lang(const QString& text) {
    return hasPart<CompUi>() ? part<CompUi>().CadastraLang(text) : text;
}

QString lang(const char* utf8) {
    return lang(QString::fromUtf8(utf8));
}

}  // namespace qv::ui
