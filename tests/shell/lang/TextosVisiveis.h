#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/dialogs/DialogHost.h"
#include "ui/LangTable.h"

class QAction;
class QObject;
class QWidget;

// What a window shows to read, found the way the window capture walks it, and the check of those
// texts against the carried dictionary.
//
// A text to translate is a text the program writes on a window: window titles, labels, button
// texts, check boxes, group box titles, tabs, menu and pop-up items, hints (tool tips and status
// tips), column titles of grids and tables, items of plain combo boxes, and what the dialog host
// shows (captions, messages, their buttons, option lists, prompts).
// Data, and so not a text to translate:
// - a text without a letter (numbers, dates, times, amounts, punctuation);
// - what editors hold (line edits, spin boxes, date edits, memos) and the cells of grids: records
//   and what the user types;
// - whatever the program marks as data values and the main window's data containers (room tiles,
//   room selector, occupancy map, chart data grid), as the capture leaves them alone;
// - the status bar (user, clock, hint line);
// - items of data-aware and editable combo boxes (values of the record);
// - widgets and items the program hides.
namespace langtest {

struct Texto {
    QString onde;   // the window and the object
    QString texto;  // as shown
};

class Coleta {
public:
    std::vector<Texto> textos;

    // A window and every object inside it.
    void janela(QWidget* w);
    // A menu's items (the room board's pop-up menu).
    void menu(QWidget* menu, const QString& onde);
    // What the dialog host showed from `desde` on.
    void mostrados(const std::vector<qv::dlg::Shown>& shown, std::size_t desde);
    // The program hid it (a page of a tab widget not shown just now still counts).
    static bool escondido(const QWidget* w);

private:
    void texto(const QString& onde, const QString& t);
    void acao(QAction* a, const QString& onde);
    void objeto(QObject* obj, QWidget* raiz, const QString& onde);
};

// The phrases of one language of the carried dictionary. A text is written in that language
// when it is one of them (accelerator marks and blanks around it do not count), or when it can
// be cut, between words, into such phrases and data: runs without letters and the names given
// (the program's name, records and users the test made).
class Frases {
public:
    Frases(const std::vector<qv::ui::LangRow>& rows, int lang, const QStringList& nomes);
    bool conhece(const QString& texto) const;

private:
    QSet<QString> m_frases;
    QStringList m_nomes;
    int m_maior = 0;
};

// The texts the phrases do not know, once each, with where they were seen; empty when all are
// known.
QString desconhecidos(const std::vector<Texto>& textos, const Frases& frases);

// The phrases a language may leave as their Portuguese (names, codes, abbreviations, words it
// writes the same), from the keep list tools/lang/keep.tsv: a line "Portuguese" holds for every
// language, "Portuguese TAB codes" for those codes only; "#" starts a comment.
class Mantidas {
public:
    explicit Mantidas(const QString& arquivo = caminhoPadrao());
    static QString caminhoPadrao();
    bool lida() const { return m_lida; }
    bool mantem(const QString& pt, const QString& codigo) const;

private:
    QHash<QString, QStringList> m_frases;  // no codes: every language
    bool m_lida = false;
};

// The texts read in Portuguese that `lang` would show as they are: the dictionary's phrase has
// the Portuguese itself as that language's text and the keep list does not name it for that
// language. Once each, with where they were seen; empty when none.
QString comoNoPortugues(const std::vector<Texto>& textos, const std::vector<qv::ui::LangRow>& rows,
                        int lang, const Mantidas& mantidas);

}  // namespace langtest
