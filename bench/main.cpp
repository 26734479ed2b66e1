// quarvel_bench: the program's data layer against the bare engine on the same encrypted files.
// Usage: quarvel_bench [--runs N] [--guests 1000,10000,100000] [--rooms 200] [--stays 50000]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <cstdio>

#include "Jobs.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs per job."),
                    QStringLiteral("n"), QStringLiteral("21")});
    args.addOption({QStringLiteral("guests"), QStringLiteral("Guest counts, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,10000,100000")});
    args.addOption({QStringLiteral("rooms"), QStringLiteral("Rooms of each file."),
                    QStringLiteral("n"), QStringLiteral("200")});
    args.addOption({QStringLiteral("stays"), QStringLiteral("Closed stays of each file."),
                    QStringLiteral("n"), QStringLiteral("50000")});
    args.process(app);

    qv::dlg::setHost(std::make_unique<qv::dlg::ScriptedDialogHost>());
    bench::Runner runner(std::max(3, args.value(QStringLiteral("runs")).toInt()));
    runner.printHeader();
    for (const QString& g :
         args.value(QStringLiteral("guests")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bench::DataShape shape;
        shape.guests = g.toInt();
        shape.rooms = args.value(QStringLiteral("rooms")).toInt();
        shape.closedStays = args.value(QStringLiteral("stays")).toInt();
        bench::DataFolder folder;
        TComponentes comp;
        TDM dm;
        dm.DataModuleCreate();
        if (!dm.IBD.connected()) {
            std::fprintf(stderr, "the data module did not open %s\n", qPrintable(folder.file()));
            return 1;
        }
        QElapsedTimer made;
        made.start();
        bench::fill(dm.IBD.connection(), shape);
        std::printf("# %s made in %.1f s\n", qPrintable(shape.label()),
                    double(made.elapsed()) / 1000);
        bench::Context ctx{runner, dm, shape, folder.file()};
        bench::guestJobs(ctx);
        bench::searchJobs(ctx);
        dm.DataModuleDestroy();
    }
    runner.printSummary();
    return 0;
}
