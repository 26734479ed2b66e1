#pragma once

#include <QString>

// The one translation helper of the program: every text a window or a message shows goes through
// lang(). It is the operations form's translation call (CompUi::CadastraLang); before the
// operations form exists the text comes back as it stands.
namespace qv::ui {

QString lang(const QString& text);
QString lang(const char* utf8);

// A Portuguese word with two senses is written with its sense after a bar, "Entrada|estoque"
// (a stock movement's entry) beside "Entrada" (a guest's arrival), so that the dictionary, keyed
// by the Portuguese text, holds one row for each sense. lang() never shows the sense; the
// dictionary's Portuguese column and the translation editor do.
QString withoutSense(const QString& text);

// A text as written in the source (UTF-8), not translated: a stored value, a table name, a
// sentence that is translated later or never.
inline QString u8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace qv::ui
