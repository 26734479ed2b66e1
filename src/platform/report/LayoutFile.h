#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

#include "platform/report/Model.h"

// The layout file (".dft"): JSON, described in LAYOUT_FORMAT.md beside this header.
namespace qv::report {

// A layout that cannot be read or written. The message names the file and the item.
class LayoutError : public std::runtime_error {
public:
    LayoutError(const QString& file, const QString& item, const QString& problem,
                bool writing = false);
    QString file() const { return m_file; }
    QString item() const { return m_item; }
    QString problem() const { return m_problem; }
    QString message() const { return m_message; }
    // The file holds the layout of the document found, not of the one wanted.
    static LayoutError otherDocument(const QString& file, const QString& found);

private:
    QString m_file, m_item, m_problem, m_message;
};

// What a layout may weigh. The layouts of the program weigh a few dozen kilobytes; the limit
// leaves room for pictures (a logo) and refuses a file whose reading and printing would not end.
inline constexpr qint64 kMaxLayoutFileBytes = 2 * 1024 * 1024;
// The longest fixed text (a label's, a memo's, the title): more than a page of small print holds.
inline constexpr int kMaxLayoutText = 20000;

struct LoadOptions {
    // Called for every data view of the file; throws (any std::exception) to refuse it.
    std::function<void(const DataView&)> checkView;
    // Non-empty: a layout saved for another document is refused.
    QString document;
};

QByteArray toJson(const Layout& layout);
// Reads a layout; every unknown, missing or ill-typed item, and a fixed text longer than
// kMaxLayoutText, is an error (LayoutError).
Layout fromJson(const QByteArray& json, const QString& fileName, const LoadOptions& options = {});
// A file larger than kMaxLayoutFileBytes, or not a regular file, is refused before it is read.
Layout loadLayout(const QString& path, const LoadOptions& options = {});
// Writes through a temporary file renamed over the target, so that a failed save leaves the
// older file whole. Throws LayoutError.
void saveLayout(const Layout& layout, const QString& path);

// Loads the file into held. When it cannot be read, shows a message naming the file and what is
// wrong (through the dialog host) and leaves held as it was; returns whether it loaded.
bool loadLayoutInto(Layout& held, const QString& path, const LoadOptions& options = {});

}  // namespace qv::report
