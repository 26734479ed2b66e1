#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <array>
#include <memory>

#include "ui/LangTable.h"

class QAction;
class QObject;
class QWidget;

namespace qv::ui {

// The platform's standard dialog texts (button box buttons, message box captions) in
// Portuguese while it is switched on.
class PlatformStrings : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
    bool on = false;
};

}  // namespace qv::ui

struct CompWinLangPrivate {
    // The Portuguese original and the text last shown of one re-texted slot.
    struct Texto {
        QString base, shown;
    };

    // The language the window being captured is written in.
    int winLang = qv::ui::kLangPt;
    bool iniciando = false;         // the apply of the language start-up is running
    std::unique_ptr<QWidget> form;  // FormComponentes
    std::unique_ptr<qv::ui::PlatformStrings> platform;
    bool platformInstalled = false;
    std::unique_ptr<QTranslator> qt;   // Qt's own translation of the interface language
    int qtLang = -1;                   // the language it was loaded for; -1: none asked yet
    QHash<QString, Texto> fieldTexts;  // "dataset.field" -> display label
    mutable std::array<QIcon, qv::ui::kLangColumns> flags;

    // Switches the Portuguese platform texts on or off (only a change is announced).
    void setPlatformStrings(bool on);
    void setDirection(int lang);  // the application's layout direction for a language
    void setQtLanguage(
        int lang);  // Qt's own translation for a language (CompWinLang::QtTranslationFile)
};

namespace qv::ui::winlang {

// Fonts the capture keeps: the monospace face of the room board ("Courier New" in the past).
bool isMonospace(const QFont& font);
// The first object of that name in the tree under root (root itself included); an action found
// for a menu's name is its menu action.
QObject* findNamed(QObject* root, const QString& name);
QAction* asAction(QObject* object);  // an action, or a menu's action

}  // namespace qv::ui::winlang
