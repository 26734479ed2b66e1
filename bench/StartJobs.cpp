// Start-up to the main window shown, on a hotel's file against an empty database's start: the
// operations form, the data module opening its file, the report form, the main window and its
// first show (the start-up configuration and the first board build).
#include <QApplication>

#include "Jobs.h"
#include "shell/Start.h"

namespace bench {

void startJobs(Runner& run, const DataShape& shape) {
    DataFolder hotel, empty;
    makeDataFile(hotel, shape);
    makeDataFile(empty, DataShape{0, 0, 0});
    std::unique_ptr<qv::start::TStart> running;
    auto stop = [&](int) {
        running.reset();
        QApplication::processEvents();  // the windows' deferred deletes
    };
    run.run(QStringLiteral("start-up to the main window"), shape.label(),
            Side{[&](int) { running = startProgram(hotel); }, {}, stop},
            Side{[&](int) { running = startProgram(empty); }, {}, stop},
            QStringLiteral("floor: an empty database's start"));
}

}  // namespace bench
