#include "ui/Translate.h"

#include "platform/system/Part.h"
#include "ui/CompUi.h"

namespace qv::ui {

QString lang(const QString& text) {
    return hasPart<CompUi>() ? part<CompUi>().CadastraLang(text) : text;
}

QString lang(const char* utf8) {
    return lang(QString::fromUtf8(utf8));
}

}  // namespace qv::ui
