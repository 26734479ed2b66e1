// Nothing of the old outside libraries is written: the loaders answer true, the logo folder is
// the one thing made in the data folder, private, and amounts keep their decimal separator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "finance/boleto/Libraries.h"
#include "platform/system/Paths.h"

using namespace qv::boleto;

TEST(BoletoLibraries, OnlyTheLogoFolderIsMade) {
    // The test's own fresh data folder.
    const QDir dir(qv::sys::Paths::dataDir());
    const QLocale before;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    EXPECT_TRUE(LoadACBrDLL());
    EXPECT_TRUE(InstallCobreBemX());
    InstallQRPdfDLL();
    const QString logos = InstallCobrIMGs();
    EXPECT_EQ(InstallCobrIMGs(), logos);  // a second call finds it

    QStringList after = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& e : entries) after.removeAll(e);
    EXPECT_EQ(after, QStringList{QStringLiteral("CobrIMGs")});
    const QFileInfo info(logos);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(QDir(logos).isEmpty());
    EXPECT_EQ(QLocale().decimalPoint(), before.decimalPoint());
}
