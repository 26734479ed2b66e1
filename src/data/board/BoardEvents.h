#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What the room board's data announces. The board's view (the main window's tiles) listens; the
// data never touches a tile.
namespace qv::board {

class BoardEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A rebuild computed the rows and put the board back on: these rooms' rows are new or read
    // differently, and their tiles show them again (every tile built afresh when one of these
    // rooms has no tile yet); the other tiles stay as they are.
    void rowsRebuilt(const QStringList& rooms);
    // The rebuild is over and the main window is enabled again.
    void rebuildFinished();
    // The clock recomputed some rows and these rooms' rows read differently: their tiles show
    // them again.
    void rowsRecomputed(const QStringList& rooms);
    // A room left the register: its tile goes.
    void roomRemoved(const QString& code);
};

}  // namespace qv::board
