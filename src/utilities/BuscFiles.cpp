/*
 * A file-search dialog with two modes, chosen by whether modo is exactly "Backup". In Backup mode
 * it hides the criteria panel, lists the data folder's Backups subfolder newest first, and hands
 * the chosen file to CompUtilities::RestauraBackUp. In the other mode the user picks volumes,
 * filtered by kind from the mounted-volume list, then a folder and masks. The walk runs on the GUI
 * thread and calls processEvents after each file, so Cancel can clear m_procurando, the flag every
 * loop checks. NewBuscWinProcF builds the dialog on the stack and registers it in
 * CompUtilities::BuscFiles while it runs, so a successful restore can close it.
 */
#include "utilities/BuscFiles.h"

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/DMData.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/FileIcons.h"
#include "platform/widgets/WindowFit.h"
#include "ui/CompSystem.h"
#include "ui/MainWindowLink.h"
#include "ui/MenuImages.h"
#include "ui/Translate.h"
#include "utilities/CompUtilities.h"

using qv::ui::lang;

namespace {

// Column indexes of the result list. Situacao is last, which the row-colouring loop relies on.
enum Coluna { Nome, Diretorio, Data, Tamanho, Atributos, Situacao };

// Folders of the running system that hold no user files (and loop or block when walked).
bool pastaDoSistema(const QString& path) {
    // A path is skipped when it equals one of these folders or lies under one. cleanPath makes
    // "/proc/" match too, while "/devices" does not.
    static const QStringList skip{QStringLiteral("/proc"), QStringLiteral("/sys"),
                                  QStringLiteral("/dev"), QStringLiteral("/run")};
    const QString p = QDir::cleanPath(path);
    for (const QString& s : skip)
        if (p == s || p.startsWith(s + QLatin1Char('/'))) return true;
    return false;
}

QString comBarra(const QString& folder) {
    // "/home/u" becomes "/home/u/"; "/" stays "/".
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString bancoAberto() {
    // Empty when there is no DMData or no connection, and an empty name never matches in
    // mesmoArquivo.
    if (!qv::hasPart<DMData>()) return {};
    const DMData& dm = qv::part<DMData>();
    return dm.IBD.connected() ? dm.IBD.fileName() : QString();
}

// Not writable by this user; for a file of one's own, its owner's write right is what counts
// (the superuser may write anything).
bool somenteLeitura(const QFileInfo& fi) {
    // For the effective user's own file only the owner write bit decides, so a 0444 file owned by
    // the running user reads as read-only even for root. Other files use isWritable.
    if (fi.ownerId() == ::geteuid()) return !(fi.permissions() & QFile::WriteOwner);
    return !fi.isWritable();
}

bool mesmoArquivo(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    // canonicalFilePath is empty for a file that does not exist, so two missing paths never
    // compare equal. Links are resolved before comparing.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

}  // namespace

QString TBuscFiles::FormataTamanhoArquivo(qint64 bytes) {
    // An empty formatted number becomes "0".
    auto fmt = [](double v, const char* unidade) {
        QString n = qv::fmt::formatFloat(QStringLiteral("#.##"), v);
        if (n.isEmpty()) n = QStringLiteral("0");
        return n + QLatin1Char(' ') + QLatin1String(unidade);
    };
    // The thresholds are strict. Exactly 1048576 bytes is not above the MB limit and shows as 1024
    // KB, and exactly 1024 bytes shows as "1024 bytes".
    if (bytes > 1073741824LL) return fmt(double(bytes) / 1073741824.0, "GB");
    if (bytes > 1048576LL) return fmt(double(bytes) / 1048576.0, "MB");
    if (bytes <= 1024) return fmt(double(bytes), "bytes");
    return fmt(double(bytes) / 1024.0, "KB");
}

TBuscFiles::Tipo TBuscFiles::TipoDe(const QString& fs, const QString& root, const QString& device) {
    static const QStringList rede{QStringLiteral("nfs"),   QStringLiteral("nfs4"),
                                  QStringLiteral("cifs"),  QStringLiteral("smb3"),
                                  QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"),
                                  QStringLiteral("sshfs")};
    const QString t = fs.toLower();
    // Tests run in order: network types, optical types, memory types, mounts under /media or
    // /run/media, then the kernel flag. The first test that matches decides.
    if (rede.contains(t)) return Tipo::Remoto;
    if (t == QLatin1String("iso9660") || t == QLatin1String("udf")) return Tipo::CDROM;
    if (t == QLatin1String("tmpfs") || t == QLatin1String("ramfs")) return Tipo::RAM;
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
        return Tipo::Removivel;
    // A block device the kernel calls removable.
    QString dev = QFileInfo(device).canonicalFilePath();
    // A device outside /dev, such as a virtual mount, is counted as Fixo.
    if (dev.startsWith(QLatin1String("/dev/"))) {
        QString name = dev.mid(5);
        // There are at most two tries. A partition such as sda1 has no removable file, so its
        // parent folder's name, sda, is read next.
        for (int i = 0; i < 2 && !name.isEmpty(); ++i) {
            QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(name));
            if (f.open(QIODevice::ReadOnly))
                return f.readAll().trimmed() == "1" ? Tipo::Removivel : Tipo::Fixo;
            // A partition: its disk holds the flag.
            const QString parent =
                QFileInfo(QStringLiteral("/sys/class/block/%1/..").arg(name)).canonicalFilePath();
            name = QFileInfo(parent).fileName();
        }
    }
    return Tipo::Fixo;
}

QList<TBuscFiles::Volume> TBuscFiles::Volumes() {
    static const QStringList pseudo{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),      QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),     QStringLiteral("bpf"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("squashfs"),
        QStringLiteral("nsfs"),       QStringLiteral("efivarfs"),    QStringLiteral("rpc_pipefs")};
    QList<Volume> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString fs = QString::fromUtf8(s.fileSystemType());
        // Invalid volumes, pseudo file system types and mounts under system folders are left out.
        if (!s.isValid() || pseudo.contains(fs.toLower()) || pastaDoSistema(s.rootPath())) continue;
        Volume v;
        v.raiz = s.rootPath();
        // The label shows the display name followed by the root in parentheses, unless the two are
        // the same.
        v.nome = s.displayName() == s.rootPath()
                     ? s.rootPath()
                     : s.displayName() + QStringLiteral(" (") + s.rootPath() + QLatin1Char(')');
        v.tipo = TipoDe(fs, s.rootPath(), QString::fromUtf8(s.device()));
        out << v;
    }
    return out;
}

TBuscFiles::TBuscFiles(const QString& modo, const QString& mask, const QString& fileTipo,
                       bool maskAtivo, bool subFolders, QWidget* parent)
    : QDialog(parent ? parent : qv::ui::mainWindow()), m_backup(modo == QLatin1String("Backup")) {
    setObjectName(QStringLiteral("TBuscFiles"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setWindowTitle(
        m_backup ? lang(QStringLiteral("Lista de Backups (Cópias de Segurança do Banco de Dados)"))
                 : lang(QStringLiteral("Procura de arquivos")));
    setWindowIcon(qv::ui::MenuListaImagens(64));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    // The search criteria.
    PanelProcF1 = new QWidget(this);
    PanelProcF1->setObjectName(QStringLiteral("PanelProcF1"));
    auto* g = new QGridLayout(PanelProcF1);
    g->setContentsMargins(2, 2, 2, 2);
    auto* lDisp = new QLabel(lang(QStringLiteral("Disposistivos do sistema")), PanelProcF1);
    g->addWidget(lDisp, 0, 0);
    auto* lPasta = new QLabel(lang(QStringLiteral("Diretório de pesquisa atual:")), PanelProcF1);
    g->addWidget(lPasta, 0, 1);
    LabelPastaAtual = new QLabel(PanelProcF1);
    LabelPastaAtual->setObjectName(QStringLiteral("LabelPastaAtual"));
    g->addWidget(LabelPastaAtual, 0, 2, 1, 3);
    auto* lTipo = new QLabel(lang(QStringLiteral("Tipo de arquivo:")), PanelProcF1);
    g->addWidget(lTipo, 1, 1);
    auto* tipo = new QLabel(fileTipo, PanelProcF1);
    tipo->setObjectName(QStringLiteral("LabelFileTipo"));
    g->addWidget(tipo, 1, 2);
    auto* lMask = new QLabel(lang(QStringLiteral("&Máscaras:")), PanelProcF1);
    MaskEdit = new QLineEdit(mask, PanelProcF1);
    MaskEdit->setObjectName(QStringLiteral("MaskEdit"));
    MaskEdit->setFixedWidth(121);
    MaskEdit->setEnabled(maskAtivo);
    lMask->setBuddy(MaskEdit);
    g->addWidget(lMask, 1, 3);
    g->addWidget(MaskEdit, 1, 4);
    // Index order matches the checks in CheckBoxDispClick: 0 removable, 1 fixed, 2 remote, 3
    // optical. Fixed and remote start checked.
    const char* caixas[4] = {"&Removíveis", "Fi&xos", "Remo&tos", "&CDROM"};
    auto* linha = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        CheckBoxDisp[i] = new QCheckBox(lang(QString::fromUtf8(caixas[i])), PanelProcF1);
        CheckBoxDisp[i]->setObjectName(QStringLiteral("CheckBoxDisp%1").arg(i + 1));
        CheckBoxDisp[i]->setChecked(i == 1 || i == 2);
        connect(CheckBoxDisp[i], &QCheckBox::clicked, this, [this] { CheckBoxDispClick(); });
        linha->addWidget(CheckBoxDisp[i]);
    }
    SubFolder = new QCheckBox(lang(QStringLiteral("&Pesquisar nos subdiretórios?")), PanelProcF1);
    SubFolder->setObjectName(QStringLiteral("SubFolder"));
    SubFolder->setLayoutDirection(Qt::RightToLeft);
    SubFolder->setChecked(subFolders);
    linha->addWidget(SubFolder);
    linha->addStretch();
    g->addLayout(linha, 2, 1, 1, 4);
    BtnProcFInicia = new QPushButton(lang(QStringLiteral("&Iniciar procura")), PanelProcF1);
    BtnProcFInicia->setObjectName(QStringLiteral("BtnProcFInicia"));
    BtnProcFInicia->setToolTip(lang(QStringLiteral("Inicia a procura por arquivos")));
    BtnProcFInicia->setFixedSize(155, 25);
    BtnProcFCancela = new QPushButton(lang(QStringLiteral("Ca&ncelar procura")), PanelProcF1);
    BtnProcFCancela->setObjectName(QStringLiteral("BtnProcFCancela"));
    BtnProcFCancela->setToolTip(lang(QStringLiteral("Cancela a procura por arquivos")));
    BtnProcFCancela->setFixedSize(155, 25);
    BtnProcFCancela->setEnabled(false);
    connect(BtnProcFInicia, &QPushButton::clicked, this, [this] { BtnProcFIniciaClick(); });
    connect(BtnProcFCancela, &QPushButton::clicked, this, [this] { BtnProcFCancelaClick(); });
    g->addWidget(BtnProcFInicia, 0, 5);
    g->addWidget(BtnProcFCancela, 1, 5);
    Animacao = new QProgressBar(PanelProcF1);
    Animacao->setObjectName(QStringLiteral("GIFAnimProcF1"));
    // A 0..0 range makes the bar run as a busy indicator instead of showing a percent.
    Animacao->setRange(0, 0);  // busy
    Animacao->setTextVisible(false);
    Animacao->setFixedSize(50, 12);
    Animacao->hide();
    g->addWidget(Animacao, 2, 5);
    DriveListProcF = new QListWidget(PanelProcF1);
    DriveListProcF->setObjectName(QStringLiteral("DriveListProcF"));
    DriveListProcF->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DriveListProcF->setFixedWidth(140);
    DriveListProcF->setMinimumHeight(157);
    g->addWidget(DriveListProcF, 3, 0);
    m_fs = new QFileSystemModel(this);
    // Kinds and icons from the names: the tree never opens a file of the folders it lists.
    m_fs->setIconProvider(&qv::widgets::nameOnlyFileIcons());
    // The tree lists folders only, hidden ones included. Only its name column stays visible.
    m_fs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    DirectoryListBoxProcF = new QTreeView(PanelProcF1);
    DirectoryListBoxProcF->setObjectName(QStringLiteral("DirectoryListBoxProcF"));
    DirectoryListBoxProcF->setModel(m_fs);
    for (int c = 1; c < m_fs->columnCount(); ++c) DirectoryListBoxProcF->hideColumn(c);
    DirectoryListBoxProcF->setHeaderHidden(true);
    DirectoryListBoxProcF->setIndentation(19);
    DirectoryListBoxProcF->setMinimumHeight(157);
    g->addWidget(DirectoryListBoxProcF, 3, 1, 1, 5);
    connect(DriveListProcF, &QListWidget::itemSelectionChanged, this,
            [this] { DriveListProcFChange(); });
    connect(DirectoryListBoxProcF->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                if (i.isValid()) setPastaAtual(m_fs->filePath(i));
            });
    raiz->addWidget(PanelProcF1);

    // The list.
    ListViewProcF = new QTreeWidget(this);
    ListViewProcF->setObjectName(QStringLiteral("ListViewProcF"));
    ListViewProcF->setRootIsDecorated(false);
    ListViewProcF->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewProcF->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewProcF->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(255,255,249); }"));
    QStringList titulos{lang(QStringLiteral("Nome")), lang(QStringLiteral("Diretório")),
                        lang(QStringLiteral("Data")), lang(QStringLiteral("Tamanho")),
                        lang(QStringLiteral("Atributos"))};
    // Backup mode sets five widths, leaving the hidden sixth column at its default.
    QList<int> larguras =
        m_backup ? QList<int>{155, 295, 130, 80, 110} : QList<int>{100, 210, 130, 80, 110, 100};
    titulos << lang(QStringLiteral("Situação"));
    ListViewProcF->setHeaderLabels(titulos);
    for (int c = 0; c < larguras.size(); ++c) ListViewProcF->setColumnWidth(c, larguras[c]);
    // In mode "Backup" the rows still carry the situation, without its column.
    if (m_backup) ListViewProcF->hideColumn(Situacao);
    connect(ListViewProcF, &QTreeWidget::itemSelectionChanged, this,
            [this] { ListViewProcFSelectItem(); });
    raiz->addWidget(ListViewProcF, 1);

    // The selection, the counters and the buttons.
    PanelProcF2 = new QWidget(this);
    PanelProcF2->setObjectName(QStringLiteral("PanelProcF2"));
    auto* b = new QGridLayout(PanelProcF2);
    b->setContentsMargins(2, 2, 2, 2);
    LabelNomeArq = new QLabel(lang(QStringLiteral("Nome do arquivo selecionado:")), PanelProcF2);
    LabelFileNome = new QLabel(PanelProcF2);
    LabelFileNome->setObjectName(QStringLiteral("LabelFileNome"));
    LabelDirArqSel =
        new QLabel(lang(QStringLiteral("Diretório do arquivo selecionado:")), PanelProcF2);
    LabelPastaSel = new QLabel(PanelProcF2);
    LabelPastaSel->setObjectName(QStringLiteral("LabelPastaSel"));
    b->addWidget(LabelNomeArq, 0, 0);
    b->addWidget(LabelFileNome, 0, 1);
    b->addWidget(LabelDirArqSel, 1, 0);
    b->addWidget(LabelPastaSel, 1, 1);
    auto* lArqs =
        new QLabel(lang(QStringLiteral("Quantidade de arquivos encontrados:")), PanelProcF2);
    LabelQtdFiles = new QLabel(QStringLiteral("0"), PanelProcF2);
    LabelQtdFiles->setObjectName(QStringLiteral("LabelQtdFiles"));
    LabelQtdFiles->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelQtdDirsEnc =
        new QLabel(lang(QStringLiteral("Quantidade de diretórios pesquisados:")), PanelProcF2);
    LabelQtdDirs = new QLabel(QStringLiteral("0"), PanelProcF2);
    LabelQtdDirs->setObjectName(QStringLiteral("LabelQtdDirs"));
    LabelQtdDirs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    b->addWidget(lArqs, 0, 2);
    b->addWidget(LabelQtdFiles, 0, 3);
    b->addWidget(LabelQtdDirsEnc, 1, 2);
    b->addWidget(LabelQtdDirs, 1, 3);
    LabelQtdDirsEnc->hide();
    LabelFileNome->hide();
    auto* botoes = new QHBoxLayout;
    BtnProcFAbrir =
        new QPushButton(lang(QStringLiteral("&Abrir arquivo selecionado")), PanelProcF2);
    BtnProcFAbrir->setObjectName(QStringLiteral("BtnProcFAbrir"));
    BtnProcFAbrir->setToolTip(lang(QStringLiteral("Abre o arquivo selecionado")));
    BtnProcFAbrir->setFixedSize(210, 25);
    BtnProcFAbrir->hide();
    botoes->addWidget(BtnProcFAbrir);
    // In Backup mode Abrir restores the selected backup in place. In the other mode it accepts the
    // dialog, which NewBuscWinProcF turns into its return value.
    if (m_backup) {
        connect(BtnProcFAbrir, &QPushButton::clicked, this, [this] { BtnProcFAbrirClick(); });
        BtnProcFAbrirOutro =
            new QPushButton(lang(QStringLiteral("Abrir &outro arquivo")), PanelProcF2);
        BtnProcFAbrirOutro->setObjectName(QStringLiteral("BtnProcFAbrirOutro"));
        BtnProcFAbrirOutro->setToolTip(
            lang(QStringLiteral("Abre um arquivo selecionado em um diretório específico")));
        BtnProcFAbrirOutro->setFixedSize(160, 25);
        connect(BtnProcFAbrirOutro, &QPushButton::clicked, this,
                [this] { BtnProcFAbrirOutroClick(); });
        botoes->addWidget(BtnProcFAbrirOutro);
    } else {
        connect(BtnProcFAbrir, &QPushButton::clicked, this, [this] {
            if (!arquivoSelecionado().isEmpty()) accept();
        });
    }
    botoes->addStretch();
    BtnProcFFechar = new QPushButton(lang(QStringLiteral("&Fechar")), PanelProcF2);
    BtnProcFFechar->setObjectName(QStringLiteral("BtnProcFFechar"));
    BtnProcFFechar->setToolTip(lang(QStringLiteral("Cancela o procedimento e fecha a janela")));
    BtnProcFFechar->setFixedSize(80, 25);
    connect(BtnProcFFechar, &QPushButton::clicked, this, [this] { BtnProcFFecharClick(); });
    botoes->addWidget(BtnProcFFechar);
    b->addLayout(botoes, 2, 0, 1, 4);
    raiz->addWidget(PanelProcF2);

    // Backup mode never lists volumes. In the other mode the volume list fills first, then home
    // replaces the folder that the first volume's selection set.
    PanelProcF1->setVisible(!m_backup);
    if (!m_backup) {
        CheckBoxDispClick();
        setPastaAtual(QDir::homePath());
    }
    qv::widgets::fitAndCentre(this, QSize(772, 473));
}

TBuscFiles::~TBuscFiles() {
    m_procurando = false;
}

void TBuscFiles::CheckBoxDispClick() {
    // The list is rebuilt from the mounted volumes on every click. Memory-backed volumes show only
    // while Fixos is unchecked.
    DriveListProcF->clear();
    const bool rem = CheckBoxDisp[0]->isChecked(), fixo = CheckBoxDisp[1]->isChecked(),
               remoto = CheckBoxDisp[2]->isChecked(), cd = CheckBoxDisp[3]->isChecked();
    for (const Volume& v : Volumes()) {
        const bool mostra = (v.tipo == Tipo::Removivel && rem) || (v.tipo == Tipo::Fixo && fixo) ||
                            (v.tipo == Tipo::Remoto && remoto) || (v.tipo == Tipo::CDROM && cd) ||
                            (v.tipo == Tipo::RAM && !fixo);
        if (!mostra) continue;
        auto* item = new QListWidgetItem(v.nome, DriveListProcF);
        item->setData(Qt::UserRole, v.raiz);
    }
    // The first volume is selected and applied at once. With no volume the folder tree is hidden.
    if (DriveListProcF->count() > 0) {
        DriveListProcF->setCurrentRow(0);
        DriveListProcFChange();
    } else {
        DirectoryListBoxProcF->hide();
    }
}

void TBuscFiles::DriveListProcFChange() {
    const auto sel = DriveListProcF->selectedItems();
    // The tree is shown for zero or one selected volume outside Backup mode. With several volumes
    // selected, each root is searched whole.
    DirectoryListBoxProcF->setVisible(sel.size() <= 1 && !m_backup);
    if (sel.size() != 1) return;
    const QString root = sel.front()->data(Qt::UserRole).toString();
    DirectoryListBoxProcF->setRootIndex(m_fs->setRootPath(root));
    // The current folder moves to the new root only if it lies outside it. For example "/home/u/"
    // is kept under root "/".
    if (!m_pastaAtual.startsWith(comBarra(root))) setPastaAtual(root);
}

void TBuscFiles::setPastaAtual(const QString& folder) {
    m_pastaAtual = comBarra(QDir::cleanPath(folder));
    LabelPastaAtual->setText(m_pastaAtual);
}

void TBuscFiles::setMask(const QString& mask) {
    MaskEdit->setText(mask);
}

void TBuscFiles::setSubPastas(bool on) {
    SubFolder->setChecked(on);
}

int TBuscFiles::qtdArquivos() const {
    return ListViewProcF->topLevelItemCount();
}

void TBuscFiles::estadoProcura(bool on) {
    // During a search every criteria control, the lower panel with its buttons and the result list
    // are disabled. Cancel is the only button left enabled.
    m_procurando = on;
    BtnProcFInicia->setEnabled(!on);
    for (QCheckBox* c : CheckBoxDisp) c->setEnabled(!on);
    SubFolder->setEnabled(!on);
    PanelProcF2->setEnabled(!on);
    DriveListProcF->setEnabled(!on);
    DirectoryListBoxProcF->setEnabled(!on);
    ListViewProcF->setEnabled(!on);
    Animacao->setVisible(on && !m_backup);
    BtnProcFCancela->setEnabled(on);
}

void TBuscFiles::BtnProcFIniciaClick() {
    estadoProcura(true);
    LabelQtdDirsEnc->show();
    // No volume listed (a chroot or a container shows none): the current folder is still searched.
    if (!m_backup && DriveListProcF->count() == 0 && !QFileInfo(m_pastaAtual).isDir()) {
        BtnProcFCancelaClick();
        return;
    }
    const QString start =
        m_backup ? comBarra(qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups"))
                 : m_pastaAtual;
    const auto drives = DriveListProcF->selectedItems();
    // With several volumes the list is cleared once, and each root then appends its files. A
    // cancel stops before the next root.
    if (!m_backup && drives.size() > 1) {
        LimpaListaProcF();
        for (QListWidgetItem* d : drives) {
            if (!m_procurando) break;
            ProcuraArquivos(comBarra(d->data(Qt::UserRole).toString()), false);
        }
    } else if (QFileInfo(start).isDir()) {
        ProcuraArquivos(start, true);
    } else {
        LimpaListaProcF();
    }
    // A search that was not cancelled is ended here; a cancel has already reset the controls.
    if (m_procurando) BtnProcFCancelaClick();
}

void TBuscFiles::LimpaListaProcF() {
    ListViewProcF->clear();
    m_pastas = 0;
    LabelQtdFiles->setText(QStringLiteral("0"));
    LabelQtdDirs->setText(QStringLiteral("0"));
}

void TBuscFiles::ProcuraArquivos(const QString& start, bool limpa) {
    if (limpa) LimpaListaProcF();
    ListaArquivosPasta(start);
    // Subfolders are walked only outside Backup mode, which lists just the Backups folder itself.
    if (SubFolder->isChecked() && !m_backup) ProcuraSubPastas(start);
    if (!m_backup) LabelPastaAtual->setText(start);
    // The first row is selected so the name, folder and open button reflect it.
    if (ListViewProcF->topLevelItemCount() > 0) selecionaLinha(0);
    mostraSelecao();
}

void TBuscFiles::mostraSelecao() {
    const bool linhas = ListViewProcF->topLevelItemCount() > 0;
    LabelNomeArq->setVisible(linhas);
    LabelFileNome->setVisible(linhas);
    LabelDirArqSel->setVisible(linhas);
    LabelPastaSel->setVisible(linhas);
}

void TBuscFiles::ListaArquivosPasta(const QString& folder) {
    ++m_pastas;
    LabelQtdDirs->setText(QString::number(m_pastas));
    QDir dir(folder);
    // The mask is split on ';' with empty parts dropped, so "*.zip;*.ABS;" gives two filters. An
    // empty mask sets no filter and lists every file.
    dir.setNameFilters(MaskEdit->text().split(QLatin1Char(';'), Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // The backups newest first (their date in its column); other files by name.
    dir.setSorting(m_backup ? QDir::Time : QDir::Name | QDir::IgnoreCase);
    const QString aberto = bancoAberto();
    for (const QFileInfo& fi : dir.entryInfoList()) {
        QString atributo;
        const bool leitura = somenteLeitura(fi);
        // Read-only takes precedence over hidden, which is judged by a leading dot.
        if (leitura)
            atributo = lang(QStringLiteral("Somente leitura"));
        else if (fi.fileName().startsWith(QLatin1Char('.')))
            atributo = lang(QStringLiteral("Arquivo oculto"));
        else
            atributo = lang(QStringLiteral("Arquivo comum"));
        QString situacao;
        QColor cor(255, 255, 249);
        // Read-only rows are Inativo and tinted red. The file the program has open is Em uso and
        // tinted green.
        if (leitura) {
            situacao = lang(QStringLiteral("Inativo"));
            cor = QColor(255, 230, 231);
        } else if (mesmoArquivo(fi.absoluteFilePath(), aberto)) {
            situacao = lang(QStringLiteral("Em uso"));
            cor = QColor(240, 255, 248);
        } else {
            situacao = lang(QStringLiteral("Disponível"));
        }
        auto* item = new QTreeWidgetItem(ListViewProcF);
        item->setText(Nome, fi.fileName());
        item->setText(Diretorio, comBarra(fi.absolutePath()));
        item->setText(Data, qv::fmt::dateTimeToStr(fi.lastModified()));
        item->setText(Tamanho, FormataTamanhoArquivo(fi.size()));
        item->setTextAlignment(Tamanho, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(Atributos, atributo);
        item->setText(Situacao, situacao);
        for (int c = 0; c <= Situacao; ++c) item->setBackground(c, cor);
        LabelQtdFiles->setText(QString::number(ListViewProcF->topLevelItemCount()));
        // Runs once per file so the window repaints and a Cancel click is handled mid-folder.
        QCoreApplication::processEvents();
    }
    // The optional aposPasta hook is called with each folder once its files are listed.
    if (aposPasta) aposPasta(folder);
}

void TBuscFiles::ProcuraSubPastas(const QString& folder) {
    // The walk is depth-first. m_procurando is checked again after processEvents, because a Cancel
    // click is handled inside that call.
    if (!m_procurando) return;
    // Links are never followed: a link loop cannot be walked.
    QDir dir(folder);
    dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& fi : dir.entryInfoList()) {
        if (!m_procurando) return;
        // Dot folders, folders named "assembly", system folders and folders that cannot be read or
        // entered are skipped.
        if (fi.isSymLink() || fi.fileName().startsWith(QLatin1Char('.')) ||
            fi.fileName() == QLatin1String("assembly") || pastaDoSistema(fi.absoluteFilePath()) ||
            !fi.isReadable() || !fi.isExecutable())
            continue;
        const QString sub = comBarra(fi.absoluteFilePath());
        LabelPastaAtual->setText(sub);
        QCoreApplication::processEvents();
        if (!m_procurando) return;
        ListaArquivosPasta(sub);
        ProcuraSubPastas(sub);
    }
}

void TBuscFiles::BtnProcFCancelaClick() {
    estadoProcura(false);
    if (ListViewProcF->topLevelItemCount() > 0) ListViewProcF->setFocus();
}

void TBuscFiles::BtnProcFFecharClick() {
    if (m_procurando) BtnProcFCancelaClick();
    // A rejected dialog makes NewBuscWinProcF return an empty path.
    reject();
}

void TBuscFiles::selecionaLinha(int row) {
    if (QTreeWidgetItem* item = ListViewProcF->topLevelItem(row))
        ListViewProcF->setCurrentItem(item);
    // Called even when the row does not exist, so labels and the button still match the current
    // selection.
    ListViewProcFSelectItem();
}

QString TBuscFiles::arquivoSelecionado() const {
    if (ListViewProcF->selectedItems().isEmpty()) return {};
    // The folder label already ends in '/', so joining gives a full path such as "/home/u/a.zip".
    return LabelPastaSel->text() + LabelFileNome->text();
}

void TBuscFiles::ListViewProcFSelectItem() {
    const auto sel = ListViewProcF->selectedItems();
    if (sel.isEmpty()) {
        BtnProcFAbrir->hide();
        return;
    }
    QTreeWidgetItem* item = sel.front();
    LabelFileNome->setText(item->text(Nome));
    LabelPastaSel->setText(item->text(Diretorio));
    // Outside Backup mode, read-only and in-use rows cannot be opened. The test compares
    // translated texts, so it needs the same lang result used when the rows were built.
    const bool pode =
        m_backup || (item->text(Atributos) != lang(QStringLiteral("Somente leitura")) &&
                     item->text(Situacao) != lang(QStringLiteral("Em uso")));
    BtnProcFAbrir->setVisible(pode);
}

void TBuscFiles::BtnProcFAbrirClick() {
    const QString arquivo = arquivoSelecionado();
    if (arquivo.isEmpty()) return;
    // A restore that goes ahead closes this window.
    qv::part<CompUtilities>().RestauraBackUp(arquivo);
}

void TBuscFiles::BtnProcFAbrirOutroClick() {
    qv::part<CompUtilities>().RestBackUpExecute();
}

QString NewBuscWinProcF(const QString& modo, const QString& mask, const QString& fileTipo,
                        bool maskAtivo, bool subFolders) {
    TBuscFiles janela(modo, mask, fileTipo, maskAtivo, subFolders);
    CompUtilities& u = qv::part<CompUtilities>();
    // The previous window is kept, and the Solta guard puts it back when this call returns, even
    // in nested calls.
    TBuscFiles* antes = u.BuscFiles;
    u.BuscFiles = &janela;
    struct Solta {
        CompUtilities& u;
        TBuscFiles* antes;
        ~Solta() { u.BuscFiles = antes; }
    } solta{u, antes};
    // In Backup mode the listing runs before the window is shown.
    if (janela.modoBackup()) janela.BtnProcFIniciaClick();
    const int r = qv::dlg::host().exec(janela);
    // Only an accepted dialog outside Backup mode returns a path; Backup mode always returns
    // empty.
    if (r == QDialog::Accepted && !janela.modoBackup()) return janela.arquivoSelecionado();
    return {};
}
