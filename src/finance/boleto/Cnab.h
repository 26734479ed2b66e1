#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "finance/boleto/Boleto.h"

// Bank files of the boleto engine: the remittance that registers titles (movement "01") and the
// return that reports what the bank did with them. CNAB 400 for Bradesco (237) and Itaú (341),
// CNAB 240 for Banco do Brasil (001) and Caixa SIGCB (104), each record a table of fields
// (position, size, kind, content) as the bank's manual gives it. Text fields go upper case without
// accents, left-aligned and cut; numeric fields zero-filled and right-aligned; lines end in CR LF.
namespace qv::boleto {

enum class Layout { C400, C240 };

// One field of a record: 1-based position and size as the manuals number them; kind '9' numeric
// (zero-filled, right-aligned) or 'X' text (space-filled, left-aligned).
struct FieldSpec {
    int pos;
    int len;
    char kind;
    int key;  // what the field holds (the writer's own keys), or a literal below
    const char* literal = nullptr;
};

// The layout options of the remittance dialog ("C400", "C240").
QString layoutName(Layout layout);
// The layout the bank takes its files in; empty for a bank without files here.
std::optional<Layout> bankLayout(int bank);
// Empty when `chosen` is the bank's layout; else the refusal naming the right one.
QString layoutRefusal(int bank, Layout chosen);

// A file's own data: when it is written and its sequence among the account's files.
struct FileStamp {
    QDateTime when;
    int sequence = 1;
};

// The remittance file (lines CR LF) registering `titles`, or the refusal text in `error` (bank or
// wallet not supported, layout not the bank's, a title that cannot be registered). Nothing is
// partial: a refused title refuses the file.
std::optional<QByteArray> remittance(const Account& account, const std::vector<Title>& titles,
                                     Layout layout, const FileStamp& stamp, QString* error);

// One title reported by a return file.
struct ReturnItem {
    int line = 0;             // the file's line (1-based) the title starts on
    QString nossoNumero;      // the bank's nosso número field as it stands in the file
    qint64 recordNumber = 0;  // the record's own number inside it
    QString occurrence;       // the bank's movement code ("06": settled)
    QString documentNumber;
    QString control;  // the participant's control sent in the remittance
    QDate occurrenceDate;
    QDate creditDate;
    QDate dueDate;
    Cents titleValue = 0;
    Cents paid = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    Cents interest = 0;  // interest, fine and charges
};

// A return file read whole.
struct ReturnFile {
    int bank = 0;
    Layout layout = Layout::C400;
    QString agency;  // as the header gives them (digits); empty where the header has none
    QString account;
    QString convenio;     // Banco do Brasil's convênio or Caixa's beneficiary code
    QString companyCode;  // Bradesco's company code
    QDate fileDate;
    std::vector<ReturnItem> items;
};

// The return file read whole, or the refusal (a line of wrong size, record type or digits, named;
// an unknown bank or layout) in `error`. A final DOS end-of-file byte (0x1A) and final empty lines
// are not lines of the file.
std::optional<ReturnFile> readReturn(const QByteArray& bytes, QString* error);
// Whether the file is the account's (bank, agency and account, convênio or company code).
bool returnBelongsTo(const ReturnFile& file, const Account& account);

// The refusal texts (Portuguese, translated by the caller).
inline constexpr const char* kWrongLayout = "Este banco usa o layout %1 para arquivos de remessa.";
inline constexpr const char* kNoTitles = "Nenhum título para o arquivo de remessa.";
inline constexpr const char* kReturnNotAccount =
    "Este arquivo de retorno não pertence à conta selecionada.";
inline constexpr const char* kReturnUnknown =
    "O arquivo não é um arquivo de retorno de cobrança de um banco suportado.";
inline constexpr const char* kReturnLineSize =
    "A linha %1 do arquivo de retorno não tem %2 posições.";
inline constexpr const char* kReturnLineInvalid =
    "A linha %1 do arquivo de retorno tem um registro ou campo inválido.";

// The records of each layout, for the tests that check their positions cover each line.
struct RecordTable {
    const char* name;
    const FieldSpec* fields;
    int count;
    int length;
};
std::vector<RecordTable> remittanceTables();

}  // namespace qv::boleto
