/*
 * Keeps a fixed list of action names that nobody registers, plus a record of every name asked for,
 * kept once per name in the order first asked.
 */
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
        // the skins' download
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
