#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

namespace {
Translator& current() {
    static Translator t;
    return t;
}
}  // namespace

Translator setTranslator(Translator translator) {
    Translator old = std::move(current());
    current() = std::move(translator);
    return old;
}

QString translated(const QString& text) {
    return current() ? current()(text) : text;
}

}  // namespace qv::widgets
