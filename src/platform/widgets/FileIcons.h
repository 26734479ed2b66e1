#pragma once

#include <QFileIconProvider>

namespace qv::widgets {

// Icons and kinds of the files a file dialog or a folder tree lists, told from their names and
// the file system's entry alone. The default providers guess the kind of a file from its first
// bytes, opening every file of the folder shown (again at each change of the folder): a database
// file among them would lose the locks its connections hold.
class NameOnlyFileIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// The one provider the program's file dialogs and folder trees share.
NameOnlyFileIcons& nameOnlyFileIcons();

}  // namespace qv::widgets
