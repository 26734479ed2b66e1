/*
 * Reads the option lists from the resource text into a key-to-lines map and edits them, tracking
 * per key how many leading lines came from the program. fromResource turns any parse error into an
 * exception, so a malformed resource throws instead of yielding partial lists.
 */
#include "ui/OptionLists.h"

#include <algorithm>
#include <stdexcept>

#include "ui/UiResources.h"

TListGroupBox TListGroupBox::fromResource() {
    QString error;
    TListGroupBox lists = parse(qv::ui::resources::optionLists(), &error);
    if (!error.isEmpty()) throw std::runtime_error("option lists resource: " + error.toStdString());
    return lists;
}

TListGroupBox TListGroupBox::parse(const QByteArray& utf8, QString* error) {
    TListGroupBox out;
    QString current;
    int lineNo = 0;
    for (QByteArray raw : utf8.split('\n')) {
        ++lineNo;
        if (raw.endsWith('\r')) raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            // Only the first error is kept; the clear below makes a repeated section replace the
            // earlier one.
            if (out.m_lists.count(current) && error && error->isEmpty())
                *error = QStringLiteral("line %1: repeated key %2").arg(lineNo).arg(current);
            out.m_lists[current].clear();
            continue;
        }
        if (current.isEmpty()) {
            if (error && error->isEmpty())
                *error = QStringLiteral("line %1: text before the first key").arg(lineNo);
            continue;
        }
        out.m_lists[current] << line;
    }
    // Every parsed line counts as a program line; lines appendChoices adds later fall outside this
    // count.
    for (const auto& [key, lines] : out.m_lists) out.m_programLines[key] = int(lines.size());
    return out;
}

QStringList TListGroupBox::keys() const {
    QStringList out;
    for (const auto& [k, v] : m_lists) out << k;
    return out;
}

QStringList TListGroupBox::lines(const QString& key) const {
    const auto it = m_lists.find(key);
    return it == m_lists.end() ? QStringList() : it->second;
}

int TListGroupBox::programLines(const QString& key) const {
    const auto it = m_programLines.find(key);
    return it == m_programLines.end() ? 0 : it->second;
}

void TListGroupBox::setLines(const QString& key, const QStringList& lines) {
    m_lists[key] = lines;
    m_programLines[key] = int(lines.size());
}

bool TListGroupBox::setLine(const QString& key, int line, const QString& text) {
    const auto it = m_lists.find(key);
    if (it == m_lists.end() || line < 0) return false;
    while (it->second.size() <= line) it->second << QString();
    it->second[line] = text;
    m_programLines[key] = std::max(m_programLines[key], line + 1);
    return true;
}

bool TListGroupBox::appendChoices(const QString& key, const QStringList& choices) {
    const auto it = m_lists.find(key);
    if (it == m_lists.end()) return false;
    it->second << choices;
    return true;
}

bool TListGroupBox::resetToCaption(const QString& key) {
    const auto it = m_lists.find(key);
    if (it == m_lists.end()) return false;
    if (it->second.size() > 1) it->second.erase(it->second.begin() + 1, it->second.end());
    // Clamps the count to what remains, so a list cut to its caption reports at most 1.
    m_programLines[key] = std::min<int>(m_programLines[key], int(it->second.size()));
    return true;
}
