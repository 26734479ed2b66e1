/*
 * Implements the language registry, the translation table, its phrase lists and the two dictionary
 * forms (workbook and tab-separated text). LangTable holds its rows either as a shared vector or
 * as packed rows. cells() hands out the current pointer, rows() and edit() unpack once under the
 * mutex, and edit() copies the vector when anyone else shares it, so earlier snapshots never
 * change. PhraseLists takes such a snapshot in rebuild(), puts appended base phrases after it, and
 * builds one hash index per language on first use, all under its recursive mutex. The Padrao pair
 * is a second snapshot taken by loadPadrao() and checked against later rebuilds by
 * collectedPadrao(). Workbook and text writers emit rows in langptOrder().
 */
#include "ui/LangTable.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/xls/Xls.h"

namespace qv::ui {
namespace {

// Array position is the column index (workbook column i+1); "en" sits at 18 and "pt" at 28 to
// match kLangEn and kLangPt, and the one hidden entry is the last, 44, so every index below
// kLangLists can be chosen.
const LangInfo kLangs[kLangColumns] = {
    {"af", "africâner", "RegLangaf", false, false},
    {"ca", "catalão", "RegLangca", false, false},
    {"cs", "tcheco", "RegLangcs", false, false},
    {"cy", "galês", "RegLangcy", false, false},
    {"da", "dinamarquês", "RegLangda", false, false},
    {"de", "alemão", "RegLangde", false, false},
    {"es", "espanhol", "RegLanges", false, false},
    {"et", "estoniano", "RegLanget", false, false},
    {"fi", "finlandês", "RegLangfi", false, false},
    {"fr", "francês", "RegLangfr", false, false},
    {"ga", "irlandês", "RegLangga", false, false},
    {"gl", "galego", "RegLanggl", false, false},
    {"hr", "croata", "RegLanghr", false, false},
    {"ht", "crioulo haitiano", "RegLanght", false, false},
    {"hu", "húngaro", "RegLanghu", false, false},
    {"id", "indonésio", "RegLangid", false, false},
    {"is", "islandês", "RegLangis", false, false},
    {"it", "italiano", "RegLangit", false, false},
    {"en", "inglês", "RegLangen", false, false},
    {"lt", "lituano", "RegLanglt", false, false},
    {"lv", "letão", "RegLanglv", false, false},
    {"ms", "malaio", "RegLangms", false, false},
    {"mt", "maltês", "RegLangmt", false, false},
    {"nl", "holandês", "RegLangnl", false, false},
    {"no", "norueguês", "RegLangno", false, false},
    {"pl", "polonês", "RegLangpl", false, false},
    {"ro", "romeno", "RegLangro", false, false},
    {"sk", "eslovaco", "RegLangsk", false, false},
    {"pt", "português", "RegLangpt", false, false},
    {"sl", "esloveno", "RegLangsl", false, false},
    {"sq", "albanês", "RegLangsq", false, false},
    {"sv", "sueco", "RegLangsv", false, false},
    {"sw", "suaíle", "RegLangsw", false, false},
    {"tl", "tagalo", "RegLangtl", false, false},
    {"tr", "turco", "RegLangtr", false, false},
    {"ja", "japonês", "RegLangja", true, false},
    {"ar", "árabe", "RegLangar", true, false},
    {"be", "bielo-russo", "RegLanghy", true, false},
    {"zh-CN", "chinês", "RegLangbg", true, false},
    {"ko", "coreano", "RegLangko", true, false},
    {"ka", "georgiano", "RegLangka", true, false},
    {"el", "grego", "RegLangel", true, false},
    {"ru", "russo", "RegLangru", true, false},
    {"th", "tailandês", "RegLangsr", true, false},
    {"fa", "persa", "RegLanghi", true, true},
};

// Storing and lookup both keep the first 300 characters, so two phrases that differ only after
// character 300 count as the same phrase.
QString cut(const QString& s) {
    return s.left(kPhraseLength);
}
QString key(const QString& s) {
    return s.left(kPhraseLength);
}

// "-" (menu separators) and empty texts never count as phrases.
bool isPhrase(const QString& s) {
    return !s.isEmpty() && s != QLatin1String("-");
}

}  // namespace

// Throws std::out_of_range, so langRightToLeft() and any other caller passing a bad index throw
// too.
const LangInfo& langInfo(int index) {
    if (index < 0 || index >= kLangColumns) throw std::out_of_range("language index out of range");
    return kLangs[index];
}

// Exact, case-sensitive byte comparison: "PT" or "pt-BR" give -1.
int langIndex(const QByteArray& code) {
    for (int i = 0; i < kLangColumns; ++i)
        if (code == kLangs[i].code) return i;
    return -1;
}

bool langRightToLeft(int index) {
    const QByteArray code = langInfo(index).code;
    return code == "ar" || code == "fa";
}

QStringList langLabels() {
    QStringList out;
    for (const LangInfo& l : kLangs) out << QString::fromUtf8(l.label);
    return out;
}

// Every single "&" before a non-blank is removed, but only the first letter is reported: "&File
// &Edit" gives "File Edit" and 'F'.
QString stripAccelerator(const QString& text, QChar* letter) {
    if (letter) *letter = QChar();
    if (!text.contains(QLatin1Char('&'))) return text;
    QString out;
    out.reserve(text.size());
    bool found = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone "&" at the end or before a blank is shown as it is.
        if (text[i] != QLatin1Char('&') || i + 1 == text.size() || text[i + 1].isSpace()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == QLatin1Char('&')) {
            out += QStringLiteral("&&");
        } else {
            if (!found && letter) *letter = text[i + 1];
            found = true;
            out += text[i + 1];
        }
        ++i;
    }
    // Without any accelerator the input comes back unchanged, "&&" pairs included.
    return found ? out : text;
}

// Example: ("Reservations", 'V') matches 'v' case-folded and gives "Reser&vations"; with 'z' the
// first letter or digit takes it, giving "&Reservations"; "..." has neither and comes back as it
// is.
QString placeAccelerator(const QString& text, QChar letter) {
    QChar own;
    stripAccelerator(text, &own);
    if (!own.isNull()) return text;
    // Positions of the text that are not part of a literal "&&".
    qsizetype same = -1, first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the character after any "&", so in "&&x" the scan resumes at 'x'.
        if (text[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (!text[i].isLetterOrNumber()) continue;
        if (first < 0) first = i;
        if (!letter.isNull() && text[i].toCaseFolded() == letter.toCaseFolded()) {
            same = i;
            break;
        }
    }
    const qsizetype at = same >= 0 ? same : first;
    if (at < 0) return text;
    QString out = text;
    out.insert(at, QLatin1Char('&'));
    return out;
}

// ---- LangTable ----

int LangCells::count() const {
    // A default-made LangCells holds neither pointer and counts 0.
    return m_packed ? m_packed->count() : m_rows ? int(m_rows->size()) : 0;
}

// No range check on the vector path; callers keep row and lang in range.
QString LangCells::text(int row, int lang) const {
    return m_packed ? m_packed->text(row, lang)
                    : (*m_rows)[std::size_t(row)].text[std::size_t(lang)];
}

// Only the source is locked, since the new object is not yet visible; the pointers are shared, not
// the rows copied.
LangTable::LangTable(const LangTable& other) {
    std::lock_guard lock(other.m_unpack);
    m_rows = other.m_rows;
    m_packed = other.m_packed;
}

LangTable& LangTable::operator=(const LangTable& other) {
    if (this == &other) return *this;
    // The self-check must come first: locking the same non-recursive mutex twice is undefined;
    // scoped_lock takes both in a deadlock-free order.
    std::scoped_lock lock(m_unpack, other.m_unpack);
    m_rows = other.m_rows;
    m_packed = other.m_packed;
    return *this;
}

// Runs the conversion once: m_packed is reset afterwards, so later calls return at once. The
// members are mutable so const readers can unpack.
void LangTable::unpack() const {
    std::lock_guard lock(m_unpack);
    if (!m_packed) return;
    auto rows = std::make_shared<Rows>();
    const int n = m_packed->count();
    rows->reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        LangRow& row = rows->emplace_back();
        row.Traduzido = m_packed->traduzido(i);
        for (int lang = 0; lang < kLangColumns; ++lang)
            row.text[std::size_t(lang)] = m_packed->text(i, lang);
    }
    m_rows = std::move(rows);
    m_packed.reset();
}

int LangTable::rowCount() const {
    std::lock_guard lock(m_unpack);
    // m_rows is never null: it starts as an empty vector and clear() and both assign() overloads
    // replace it with one.
    return m_packed ? m_packed->count() : int(m_rows->size());
}

// The first call on a packed table converts every row.
const LangTable::Rows& LangTable::rows() const {
    unpack();
    return *m_rows;
}

// The snapshot shares the current vector; since edit() copies it whenever it is shared, later
// edits to the table leave this snapshot unchanged.
LangCells LangTable::cells() const {
    std::lock_guard lock(m_unpack);
    LangCells out;
    if (m_packed)
        out.m_packed = m_packed;
    else
        out.m_rows = m_rows;
    return out;
}

LangTable::Rows& LangTable::edit() {
    unpack();
    // use_count counts other LangTable copies and every LangCells still holding the vector, so
    // edits go to a private copy.
    if (m_rows.use_count() > 1) m_rows = std::make_shared<Rows>(*m_rows);
    return *m_rows;
}

int LangTable::appendRow(LangRow row) {
    for (QString& t : row.text) t = cut(t);
    edit().push_back(std::move(row));
    // The lock taken by edit() is released before rowCount() locks again.
    return rowCount() - 1;
}

void LangTable::setText(int row, int lang, const QString& text) {
    // at() throws std::out_of_range for a bad row or language.
    edit().at(std::size_t(row)).text.at(std::size_t(lang)) = cut(text);
}

void LangTable::setTraduzido(int row, bool value) {
    edit().at(std::size_t(row)).Traduzido = value;
}

void LangTable::deleteRow(int row) {
    Rows& rows = edit();
    // Rows after the deleted one shift down by one position.
    rows.erase(rows.begin() + row);
}

void LangTable::clear() {
    std::lock_guard lock(m_unpack);
    m_rows = std::make_shared<Rows>();
    m_packed.reset();
}

void LangTable::assign(Rows rows) {
    // Cut where they stand: the rows are taken over, not copied row by row.
    for (LangRow& r : rows)
        for (QString& t : r.text)
            if (t.size() > kPhraseLength) t = cut(t);
    std::lock_guard lock(m_unpack);
    m_rows = std::make_shared<Rows>(std::move(rows));
    m_packed.reset();
}

// The empty vector stands for "no unpacked rows yet"; counts and cells are read from the packed
// rows.
void LangTable::assign(std::shared_ptr<const PackedLangRows> packed) {
    std::lock_guard lock(m_unpack);
    m_rows = std::make_shared<Rows>();
    m_packed = std::move(packed);
}

// Example: "abc", "Abc", "abd": the case-insensitive pass finds the first two equal and the
// case-sensitive pass orders them, and "abd" comes last. Both collators are built afresh on each
// call.
std::vector<int> LangTable::langptOrder() const {
    const Rows& rows = this->rows();
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    QCollator noCase{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    QCollator withCase{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    withCase.setCaseSensitivity(Qt::CaseSensitive);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& x = rows[std::size_t(a)].text[kLangPt];
        const QString& y = rows[std::size_t(b)].text[kLangPt];
        const int c = noCase.compare(x, y);
        if (c != 0) return c < 0;
        return withCase.compare(x, y) < 0;
    });
    return order;
}

// ---- PhraseLists ----

void PhraseLists::rebuild(const LangTable& table) {
    // Appended phrases are dropped, every index is invalidated, and the counter lets
    // collectedPadrao() tell that the rows changed since loadPadrao().
    std::lock_guard lock(m_mutex);
    m_cells = table.cells();
    m_added.clear();
    ++m_rebuilds;
    for (auto& slot : m_index) slot.reset();
}

int PhraseLists::size() const {
    return m_cells.count() + int(m_added.size());
}

// Example with 10 rows and 2 appended phrases: position 11 in the base list is m_added[1]; in any
// other list it is empty.
QString PhraseLists::at(int lang, int position) const {
    const int rows = m_cells.count();
    if (position < 0 || position >= size()) return {};
    if (position < rows) return m_cells.text(position, lang);
    return lang == kLangPt ? m_added[position - rows] : QString();
}

int PhraseLists::count(int lang) const {
    std::lock_guard lock(m_mutex);
    // Every valid list reports the same size; the hidden column and bad indices give 0.
    if (lang < 0 || lang >= kLangLists) return 0;
    return size();
}

QString PhraseLists::phrase(int lang, int position) const {
    std::lock_guard lock(m_mutex);
    if (lang < 0 || lang >= kLangLists) return {};
    return at(lang, position);
}

// Each index is built on first use and kept until rebuild(); lang must already be checked, since
// the array is indexed without a range check.
const PhraseLists::Index& PhraseLists::index(int lang) const {
    auto& slot = m_index[std::size_t(lang)];
    if (!slot) {
        Index idx;
        idx.reserve(size());
        const int n = size();
        for (int i = 0; i < n; ++i)
            if (const QString s = at(lang, i); isPhrase(s))
                idx.insert(key(s), i);  // later positions overwrite: the last one wins
        slot = std::move(idx);
    }
    return *slot;
}

bool PhraseLists::containsBase(const QString& text) const {
    std::lock_guard lock(m_mutex);
    // Exact comparison, letter case included, on the first 300 characters.
    return index(kLangPt).contains(key(text));
}

bool PhraseLists::appendBase(const QString& text) {
    std::lock_guard lock(m_mutex);
    // False for empty text, "-" and a phrase whose first 300 characters are already indexed.
    if (!isPhrase(text) || index(kLangPt).contains(key(text))) return false;
    m_added << cut(text);
    // The contains() check above has built the base index, so the optional holds a value; with 10
    // rows the first appended phrase lands at position 10.
    m_index[kLangPt]->insert(key(text), size() - 1);
    // Another list's index has no entry for an empty cell: it stays as it is.
    return true;
}

// An empty target cell at the found position, or an appended phrase looked up for a non-base
// target, yields an empty result just as a miss does.
QString PhraseLists::translate(const QString& text, int source, int target) const {
    std::lock_guard lock(m_mutex);
    if (source < 0 || source >= kLangLists || target < 0 || target >= kLangLists || !isPhrase(text))
        return {};
    const int pos = index(source).value(key(text), -1);
    if (pos < 0) return {};
    return at(target, pos);
}

// Each translate() call locks on its own. Example: "Reser&vas" without an exact match is looked up
// as "Reservas", and a found "Reservations" comes back as "Reser&vations".
QString PhraseLists::translateCaption(const QString& text, int source, int target) const {
    const QString exact = translate(text, source, target);
    if (!exact.isEmpty()) return exact;
    QChar letter;
    const QString bare = stripAccelerator(text, &letter);
    if (letter.isNull()) return {};
    const QString found = translate(bare, source, target);
    return found.isEmpty() ? found : placeAccelerator(found, letter);
}

// An out-of-range language falls back to the base list. The base index is taken as it is now, so
// phrases appended later are not found by lookupPadrao().
void PhraseLists::loadPadrao(int current) {
    std::lock_guard lock(m_mutex);
    m_padraoCells = m_cells;
    m_padraoAdded = m_added;
    m_padraoLang = current >= 0 && current < kLangLists ? current : kLangPt;
    m_padraoRebuilds = m_rebuilds;
    m_padraoIndex = index(kLangPt);
    m_padraoMet.clear();
    m_padraoMetKeys.clear();
}

// Example with 10 rows and 2 appended phrases: position 11 gives the second appended phrase only
// when item 1 is the base language.
QString PhraseLists::padraoAt(int position) const {
    const int rows = m_padraoCells.count();
    if (position < 0) return {};
    if (position < rows) return m_padraoCells.text(position, m_padraoLang);
    // Item 1 holds the appended base phrases only when it is the base list.
    if (m_padraoLang == kLangPt && position - rows < m_padraoAdded.size())
        return m_padraoAdded[position - rows];
    return {};
}

// Unknown texts are recorded once per key, so two texts sharing their first 300 characters are
// kept once. A text found with an empty translation is not recorded but still gets the accelerator
// fallback.
QString PhraseLists::lookupPadrao(const QString& text) {
    std::lock_guard lock(m_mutex);
    if (!isPhrase(text)) return {};
    const QString k = key(text);
    const auto it = m_padraoIndex.constFind(k);
    if (it == m_padraoIndex.constEnd()) {
        // Kept once for the next rescue; item 1 has nothing for it.
        if (!m_padraoMetKeys.contains(k)) {
            m_padraoMet << text;
            m_padraoMetKeys.insert(k);
        }
    } else if (const QString found = padraoAt(it.value()); !found.isEmpty()) {
        return found;
    }
    QChar letter;
    const QString bare = stripAccelerator(text, &letter);
    if (letter.isNull()) return {};
    const auto plain = m_padraoIndex.constFind(key(bare));
    const QString found = plain != m_padraoIndex.constEnd() ? padraoAt(plain.value()) : QString();
    return found.isEmpty() ? found : placeAccelerator(found, letter);
}

// Candidates are texts missing from the current base index as written; they are then filtered
// case-folded against the base list and against each other, so with "Salvar" known, "salvar" is
// dropped, and of "OK" and "ok" only the first met stays.
QStringList PhraseLists::collectedPadrao() const {
    std::lock_guard lock(m_mutex);
    // A phrase the base list holds as written is known; the list is folded only for the others.
    // Item 0's rows and appended phrases are all in the base list while its rows are the same.
    QStringList others;
    const Index& base = index(kLangPt);
    const auto consider = [&](const QString& s) {
        if (isPhrase(s) && !base.contains(key(s))) others << s;
    };
    if (m_padraoRebuilds != m_rebuilds) {
        for (int i = 0; i < m_padraoCells.count(); ++i) consider(m_padraoCells.text(i, kLangPt));
        for (const QString& s : m_padraoAdded) consider(s);
    }
    for (const QString& s : m_padraoMet) consider(s);
    if (others.isEmpty()) return {};
    QSet<QString> known;
    const int n = size();
    for (int i = 0; i < n; ++i) known.insert(at(kLangPt, i).toCaseFolded());
    QStringList out;
    for (const QString& s : std::as_const(others))
        if (!known.contains(key(s).toCaseFolded())) {
            known.insert(key(s).toCaseFolded());
            out << s;
        }
    return out;
}

// ---- the dictionary file ----

std::optional<std::vector<LangRow>> readLangFile(const QString& path, QString* error) {
    // Only the first sheet is read; a read failure leaves the error text from the xls reader.
    const auto book = xls::readWorkbook(path, error);
    if (!book) return std::nullopt;
    if (book->empty()) {
        if (error) *error = QStringLiteral("the workbook has no sheet");
        return std::nullopt;
    }
    const xls::SheetData& sheet = book->front();
    auto text = [](const xls::Cell& c) -> QString {
        switch (c.type) {
            case xls::Cell::Type::Text:
                // Any letter case matches: "NULL" and "null" read as empty.
                return c.text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                       : c.text;
            case xls::Cell::Type::Number:
                // 15 significant digits: 3 reads as "3" and 0.5 as "0.5".
                return QString::number(c.number, 'g', 15);
            case xls::Cell::Type::Boolean:
                return c.boolean ? QStringLiteral("True") : QStringLiteral("False");
            case xls::Cell::Type::Date:
                return c.text;
            case xls::Cell::Type::Empty:
                break;
        }
        return {};
    };
    std::vector<LangRow> rows;
    // Column 0 is the flag; language i is read from column i+1.
    for (int r = 1; r < sheet.rows; ++r) {  // row 1 holds the captions
        LangRow row;
        bool any = false;
        for (int lang = 0; lang < kLangColumns; ++lang) {
            row.text[std::size_t(lang)] = text(sheet.cell(r, lang + 1)).left(kPhraseLength);
            any = any || !row.text[std::size_t(lang)].isEmpty();
        }
        // A row with no text is skipped even when its flag is set.
        if (!any) continue;
        // Empty and date flag cells leave Traduzido false.
        const xls::Cell& flag = sheet.cell(r, 0);
        if (flag.type == xls::Cell::Type::Number)
            row.Traduzido = flag.number != 0;
        else if (flag.type == xls::Cell::Type::Boolean)
            row.Traduzido = flag.boolean;
        else if (flag.type == xls::Cell::Type::Text)
            row.Traduzido =
                flag.text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Mirrors the round trip: langpt order, "Null" in any case cleared, texts cut, and rows with no
// text left out.
std::vector<LangRow> rowsAsStored(const LangTable& table) {
    std::vector<LangRow> rows;
    rows.reserve(std::size_t(table.rowCount()));
    for (int r : table.langptOrder()) {
        LangRow row = table.row(r);
        bool any = false;
        for (QString& text : row.text) {
            if (text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0) text.clear();
            text.truncate(kPhraseLength);
            any = any || !text.isEmpty();
        }
        if (any) rows.push_back(std::move(row));
    }
    return rows;
}

bool writeLangFile(const QString& path, const LangTable& table, QString* error) {
    xls::WorkbookWriter book;
    xls::SheetWriter& sheet = book.addSheet(QStringLiteral("Sheet 1"));
    sheet.setText(0, 0, QStringLiteral("Traduzido"), true);
    for (int lang = 0; lang < kLangColumns; ++lang)
        sheet.setText(0, lang + 1, QString::fromUtf8(kLangs[lang].label), true);
    // The caption row takes one of the sheet's rows, hence the +1; on failure nothing is saved.
    if (table.rowCount() + 1 > xls::kMaxRows) {
        if (error) *error = QStringLiteral("too many phrases for one sheet");
        return false;
    }
    int out = 1;
    // The file keeps the Langpt order, not the physical one; empty cells are not written and read
    // back as empty.
    for (int r : table.langptOrder()) {
        const LangRow& row = table.row(r);
        sheet.setBoolean(out, 0, row.Traduzido);
        for (int lang = 0; lang < kLangColumns; ++lang)
            if (!row.text[std::size_t(lang)].isEmpty())
                sheet.setText(out, lang + 1, row.text[std::size_t(lang)]);
        ++out;
    }
    return book.save(path, error);
}

namespace {

// A backslash before any other character, or at the end, is kept as written.
QString unescape(const QByteArray& field) {
    QString s = QString::fromUtf8(field);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Inverse of unescape(): a backslash is doubled first, so a text holding a backslash followed by
// 'n' reads back unchanged.
QByteArray escape(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out.toUtf8();
}

}  // namespace

// Example: a first line "#lang", "pt", "xx", "en" maps columns to 28, -1 and 18; the unknown
// column is ignored, as are cells beyond the named columns. Without an English column every row is
// read as untranslated.
std::vector<LangRow> parseDictionaryTsv(const QByteArray& utf8) {
    // Column -> language; Portuguese and English unless a "#lang" line names the columns.
    std::vector<int> columns{kLangPt, kLangEn};
    std::vector<LangRow> rows;
    bool first = true;
    for (QByteArray line : utf8.split('\n')) {
        // Accepts both LF and CRLF line ends.
        if (line.endsWith('\r')) line.chop(1);
        if (first && line.startsWith("#lang\t")) {
            columns.clear();
            const QList<QByteArray> codes = line.split('\t');
            for (qsizetype c = 1; c < codes.size(); ++c) columns.push_back(langIndex(codes[c]));
            first = false;
            continue;
        }
        first = false;
        if (line.isEmpty()) continue;
        LangRow row;
        const QList<QByteArray> cells = line.split('\t');
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(columns.size()); ++c)
            if (columns[std::size_t(c)] >= 0)
                row.text[std::size_t(columns[std::size_t(c)])] =
                    unescape(cells[c]).left(kPhraseLength);
        // Rows without Portuguese text are dropped.
        if (row.text[kLangPt].isEmpty()) continue;
        row.Traduzido = !row.text[kLangEn].isEmpty();
        rows.push_back(std::move(row));
    }
    return rows;
}

// No "#lang" line is written and only Portuguese and English are kept; rows with empty Portuguese
// are skipped, matching what parseDictionaryTsv() would drop.
QByteArray dictionaryTsv(const LangTable& table) {
    QByteArray out;
    for (int r : table.langptOrder()) {
        const LangRow& row = table.row(r);
        if (row.text[kLangPt].isEmpty()) continue;
        out += escape(row.text[kLangPt]);
        out += '\t';
        out += escape(row.text[kLangEn]);
        out += '\n';
    }
    return out;
}

}  // namespace qv::ui
