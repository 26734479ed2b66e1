#pragma once

#include <QString>

// The one translation helper of the program: every text a window or a message shows goes through
// lang(). It is the operations form's translation call (CompUi::CadastraLang); before the
// operations form exists the text comes back as it stands.
namespace qv::ui {

QString lang(const QString& text);
QString lang(const char* utf8);

// A text as written in the source (UTF-8), not translated: a stored value, a table name, a
// sentence that is translated later or never.
inline QString u8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace qv::ui
