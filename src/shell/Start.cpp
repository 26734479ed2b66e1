#include "shell/Start.h"

#include <QDir>
#include <QHelpEvent>
#include <QIcon>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/archive/Zip.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Events.h"
#include "platform/system/Paths.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/ScratchFile.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/Version.h"
#include "reports/Reports.h"
#include "shell/Maintenance.h"
#include "shell/Principal.h"
#include "shell/Shutdown.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/main_window/SinaisSessao.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::start {
namespace {

constexpr int kHintHidePauseMs = 9000;

// Hints appear without delay.
class HintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Hints of plain widgets stay up for the hide pause.
class HintPause : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->toolTip().isEmpty()) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), kHintHidePauseMs);
        return true;
    }
};

// Runs `then` once the window's first paint has run whole (the window and every child drawn):
// the show only queues that paint. Made before the show; a window shown minimized paints
// nothing, and shown() runs `then` at once for it.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }
    void shown() {
        if (!m_window->isMinimized()) return;
        m_window->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { done(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The children are drawn after the window, in the same pass.
            QTimer::singleShot(0, this, [this] { done(); });
        }
        return false;
    }

private:
    void done() {
        if (m_then) std::exchange(m_then, nullptr)();
        deleteLater();
    }
    QWidget* m_window;
    std::function<void()> m_then;
};

}  // namespace

// ---------------------------------------------------------------- the application object

TQuarvelApplication::TQuarvelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQuarvelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
    }
    return false;
}

void HandleException(QObject* receiver, std::exception_ptr error) {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            if (!hasComponentes()) {
                qCritical("Unhandled error: %s", e.what());
                return;
            }
            Componentes().ApplicationEventsException(receiver, e);
        } catch (...) {
            const std::runtime_error generic(
                lang(QStringLiteral("Ocorreu um erro desconhecido.")).toStdString());
            if (!hasComponentes()) {
                qCritical("Unhandled error of an unknown kind");
                return;
            }
            Componentes().ApplicationEventsException(receiver, generic);
        }
    } catch (const std::exception& e) {
        qCritical("The error handler failed: %s", e.what());
    } catch (...) {
        qCritical("The error handler failed");
    }
}

void InitApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quarvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(qv::sys::kVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quarvel"));  // the title
}

// ---------------------------------------------------------------- the steps

TStart::TStart() = default;

TStart::~TStart() {
    MenuPrincipal.reset();
    ListReport.reset();
    DM.reset();
    Componentes.reset();
}

void CreateComponentes(TStart& s, bool manutencao) {
    s.Componentes = std::make_unique<TComponentes>();
    s.Componentes->ModoManutencao = manutencao;
    s.Componentes->FormCreate();
}

void LoadApplicationIcon() {
    QGuiApplication::setWindowIcon(Componentes().StoredIcon(65));
}

std::unique_ptr<qv::sys::SingleInstance> AcquireSingleInstance() {
    auto guard = std::make_unique<qv::sys::SingleInstance>(qv::sys::Paths::dataDir());
    if (guard->acquire()) return guard;
    // The running copy comes to the front; when it does not answer, the user is told all the same.
    if (!guard->send(QStringLiteral("show")))
        qWarning("The running copy did not answer the request to come to the front");
    MessageDlgTraduz(lang(QStringLiteral("O programa ")) + QLatin1Char('\'') +
                         lang(QGuiApplication::applicationDisplayName()) + QLatin1Char('\'') +
                         lang(QStringLiteral(" já está em execução!")),
                     mtInformation, mbOKOnly);
    return nullptr;
}

bool TakeSingleInstance(TStart& s) {
    s.Componentes->AppInstances = AcquireSingleInstance();
    return s.Componentes->AppInstances != nullptr;
}

void RemoveStaleCopies() {
    // The working files of the program's own stamped names that no program holds: the copies of
    // the file check and the backup, a killed dictionary write's.
    for (const char* prefixo : {"filecheck-", "backup-", "xlsstr", "xlsrows"})
        qv::sys::ScratchFile::removeStale(qv::sys::Paths::dataDir(), QLatin1String(prefixo));
    // The archives a killed backup was writing: the folder of backups is this workstation's
    // alone, and the single instance is held, so no other run writes one.
    QDir backups(QDir(qv::sys::Paths::dataDir()).filePath(QStringLiteral("Backups")));
    backups.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& nome : backups.entryList())
        if (nome.contains(QLatin1String(".zip.quarvel-tmp-")) &&
            qv::archive::ZipWriter::temporaryFilePattern().match(nome).hasMatch() &&
            backups.remove(nome))
            qWarning("The start removed %s, left by a backup that ended before its work did",
                     qPrintable(backups.filePath(nome)));
}

void CreateDataModule(TStart& s) {
    s.DM = std::make_unique<TDM>();
    s.DM->InicialConfigHook = [] {
        if (qv::ui::mainWindow()) Componentes().InicialConfig();
    };
    s.DM->DataModuleCreate();
}

void ApplyHintPauses() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || app->property("qvHintPauses").toBool()) return;
    app->setProperty("qvHintPauses", true);
    QApplication::setStyle(new HintStyle(QStyleFactory::create(QApplication::style()->name())));
    app->installEventFilter(new HintPause(app));
}

bool CreateWindows(TStart& s) {
    if (!s.DM || !s.DM->IBD.connected()) return false;
    ApplyHintPauses();
    s.ListReport = std::make_unique<TListReport>();
    // The phrases collected while the main window is built are registered afterwards.
    s.Componentes->ResgataCarregaLangListas(false);
    s.MenuPrincipal = std::make_unique<THOTELJanelaMenuPrincipal>();
    s.Componentes->ResgataCarregaLangListas(true);
    if (auto* qt = dynamic_cast<qv::dlg::QtDialogHost*>(&qv::dlg::host()))
        qt->setParentWidget(s.MenuPrincipal.get());
    return true;
}

StartResult RunStart(TStart& s) {
    // The data folder (reports, layouts, dictionary, backups) is the user's only.
    const QStringList loose = qv::sys::makePrivate(qv::sys::Paths::dataDir());
    CreateComponentes(s);
    LoadApplicationIcon();
    if (!TakeSingleInstance(s)) return StartResult::AlreadyRunning;
    RemoveStaleCopies();
    if (!loose.isEmpty())
        MessageDlgTraduz(lang(QStringLiteral("As permissões da pasta ")) + QLatin1Char('\'') +
                             QDir::toNativeSeparators(loose.first()) + QLatin1Char('\'') +
                             lang(QStringLiteral(" não puderam ser restritas ao seu usuário, "
                                                 "outros usuários deste computador podem ler os "
                                                 "arquivos do programa.")),
                         mtWarning, mbOKOnly);
    CreateDataModule(s);
    s.Componentes->ChavePreparada.reset();
    s.Componentes->RetomaMovimento();
    // Without a database the data module has told the user why; nothing more is created.
    return CreateWindows(s) ? StartResult::MainWindow : StartResult::NoDatabase;
}

int RunMaintenance(TStart& s) {
    qv::sys::makePrivate(qv::sys::Paths::dataDir());
    CreateComponentes(s, true);
    LoadApplicationIcon();
    if (!TakeSingleInstance(s)) return 4;
    RemoveStaleCopies();
    // The database is named, not opened: this run must not hold it.
    s.DM = std::make_unique<TDM>();
    s.DM->DefineNomeBanco();
    qv::db::nameDatabaseFile(s.Componentes->ArquivoBancoDados());
    return qv::shell::WinManutencao();
}

int quarvelMain(int argc, char** argv) {
    TQuarvelApplication app(argc, argv);
    InitApplication();
    const bool selfTest =
        QCoreApplication::arguments().contains(QStringLiteral("--self-test-start"));

    TStart start;
    // SIGTERM and SIGINT end the program whatever window is open (the work under way unwinds as
    // a cancel, then the close asks nothing); SIGHUP, the session's end, closes it only with no
    // other window open. Caught from the start, so that no question holds the program alive.
    bool terminado = false;
    qv::shell::TSinaisSessao sinais;
    if (sinais.instala())
        QObject::connect(&sinais, &qv::shell::TSinaisSessao::fimDeSessao, &app,
                         [&start, &terminado](int sinal) {
                             if (sinal == SIGHUP) {
                                 if (start.MenuPrincipal) start.MenuPrincipal->EndSession();
                                 return;
                             }
                             terminado = true;
                             if (start.MenuPrincipal)
                                 start.MenuPrincipal->Termina();
                             else
                                 qv::shell::TerminaDialogos();
                         });
    if (QCoreApplication::arguments().contains(QStringLiteral("--maintenance"))) {
        try {
            return RunMaintenance(start);
        } catch (...) {
            HandleException(nullptr, std::current_exception());
            return 1;
        }
    }
    StartResult result = StartResult::NoDatabase;
    try {
        result = RunStart(start);
    } catch (...) {
        HandleException(nullptr, std::current_exception());
        return 1;
    }
    if (result != StartResult::MainWindow) {
        if (!selfTest) return 0;
        return result == StartResult::AlreadyRunning ? 4 : 3;
    }
    if (!terminado) {
        // Told once the window is painted. The self test then leaves the loop without closing
        // the window (closing asks the exit question).
        // What the first window does not need waits for its first paint: the notice poll's
        // worker (its own connection and the file check) starts once the window is drawn.
        start.Componentes->AdiaRede();
        auto* painted = new FirstPaint(start.MenuPrincipal.get(), [selfTest, &start] {
            qCInfo(qv::sys::events()) << "main window";
            if (start.Componentes) start.Componentes->LiberaRede();
            if (selfTest) QCoreApplication::exit(0);
        });
        start.MenuPrincipal->show();
        painted->shown();
        const int codigo = QApplication::exec();
        if (!terminado) return codigo;
    }
    // Told to end: the close asks nothing and ends the process.
    start.MenuPrincipal->Termina();
    start.MenuPrincipal->close();
    return 0;
}

}  // namespace qv::start
