#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// The lookup and record windows described as data: what each window shows and which handlers
// its buttons run.
namespace qv::records {

// ---- lookup windows (grid over a dataset, OK/Cancel, two user buttons)

struct UserButton {
    QString caption;                // as written ("&Cadastro"); empty: no button
    std::function<void()> onClick;  // null: the button stays disabled
    // An action another part installs (Componentes().RegistraAcao); the button is enabled only
    // while it exists.
    QString action;
};

struct LookupSpec {
    QString name;     // the component name, also the window's object name ("BuscCateg")
    QString caption;  // "Selecione a Categoria"
    QString dataset;  // the dataset of the data module, by name ("QryCateg")
    UserButton user1, user2;
    QList<QPair<QString, QString>> columns;  // field and title, in order; empty: every field
    bool searchBox = true;                   // the incremental search on the first column
};

// A drop-down lookup of a record window: a combo over a dataset writing the key of the chosen
// record; its button opens the lookup window with the combo's caption and user buttons.
struct LookupComboSpec {
    QString name;       // "LookupComboCateg1"
    QString caption;    // "Selecionar Categoria"
    QString dataset;    // "QryCateg"
    QString keyField;   // field of the lookup dataset written into the record's field
    QString listField;  // field shown in the combo
    UserButton user1, user2;
    QList<QPair<QString, QString>> columns;
    // A picker of the part that owns the combo: its button runs this instead of the lookup
    // window, and a key typed into the combo is offered to onKey (code 27 for Esc), which answers
    // true when it took the key.
    std::function<void()> onButton;
    std::function<bool(int key)> onKey;
};

// ---- record windows

enum class Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Search, Custom };

// The navigator of most register windows: first, prior, next, last, insert, delete, post,
// cancel and search.
QList<Nav> navRegistro();

struct FieldSpec {
    QString field;  // field of the window's dataset
    QString label;  // as written; translated when shown
    int width = 0;  // display width in characters; 0: from the field
    bool readOnly = false;
    bool newLine = false;  // starts a new line
    QString page;          // the page it sits on (windows with pages)
    QString combo;         // name of a LookupComboSpec used as its editor
    QString lent;  // a control of the operations form lent to the window (DBEdit3..., DBImageLogo)
    QStringList values;  // a value list: texts shown ...
    QStringList stored;  // ... and the values stored (empty: the texts themselves)
    QString richEdit;    // the name of a rich-text editor (DBRichEdit1)
    bool memo = false;   // a memo even when the column is plain text
    QString objectName;  // the editor's name when it is not the field's (ComboBoxVlrExtra)
    bool money = false;  // an amount: shown through its display format, else as currency
    // A combo of free text (DbComboBox) whose items and style the window's part sets.
    bool freeCombo = false;
};

enum class ImageSide { None, Left, Right };

struct RecordViewSpec {
    QString name;     // "EditBancosReg"
    QString caption;  // "Cadastro de Bancos"
    QString source;   // data source of the data module ("DsTBBancos")
    QList<Nav> nav;
    QList<FieldSpec> fields;  // empty: every visible field of the dataset
    QString image;            // a lent picture placed beside the fields (DBImageLogo, DBImageFoto)
    ImageSide imageSide = ImageSide::None;
    // Run instead of the pending-changes question when the window closes with its record being
    // edited (any button): true lets it close.
    std::function<bool(QDialog& window, int result)> onClose;
    // Each edit is written into the record as the clerk leaves the field (CommitAtOnce.h), so
    // the fields it derives show at once and a value typed into one of them afterwards stays.
    bool commitsAtOnce = false;
};

// A record window of the register tables: name, caption, data source, fields and navigator.
inline RecordViewSpec janela(const char* name, const char* caption, const char* source,
                             QList<FieldSpec> fields, QList<Nav> nav = navRegistro()) {
    RecordViewSpec s;
    s.name = QString::fromUtf8(name);
    s.caption = QString::fromUtf8(caption);
    s.source = QString::fromUtf8(source);
    s.nav = std::move(nav);
    s.fields = std::move(fields);
    return s;
}

// Builders for the field tables.
inline FieldSpec F(const char* field, const char* label, int width = 0) {
    FieldSpec f;
    f.field = QString::fromUtf8(field);
    f.label = QString::fromUtf8(label);
    f.width = width;
    return f;
}
inline FieldSpec RO(FieldSpec f) {
    f.readOnly = true;
    return f;
}
inline FieldSpec NL(FieldSpec f) {
    f.newLine = true;
    return f;
}
inline FieldSpec Combo(FieldSpec f, const char* combo) {
    f.combo = QString::fromUtf8(combo);
    return f;
}
inline FieldSpec Lent(FieldSpec f, const char* control) {
    f.lent = QString::fromUtf8(control);
    return f;
}
inline FieldSpec Values(FieldSpec f, QStringList shown, QStringList stored = {}) {
    f.values = std::move(shown);
    f.stored = std::move(stored);
    return f;
}
// The editor's own name (EditValor1 for a calculator edit of an amount).
inline FieldSpec Named(FieldSpec f, const char* objectName) {
    f.objectName = QString::fromUtf8(objectName);
    return f;
}
// An amount: an amount editor (display format or currency) whatever the column's type.
inline FieldSpec Money(FieldSpec f) {
    f.money = true;
    return f;
}
inline FieldSpec FreeCombo(FieldSpec f, const char* objectName) {
    f.freeCombo = true;
    f.objectName = QString::fromUtf8(objectName);
    return f;
}
inline FieldSpec Page(FieldSpec f, const char* page) {
    f.page = QString::fromUtf8(page);
    return f;
}

// The handler a record window runs after each control it makes (by the window's name):
// EditRegBarAfterCreateControl, EditRegEntrAfterCreateControl or none.
enum class AfterCreate { None, Entr, Bar };
AfterCreate afterCreateOf(const QString& window);

// The editor of a field in an open record window (null when the window shows none).
QWidget* editorFor(const QDialog& window, const QString& field);
// The label of a field in an open record window.
QWidget* labelFor(const QDialog& window, const QString& field);

}  // namespace qv::records
