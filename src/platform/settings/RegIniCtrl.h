#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSettings;

// The program's settings store: sections and keys with text values, kept in the settings file
// of qv::sys::Paths::settingsFile(). Flags are written as "0"/"1". Names are kept as written
// (case, "/" and backslashes included); the section "General" (any case) is the file's [General].
namespace qv::settings {

class RegIniCtrl {
public:
    RegIniCtrl();                                  // on Paths::settingsFile()
    explicit RegIniCtrl(const QString& fileName);  // on another file
    ~RegIniCtrl();

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    void writeInteger(const QString& section, const QString& key, int value);
    // "1" (or any non-zero number, or "True") is true.
    bool readBool(const QString& section, const QString& key, bool def = false) const;
    void writeBool(const QString& section, const QString& key, bool value);

    bool valueExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    QStringList readSection(const QString& section) const;  // the keys of a section
    QStringList sections() const;
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_s;
};

// A classic INI file ([SECTION] / Key=Value), read and written as text with its order kept.
// Used for the station file "Quarvel.Ini". Section and key names compare case-insensitively.
// Comments (";", "#"), blank lines and lines that are not Key=Value are kept as they are; keys
// before the first section belong to the section "". Keys and values are read without the
// spaces around them; values are otherwise kept as written (backslashes included). The first of
// duplicate keys wins. A write with a line break or a misplaced "=", "[" or "]" is refused.
class IniFile {
public:
    explicit IniFile(const QString& fileName);  // reads the file when it exists
    bool exists() const;                        // the file existed when read (or was saved)
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    bool valueExists(const QString& section, const QString& key) const;
    void deleteKey(const QString& section, const QString& key);
    // Writes the file through a temporary file and a rename. False (with the reason in
    // errorString) when it cannot be written.
    bool save();
    QString errorString() const;
    QString fileName() const;

private:
    // line: the text as read, written back while the entry is unchanged. An entry without a key
    // is a comment, blank or unparsed line.
    struct Entry {
        QString key, value, line;
    };
    struct Section {
        QString name, header;
        std::vector<Entry> entries;
    };
    std::vector<Section> m_sections;
    QString m_file, m_error;
    bool m_exists = false;
    bool m_readFailed = false;  // never overwrite a file that could not be read
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    const Entry* findEntry(const QString& section, const QString& key) const;
    void read();
    bool refuse(const QString& why);
};

}  // namespace qv::settings
