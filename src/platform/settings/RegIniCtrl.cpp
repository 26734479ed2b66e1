/*
 * Maps a section-and-key settings interface onto a QSettings object in INI format. Every keyed
 * call turns its section and key into one QSettings key through settingsKey, so a "/" or "\"
 * inside a name never splits it into groups, and "General" in any case addresses the root. Reads
 * go through readString, on which the integer and flag reads parse their text. Writes go through
 * writeString, deleteKey and eraseSection, each of which calls sync at its end to make the file
 * private and flush it at once. A call with an empty section or key is logged and does nothing, or
 * returns its default.
 */
#include "platform/settings/RegIniCtrl.h"

#include <QSettings>

#include "platform/system/Paths.h"

namespace qv::settings {
namespace {

// QSettings reads "/" and "\" as group separators and keeps the keys of [General] at its root.
// Names are escaped with "%XX" for these (and for "%" itself); "General" maps to the root.

bool isGeneral(const QString& section) {
    return section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

QString escapeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // "%" must be escaped too, or names could not come back unchanged: "a%2Fb" is stored as
        // "a%252Fb", which unescapes to "a%2Fb" and not "a/b".
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            out += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A "%" needs two characters after it to form a code; a trailing "%" or "%2" is copied as
        // it stands.
        if (name[i] == QLatin1Char('%') && i + 2 < name.size()) {
            // Upper-cased so a hand-written "%2f" decodes like "%2F".
            const QString code = name.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("25") || code == QLatin1String("2F") ||
                code == QLatin1String("5C")) {
                // Base 16: "25" gives '%', "2F" gives '/' and "5C" gives '\'.
                out += QChar(code.toUShort(nullptr, 16));
                i += 2;
                continue;
            }
        }
        // Any other "%" sequence, such as "%41", is kept literally, because escapeName never
        // produces one.
        out += name[i];
    }
    return out;
}

QStringList unescapeNames(const QStringList& names) {
    QStringList out;
    out.reserve(names.size());
    for (const QString& n : names) out << unescapeName(n);
    return out;
}

// `what` names the calling method in the warning; callers then return their default or do nothing.
bool usable(const QString& section, const QString& key, const char* what) {
    if (section.isEmpty() || key.isEmpty()) {
        qWarning("RegIniCtrl::%s: empty section or key (\"%s\", \"%s\")", what, qPrintable(section),
                 qPrintable(key));
        return false;
    }
    return true;
}

// Example: section "a/b" and key "k" give "a%2Fb/k"; section "general" and key "x" give just "x".
QString settingsKey(const QString& section, const QString& key) {
    return isGeneral(section) ? escapeName(key)
                              : escapeName(section) + QLatin1Char('/') + escapeName(key);
}

}  // namespace

RegIniCtrl::RegIniCtrl() : RegIniCtrl(qv::sys::Paths::settingsFile()) {}

RegIniCtrl::RegIniCtrl(const QString& fileName)
    : m_s(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {
    // A format error only warns; the object stays usable on whatever QSettings managed to read.
    if (m_s->status() == QSettings::FormatError)
        qWarning("RegIniCtrl: %s is not a valid settings file; its unreadable lines are ignored",
                 qPrintable(fileName));
}

RegIniCtrl::~RegIniCtrl() = default;

QString RegIniCtrl::readString(const QString& section, const QString& key,
                               const QString& def) const {
    if (!usable(section, key, "readString")) return def;
    const QVariant v = m_s->value(settingsKey(section, key));
    // An absent key gives an invalid QVariant, which returns the caller's default.
    if (!v.isValid()) return def;
    // A hand-edited value with commas reads as a list.
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void RegIniCtrl::writeString(const QString& section, const QString& key, const QString& value) {
    if (!usable(section, key, "writeString")) return;
    m_s->setValue(settingsKey(section, key), value);
    sync();
}

int RegIniCtrl::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    // Trimmed first, so " 42 " reads as 42; an absent key reads as "", which fails toInt and gives
    // def, as does "abc".
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

void RegIniCtrl::writeInteger(const QString& section, const QString& key, int value) {
    // Stored as decimal text, so readString returns the same number that readInteger parses.
    writeString(section, key, QString::number(value));
}

bool RegIniCtrl::readBool(const QString& section, const QString& key, bool def) const {
    // Example: "TRUE" gives true, "2" gives true, "0" gives false, and "yes" or an absent key
    // gives def.
    const QString text = readString(section, key).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok ? n != 0 : def;
}

void RegIniCtrl::writeBool(const QString& section, const QString& key, bool value) {
    // Written as "1" or "0", which readBool reads back through its number path.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool RegIniCtrl::valueExists(const QString& section, const QString& key) const {
    // The short-circuit means empty names warn and return false without touching the file.
    return usable(section, key, "valueExists") && m_s->contains(settingsKey(section, key));
}

bool RegIniCtrl::sectionExists(const QString& section) const {
    if (section.isEmpty()) return false;
    // [General]'s keys live at the root, so the section exists when the root has any keys.
    if (isGeneral(section)) return !m_s->childKeys().isEmpty();
    // childGroups lists escaped names, so the lookup uses the escaped section; it is
    // case-sensitive, unlike the "General" test.
    return m_s->childGroups().contains(escapeName(section));
}

QStringList RegIniCtrl::readSection(const QString& section) const {
    if (section.isEmpty()) return {};
    if (isGeneral(section)) return unescapeNames(m_s->childKeys());
    // The group must be closed again before any other call, because settingsKey builds keys
    // relative to the root.
    m_s->beginGroup(escapeName(section));
    const QStringList keys = m_s->childKeys();
    m_s->endGroup();
    return unescapeNames(keys);
}

QStringList RegIniCtrl::sections() const {
    QStringList out;
    // "General" is listed first, and only when the root holds keys; the group names follow
    // unescaped.
    if (!m_s->childKeys().isEmpty()) out << QStringLiteral("General");
    out += unescapeNames(m_s->childGroups());
    return out;
}

void RegIniCtrl::deleteKey(const QString& section, const QString& key) {
    if (!usable(section, key, "deleteKey")) return;
    m_s->remove(settingsKey(section, key));
    sync();
}

void RegIniCtrl::eraseSection(const QString& section) {
    if (section.isEmpty()) return;
    if (isGeneral(section)) {
        // Root keys are removed one by one, so the other sections' groups stay in place.
        for (const QString& k : m_s->childKeys()) m_s->remove(k);
    } else {
        // Removing the group name removes the section together with all of its keys.
        m_s->remove(escapeName(section));
    }
    sync();
}

void RegIniCtrl::sync() {
    // The file holds the database key: made private before its first write, and kept so.
    qv::sys::Paths::makePrivateFile(m_s->fileName());
    m_s->sync();
    // The status is checked after the flush, so only a failed write is reported; callers are not
    // told of it.
    if (m_s->status() == QSettings::AccessError)
        qWarning("RegIniCtrl: cannot write the settings file %s", qPrintable(m_s->fileName()));
}

QString RegIniCtrl::fileName() const {
    return m_s->fileName();
}

}  // namespace qv::settings
