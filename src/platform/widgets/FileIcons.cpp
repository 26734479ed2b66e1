/*
 * Gives icons and type names from the file system entry and the file name alone: a root shows a
 * drive, a directory a folder, anything else a file.
 */
#include "platform/widgets/FileIcons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace qv::widgets {

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    return icon(File);
}

QString NameOnlyFileIcons::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);  // folders, drives, links: no read
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // The readable MIME description, or the MIME name when the description is empty.
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

NameOnlyFileIcons& nameOnlyFileIcons() {
    static NameOnlyFileIcons icons;
    return icons;
}

}  // namespace qv::widgets
