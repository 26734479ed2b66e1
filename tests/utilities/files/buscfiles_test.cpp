/*
 * Tests for the file-search window TBuscFiles: its size text, how it sorts volumes by file system
 * and mount point, and a search that it runs from start to end within one call. Each search test
 * builds a folder tree with touch and starts the search with BtnProcFIniciaClick. It then reads
 * the rows of ListViewProcF, where row picks one row by the file name in column 0, and checks the
 * counters and buttons. The first search test also creates TComponentes and TDM, so the open
 * database shows up among the hits.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"
#include "utilities/BuscFiles.h"

namespace {

// Makes the parent folders first, then writes one byte, so every hit is a real file that is not
// empty.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

// Returns the first top-level row whose column 0 equals the name, or nullptr; callers assert on it
// before using it.
QTreeWidgetItem* row(TBuscFiles& w, const QString& name) {
    for (int i = 0; i < w.ListViewProcF->topLevelItemCount(); ++i)
        if (w.ListViewProcF->topLevelItem(i)->text(0) == name)
            return w.ListViewProcF->topLevelItem(i);
    return nullptr;
}

}  // namespace

// The cases show the limits. Up to 1024 the text stays in bytes, and 1025 becomes "1 KB".
// 1536/1024 = 1.5 is written "1,5" with a comma. 1048576 is still "1024 KB" and one byte more is
// "1 MB". 3221225472 = 3·1024³ gives "3 GB".
TEST(FormataTamanhoArquivo, SizesReadInBytesKilobytesMegabytesAndGigabytes) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},        {500, "500 bytes"}, {1024, "1024 bytes"},
                 {1025, "1 KB"},        {1536, "1,5 KB"},   {2048, "2 KB"},
                 {1048576, "1024 KB"},  {1048577, "1 MB"},  {1073741824, "1024 MB"},
                 {3221225472LL, "3 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(TBuscFiles::FormataTamanhoArquivo(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// The mount point matters as well as the file system: ext4 at "/" is Fixo, but under /run/media it
// is Removivel.
TEST(DriveKinds, VolumesAreSortedByTheirFileSystemAndPlace) {
    using T = TBuscFiles::Tipo;
    const struct {
        const char *fs, *root;
        T tipo;
    } cases[] = {{"nfs4", "/mnt/x", T::Remoto},
                 {"cifs", "/mnt/y", T::Remoto},
                 {"fuse.sshfs", "/mnt/z", T::Remoto},
                 {"iso9660", "/mnt/cd", T::CDROM},
                 {"udf", "/mnt/dvd", T::CDROM},
                 {"vfat", "/media/ana/PEN", T::Removivel},
                 {"ext4", "/run/media/ana/D", T::Removivel},
                 {"ext4", "/", T::Fixo},
                 {"tmpfs", "/tmp", T::RAM}};
    for (const auto& c : cases)
        EXPECT_EQ(TBuscFiles::TipoDe(QLatin1String(c.fs), QLatin1String(c.root), QString()), c.tipo)
            << c.fs << " " << c.root;
    // This uses the real volumes of the running machine: the /proc and /sys pseudo file systems
    // must never be listed.
    for (const TBuscFiles::Volume& v : TBuscFiles::Volumes()) {
        EXPECT_FALSE(v.raiz.startsWith(QLatin1String("/proc"))) << qPrintable(v.raiz);
        EXPECT_FALSE(v.raiz.startsWith(QLatin1String("/sys"))) << qPrintable(v.raiz);
    }
}

// A search for "*.ABS": the open database is in use and cannot be chosen, a read-only file is
// inactive, a link loop ends, folders named "assembly" are left out.
TEST(BuscaArquivos, TheOpenDatabaseAndReadOnlyFilesCannotBeChosen) {
    TComponentes comp;
    TDM dm;
    // Opens Quarvel.ABS in dataDir, so the search finds it already in use.
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.IBD.connected());
    const QString root = qvtest::dataDir();
    touch(root + QStringLiteral("/outros/Velho.abs"));
    touch(root + QStringLiteral("/outros/Leitura.ABS"));
    // An owner-read-only file cannot be written, so its row reads "Somente leitura" and "Inativo".
    QFile::setPermissions(root + QStringLiteral("/outros/Leitura.ABS"), QFile::ReadOwner);
    // The folder is left out only under the exact lowercase name: "Assembly/Achado.ABS" is still
    // expected.
    touch(root + QStringLiteral("/assembly/Escondido.ABS"));
    touch(root + QStringLiteral("/Assembly/Achado.ABS"));
    QDir().mkpath(root + QStringLiteral("/laco"));
    // A link from inside the tree back to its root makes a cycle; the search must still end.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/laco/volta")));

    TBuscFiles w(QStringLiteral("Normal"), QStringLiteral("*.ABS"),
                 QStringLiteral("Banco de Dados"), false, true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Procura de arquivos"));
    w.setPastaAtual(root);
    w.BtnProcFIniciaClick();
    // The search runs to its end within the click, so it is no longer running when the call
    // returns.
    EXPECT_FALSE(w.procurando());
    QStringList names;
    for (int i = 0; i < w.ListViewProcF->topLevelItemCount(); ++i)
        names << w.ListViewProcF->topLevelItem(i)->text(0);
    names.sort();
    // "Velho.abs" matches "*.ABS", so the pattern ignores case. "Escondido.ABS" is absent because
    // its folder was skipped.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Achado.ABS"), QStringLiteral("Leitura.ABS"),
                                  QStringLiteral("Quarvel.ABS"), QStringLiteral("Velho.abs")}));
    EXPECT_EQ(w.LabelQtdFiles->text(), QStringLiteral("4"));

    QTreeWidgetItem* db = row(w, QStringLiteral("Quarvel.ABS"));
    ASSERT_TRUE(db);
    // Column 5 holds the state. Column 0's background colour marks the open database apart from
    // the read-only row.
    EXPECT_EQ(db->text(5), QStringLiteral("Em uso"));
    EXPECT_EQ(db->background(0).color(), QColor(240, 255, 248));
    w.ListViewProcF->setCurrentItem(db);
    // A row that cannot be chosen hides the Abrir button.
    EXPECT_TRUE(w.BtnProcFAbrir->isHidden());

    QTreeWidgetItem* ro = row(w, QStringLiteral("Leitura.ABS"));
    ASSERT_TRUE(ro);
    EXPECT_EQ(ro->text(4), QStringLiteral("Somente leitura"));
    EXPECT_EQ(ro->text(5), QStringLiteral("Inativo"));
    EXPECT_EQ(ro->background(0).color(), QColor(255, 230, 231));
    w.ListViewProcF->setCurrentItem(ro);
    EXPECT_TRUE(w.BtnProcFAbrir->isHidden());

    QTreeWidgetItem* other = row(w, QStringLiteral("Velho.abs"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text(5), QStringLiteral("Disponível"));
    w.ListViewProcF->setCurrentItem(other);
    EXPECT_FALSE(w.BtnProcFAbrir->isHidden());
    // The choice is returned as the full path, not the name shown in the row.
    EXPECT_EQ(w.arquivoSelecionado(), root + QStringLiteral("/outros/Velho.abs"));
}

// A machine that lists no volume (a chroot, a container) still searches the folder shown.
TEST(BuscaArquivos, WithoutVolumesTheCurrentFolderIsSearched) {
    TComponentes comp;
    const QString root = qvtest::tempPath(QStringLiteral("sem"));
    touch(root + QStringLiteral("/a/x.ABS"));
    TBuscFiles w(QStringLiteral("Normal"), QStringLiteral("*.ABS"), QString(), false, true);
    // An empty drive list stands for a machine that lists no volumes.
    w.DriveListProcF->clear();
    w.setPastaAtual(root);
    w.BtnProcFIniciaClick();
    EXPECT_EQ(w.qtdArquivos(), 1);
    EXPECT_FALSE(w.procurando());

    // Nor volume nor folder: the search ends at once, ready for another.
    w.setPastaAtual(root + QStringLiteral("/nenhuma"));
    // The folder does not exist, so the search ends at once and the start button is enabled again.
    w.BtnProcFIniciaClick();
    EXPECT_FALSE(w.procurando());
    EXPECT_TRUE(w.BtnProcFInicia->isEnabled());
}

TEST(BuscaArquivos, CancelStopsAfterTheFolderBeingListed) {
    TComponentes comp;
    const QString root = qvtest::tempPath(QStringLiteral("arvore"));
    for (const char* d : {"a", "b", "c", "a/d"})
        touch(root + QLatin1Char('/') + QLatin1String(d) + QStringLiteral("/x.ABS"));
    TBuscFiles w(QStringLiteral("Normal"), QStringLiteral("*.ABS"), QString(), false, true);
    w.setPastaAtual(root);
    // Runs after each folder is listed. Cancelling after the second folder (the root, which has no
    // file, then one subfolder) leaves exactly one hit.
    w.aposPasta = [&](const QString&) {
        if (w.qtdPastas() == 2) w.BtnProcFCancela->click();
    };
    w.BtnProcFIniciaClick();
    EXPECT_EQ(w.qtdPastas(), 2);
    EXPECT_EQ(w.qtdArquivos(), 1);
    EXPECT_FALSE(w.procurando());
    EXPECT_TRUE(w.BtnProcFInicia->isEnabled());
}
