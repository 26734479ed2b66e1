#pragma once

#include <QString>
#include <optional>

#include "ui/LangTable.h"

// The dictionary's compact cache: the rows readLangFile gives, stored as UTF-16 in one binary file
// of the data folder's cache folder (the texts read from it point into its bytes, kept while the
// process runs), with the workbook's identity as the file system gives it
// (device, inode, size, modification and change times) and a checksum of their own. A start
// reads the cache when it names the workbook as it is now; a missing, stale or damaged cache is
// read from the workbook and written again (a temporary file renamed over it, private to its
// owner).
namespace qv::ui {

// The data folder's "cache/lang.cache".
QString langCacheFile();

// The dictionary at `path`, through the cache at `cacheFile`; from a sound cache the table's rows
// stay packed in the cache's bytes until asked for.
std::optional<LangTable> readLangFileCached(const QString& path,
                                            const QString& cacheFile = langCacheFile(),
                                            QString* error = nullptr);

// Writes the cache of the workbook at `path` as the file system names it now, holding `rows`:
// the rows that workbook reads back as.
void writeLangCache(const QString& path, const std::vector<LangRow>& rows,
                    const QString& cacheFile = langCacheFile());

}  // namespace qv::ui
