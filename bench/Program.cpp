// The program as the board and start-up jobs run it: data files made by its own data module, and
// the whole start up to the main window shown.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "Jobs.h"
#include "data/CompData.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

void makeDataFile(const DataFolder& folder, const DataShape& shape) {
    folder.activate();
    TComponentes comp;
    TDM dm;
    dm.DataModuleCreate();
    if (!dm.IBD.connected()) throw std::runtime_error("the data module did not open its file");
    setPassphrase(qv::part<CompData>().CryptText(CompData::kCryptDBPassword).toUtf8());
    if (shape.guests > 0 || shape.rooms > 0 || shape.closedStays > 0) {
        QElapsedTimer made;
        made.start();
        fill(dm.IBD.connection(), shape);
        std::printf("# %s made in %.1f s\n", qPrintable(shape.label()),
                    double(made.elapsed()) / 1000);
        std::fflush(stdout);
    }
    dm.DataModuleDestroy();
}

std::unique_ptr<qv::start::TStart> startProgram(const DataFolder& folder) {
    folder.activate();
    auto s = std::make_unique<qv::start::TStart>();
    if (qv::start::RunStart(*s) != qv::start::StartResult::MainWindow)
        throw std::runtime_error("the program did not reach its main window");
    s->MenuPrincipal->show();
    QApplication::processEvents();
    return s;
}

}  // namespace bench
