#pragma once

#include <QList>
#include <QString>
#include <vector>

// The registers, one row each: the menu item that opens the register and the action it runs, the
// caption and hint, the access line, the datasets its window needs and the window, and the rules
// of its table. The command table of the main window, the register actions and the rules of the
// auxiliary registers are all read from here, so a register is added by adding its row.
namespace qv::registers {

enum class Kind {
    Group,     // a header of the registers' menu: holds registers, runs nothing
    Standard,  // the action passes the gate, opens the datasets, runs the window and closes them
    Own,       // the action is a method of its own (HospedesExecute, ...)
    Missing,   // the action does not exist yet: its item stays disabled
    RulesOnly  // a table with rules and no menu item
};

// How the rules of a table differ from the common ones (a code numbered by Maximo, a save line
// with the code, a delete line with the code and a description, both translated).
enum RuleFlag {
    NoNumbering = 1,       // the key is typed by the user
    SaveUntranslated = 2,  // the save line is joined from the Portuguese pieces
    IntegerKey = 4,        // the key is a number (Maximo read as an integer)
    NoDelete = 8,          // no delete rule
    NoSaveLine = 16,       // the save only commits
    NoCode = 32,         // the save line names no code (its sentence ends with " pelo usuário: ")
    CtaCorrDelete = 64,  // bank accounts: the bank code stands where the code stands
    CFOPDelete = 128,   // fiscal codes: the sentence is built around "Código de Operação Fiscal"
    FPagtoRules = 256,  // payment methods: update-data rule and the guard of the delete
};

// The rules of a register's table, bound to its dataset of the data module. The handler names
// are those of the data module's events.
struct Rules {
    const char* dataset = nullptr;  // null: the table has rules of its own, or none
    const char* table = nullptr;
    const char* key = nullptr;
    const char* beforePost = nullptr;    // numbering; null for none
    const char* afterPost = nullptr;     // the save line and the commit
    const char* beforeDelete = nullptr;  // the delete line; null for none
    const char* save = nullptr;          // first fixed piece of the save line
    const char* del = nullptr;           // first fixed piece of the delete line
    const char* description = nullptr;   // column named after the delete sentence
    int flags = 0;
};

struct Register {
    Kind kind = Kind::Standard;
    const char* menuItem = nullptr;  // the main-menu item holding the right
    const char* parent = nullptr;    // the menu header holding the item
    const char* action = nullptr;    // "GrupoProdutos" (TComponentes.GrupoProdutos)
    const char* caption = nullptr;
    const char* hint = nullptr;
    const char* accessItem = nullptr;  // the access line names this item ...
    const char* accessMenu = nullptr;  // ... in this menu
    QList<const char*> datasets{};     // opened in this order, closed in reverse
    const char* window = nullptr;      // record window, or lookup window when lookup
    bool lookup = false;
    Rules rules{};
};

// Every row, in the order of the registers' menu.
const std::vector<Register>& Registers();
// The row of an action; null for an unknown one.
const Register* RegisterOf(const QString& action);
// The access line of a register: "Acessou o ítem "<item>" no menu "<menu>" o usuário: ".
QString AccessSentence(const char* item, const char* menu);
// The gate of a register's action, with the menu item and the access line of its row; false
// (the operation does not run) for an unknown action.
bool PassaGateDe(const QString& action);

}  // namespace qv::registers
