#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/system/Part.h"

class QComboBox;
class QFont;
class QObject;
class QPushButton;
class QWidget;
struct CompWinLangPrivate;
namespace qv::db {
class Dataset;
class DatasetRegistry;
}  // namespace qv::db

namespace qv::ui {

// An object whose texts are data values (guest names, rooms, dates, lists read from the
// database): the window capture leaves it and everything inside it alone.
inline constexpr char kDataValuesProperty[] = "qvDataValues";
void markDataValues(QObject* object, bool on = true);
bool isDataValues(const QObject* object);
// Marked with markDataValues, or one of the main window's containers of data: the room tiles, the
// selected room's name, the room selector, the occupancy map and the chart data grid.
bool isDataContainer(const QObject* object);
// A text worth translating: it holds a letter (numbers, dates and times do not).
bool hasLetter(const QString& text);
// Records the Portuguese a text of `object` was made from (a word's sense included: see
// withoutSense), so that the capture translates it from there at a language switch rather than
// from the word as shown. `slot` as the capture names it: "text", "item:<index>"...
void rememberBase(QObject* object, const QString& slot, const QString& portuguese,
                  const QString& shown);

}  // namespace qv::ui

// Members of the operations form: the window text capture and the language start-up and
// switching.
//
// The capture walks a window's object tree and re-texts the texts written in the program: window
// title, labels, buttons, check boxes, combo items (the chosen index is kept), tabs, group boxes,
// actions and menus, table headers and chart titles. Each text is re-texted from its Portuguese
// original, which the capture keeps on the object the first time it sees the text (a text shown
// in the window's language is first looked up in that language), so a window can go from any
// language to any other and back. Edits, data-aware values, status bars, the room tiles and
// anything marked with markDataValues are never read, so no data value is ever registered.
class CompWinLang : public qv::Part<CompWinLang> {
public:
    CompWinLang();
    virtual ~CompWinLang();
    CompWinLang(const CompWinLang&) = delete;
    CompWinLang& operator=(const CompWinLang&) = delete;

    // ---- window text capture

    // Re-texts one window (standard font, title, date names, every design-time text inside it).
    void CapturaTextosJanela(QWidget* Janela);
    // Re-texts the display labels of the data module's tables, queries and of MMultEntr (Modulo:
    // the data module's datasets); LangWin is the language they are written in. Nothing when
    // Modulo is null.
    void CapturaTextosModulo(qv::db::DatasetRegistry* Modulo, int LangWin);
    // The same for one dataset, whatever its kind: the display labels of its fields (the field
    // name when a field has none). A window showing a dataset opened after the module capture
    // (its fields did not exist then) runs it before it shows.
    void CapturaTextosCampos(qv::db::Dataset* ds, int LangWin);
    // Brazil-only features on or off for the current language: the billing wording, the billing
    // menu item, the billing option lines and the state combos (ComboBoxEstado*).
    void NotBrLang();
    // "Arial", 10 (other attributes kept).
    static void AplicaFontePadrao(QFont& font);

    // ---- language start-up and switching

    // Once at the creation of the operations form: dictionary, phrase lists, saved language.
    void InicializaLang();
    // Applies the language chosen in ComboBoxLang2 to every open window and remembers it.
    void BtnLangAplicarClick();
    // Back to English (18).
    void BtnLangRestaurarClick();
    // The title, every open window and the data module re-texted into the target language.
    void RecapturaTextos();
    // Falls back to Portuguese.
    void AssumeLangBase();
    // Qt's own texts (file and print dialogs, standard buttons) in the interface language: the
    // translation Debian ships for it (qt_<locale>.qm of Qt's translations folder, Brazilian for
    // Portuguese), loaded at the start and at every switch; Qt's English where none is shipped.
    // The file in use, empty when none.
    QString QtTranslationFile() const;

    // ---- what the main window calls

    // First show, step 3: the data module from Portuguese, the operations form (only while the
    // language is Portuguese) and the main window. Starts the language first when that has not
    // happened yet.
    void CapturaTextosPrincipal(QWidget* principal);
    // First show, step 7: the flags of CaptButLang and CaptButRest, NotBrLang, the restore
    // button enabled and CaptButRest visible exactly when the language is not English.
    void AtualizaBotoesLangPrincipal();
    // The language dialog of CaptButLangClick (after the gate): "Linguagens" over ComboBoxLang2;
    // a choice is applied (true); Cancel leaves the combo on the current language.
    bool SelecionaLang();
    // The main window (qv::ui::mainWindow()); null when there is none.
    static QWidget* JanelaPrincipal();

    // ---- controls and state

    // ListaBandeiras: the flag picture of a language index (a badge with its code).
    QIcon ListaBandeiras(int lang) const;
    // The operations form's own hidden window, holding the long-lived editor controls.
    QWidget* FormComponentes();
    QPushButton* BtnLangAplicar = nullptr;    // "&Aplicar": BtnLangAplicarClick
    QPushButton* BtnLangGravar = nullptr;     // "&Gravar": enabled while changes are unsaved
    QPushButton* BtnLangRestaurar = nullptr;  // "&Restaurar": enabled while not in English
    QComboBox* ComboBoxLang1 = nullptr;       // "Traduzir de:"
    QComboBox* ComboBoxLang2 = nullptr;       // "para:", the language "Aplicar" applies
    // BtnLangGravar enabled exactly while LangNaoGravado; BtnLangAplicar the opposite.
    void SincronizaBotoesLang();

    bool LangIniciado = false;  // InicializaLang has run (ListLangPadrao exists)
    // Installer mode: the running program is not "quarvel"; the start-up then reads the
    // dictionary from the temporary folder.
    bool InstaladorAtivo = false;
    // The dictionary of the start-up (written from the file store when missing).
    QString LangArquivoInicio() const;

    // The billing buttons of the total edits (EditValor35, EditValor79, EditValor86) are
    // enabled: set by NotBrLang while the billing menu item is enabled.
    bool NotBrCobranca = false;
    // The 27 state abbreviations of Brazil.
    static const QStringList& EstadosBrasil();
    // A state combo for the current language: a list of the states in Portuguese, free text in
    // any other language.
    void AplicaComboEstado(QComboBox* combo) const;

private:
    friend struct CompWinLangPrivate;
    void CriaControlesLang();
    void MostraBotoesLangPrincipal(int lang);
    std::unique_ptr<CompWinLangPrivate> d;
};
