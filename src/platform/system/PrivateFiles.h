#pragma once

#include <QStringList>

namespace qv::sys {

// The data folder is its owner's only. From this call on, what the process makes is its owner's
// only (files 0600, folders 0700: umask 077); the folder itself and everything under it are
// tightened to the same (symbolic links are left alone). Returns the folders holding what could
// not be tightened.
QStringList makePrivate(const QString& folder);

}  // namespace qv::sys
