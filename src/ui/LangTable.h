#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The translation table RegLang, its phrase lists and the dictionary file lang.xls.
namespace qv::ui {

inline constexpr int kLangColumns = 45;    // language columns of RegLang (0 to 44)
inline constexpr int kLangLists = 44;      // languages that can be chosen (0 to 43; 44 is hidden)
inline constexpr int kLangPt = 28;         // Portuguese, the base language of every text
inline constexpr int kLangEn = 18;         // English, the default language
inline constexpr int kPhraseLength = 300;  // characters kept per cell; phrases compare on these

struct LangInfo {
    const char* code;       // the language code ("pt", "zh-CN")
    const char* label;      // the display label, Portuguese ("português")
    const char* fieldName;  // the field object's name ("RegLangpt")
    bool wide;              // a wide-character column in older dictionaries (all are Unicode here)
    bool hidden;            // kept in the table and file, never offered (fa)
};
const LangInfo& langInfo(int index);    // 0 to 44
QStringList langLabels();               // the 45 display labels in index order
int langIndex(const QByteArray& code);  // the index of a language code; -1 when unknown
bool langRightToLeft(int index);        // a language written right to left (ar, fa)

// A caption without its accelerator: "Reser&vas" gives "Reservas" and the letter 'v'; "&&" is a
// plain "&" and stays as it is. The letter is null when the text has no accelerator.
QString stripAccelerator(const QString& text, QChar* letter = nullptr);
// A translated caption given the accelerator of its original: on the first occurrence of the same
// letter (any case), else on the first letter or digit. A caption that has one keeps it.
QString placeAccelerator(const QString& text, QChar letter);

struct LangRow {
    bool Traduzido = false;
    std::array<QString, kLangColumns> text;
};

// Rows held in a compact form of their own (the dictionary's cache), read a cell at a time.
// Immutable once made, so any thread may read them.
class PackedLangRows {
public:
    virtual ~PackedLangRows() = default;
    virtual int count() const = 0;
    virtual bool traduzido(int row) const = 0;
    virtual QString text(int row, int lang) const = 0;  // row and lang in range
};

// The cells of a table's rows as they were when taken; later changes to the table do not reach
// them.
class LangCells {
public:
    int count() const;
    QString text(int row, int lang) const;  // row and lang in range

private:
    friend class LangTable;
    std::shared_ptr<const std::vector<LangRow>> m_rows;
    std::shared_ptr<const PackedLangRows> m_packed;
};

// RegLang: one row per phrase, in physical (insertion) order. Texts are cut to 300 characters.
// Copies share their rows until one of them changes (the phrase lists keep the rows they were
// built from that way). Rows given packed are made into LangRows only when first asked for as
// rows or changed; their cells and count are read where they are.
class LangTable {
public:
    using Rows = std::vector<LangRow>;
    LangTable() = default;
    LangTable(const LangTable& other);
    LangTable& operator=(const LangTable& other);
    int rowCount() const;
    const LangRow& row(int i) const { return rows().at(std::size_t(i)); }
    const Rows& rows() const;
    LangCells cells() const;
    int appendRow(LangRow row);
    void setText(int row, int lang, const QString& text);
    void setTraduzido(int row, bool value);
    void deleteRow(int row);
    void clear();
    void assign(Rows rows);
    void assign(std::shared_ptr<const PackedLangRows> packed);
    // Row numbers in the order of the index "Langpt": Portuguese text ascending in the locale's
    // collation, letter case only breaking ties; equal texts keep their physical order.
    std::vector<int> langptOrder() const;

private:
    Rows& edit();  // the rows, copied first when another holder shares them
    void unpack() const;
    mutable std::mutex m_unpack;
    mutable std::shared_ptr<Rows> m_rows = std::make_shared<Rows>();
    mutable std::shared_ptr<const PackedLangRows> m_packed;  // the rows until unpacked
};

// The phrase lists ListLang (one per language that can be chosen, all in the same row order)
// and the pair ListLangPadrao used by code outside the operations form. One entry per table
// row in every list, so a repeated Portuguese phrase never shifts the rows after it; an empty
// cell stays empty (no translation). Lookups find the last position holding a phrase. The lists
// read the table's rows as rebuild() found them (its cells), followed by the base phrases
// appended since; nothing is copied per language, and packed rows stay packed.
// Thread-safe: the registry may be asked from a worker thread.
class PhraseLists {
public:
    // CarregaListLang: every list afresh from the table's rows.
    void rebuild(const LangTable& table);
    int count(int lang) const;
    QString phrase(int lang, int position) const;
    bool containsBase(const QString& text) const;  // exact, on the first 300 characters
    // Appends a new base phrase (empty in every other list); false when known or not storable.
    bool appendBase(const QString& text);
    // The phrase of `target` at the last position where list `source` holds text; empty when
    // there is none or its cell is empty.
    QString translate(const QString& text, int source, int target) const;
    // translate(); a caption without a translation whose accelerator sits anywhere ("Reser&vas")
    // is looked up without it, and that translation gets an accelerator back (placeAccelerator).
    QString translateCaption(const QString& text, int source, int target) const;

    // ListLangPadrao: item 0 the base list, item 1 the list of `current`.
    void loadPadrao(int current);
    // TraduzTexto: item 1's phrase at the last position of item 0 holding text; empty when none,
    // in which case an unknown text is kept in item 0 for the next rescue. A caption with an
    // accelerator that has no translation is looked up without it, as translateCaption does.
    QString lookupPadrao(const QString& text);
    // Phrases of item 0 that the base list does not hold, ignoring letter case.
    QStringList collectedPadrao() const;

private:
    using Index = QHash<QString, int>;  // phrase (first 300 characters) -> last position
    // These need m_mutex held.
    const Index& index(int lang) const;  // built on demand
    int size() const;
    QString at(int lang, int position) const;  // empty out of range
    QString padraoAt(int position) const;      // item 1's phrase; empty out of range
    LangCells m_cells;
    QStringList m_added;  // base phrases appended after the rows (empty in every other list)
    int m_rebuilds = 0;   // rebuild() calls: the rows changed
    mutable std::array<std::optional<Index>, kLangLists> m_index;
    // ListLangPadrao, read where its phrases are: the rows and appended base phrases as
    // loadPadrao found them (item 0 in the base language, item 1 in m_padraoLang), then the
    // unknown texts met since (item 0 only). Nothing is copied per phrase.
    LangCells m_padraoCells;
    QStringList m_padraoAdded;
    int m_padraoLang = kLangPt;
    int m_padraoRebuilds = -1;
    Index m_padraoIndex;  // the base list's index as loadPadrao found it, shared
    QStringList m_padraoMet;
    QSet<QString> m_padraoMetKeys;
    mutable std::recursive_mutex m_mutex;
};

// ---- the dictionary file ----

// Reads lang.xls (or any workbook in its layout): the first sheet, rows 2 onward, column A the
// flag (a Boolean cell, a number, or the texts "True"/"False"), columns B to AT the languages;
// "Null" reads as empty; texts are cut to 300 characters; rows without any text are skipped.
std::optional<std::vector<LangRow>> readLangFile(const QString& path, QString* error = nullptr);
// Writes lang.xls: one sheet "Sheet 1", row 1 the bold captions, then the rows in the order of
// the index "Langpt". Saved through a temporary file and a rename.
bool writeLangFile(const QString& path, const LangTable& table, QString* error = nullptr);
// The rows readLangFile gives back from the workbook writeLangFile writes for `table`.
std::vector<LangRow> rowsAsStored(const LangTable& table);

// The default dictionary in its text form: one phrase a line, Portuguese TAB English, with "\t",
// "\n", "\r" and "\\" escaped; or, after a first line "#lang<TAB>pt<TAB>en<TAB>es...", one cell per
// language named there (unknown codes are skipped). Rows with English are marked Traduzido.
std::vector<LangRow> parseDictionaryTsv(const QByteArray& utf8);
QByteArray dictionaryTsv(const LangTable& table);  // the same form from a table

}  // namespace qv::ui
