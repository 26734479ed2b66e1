#pragma once

// The editing state the data module's front-desk parts share (DeskContext::Private), and their
// small helpers; not for other code.

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>
#include <utility>

#include "data/registers/RegisterRules.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "platform/db/Dataset.h"
#include "ui/Traduz.h"

struct DeskContext::Private {
    // Per twin (StayTwin as index): write-backs under way, whose field changes run nothing.
    std::array<int, 3> writing{};
    // Per twin: the provisional key of the new record being edited.
    std::array<QString, 3> key;
    // Per twin: the key of a new record being abandoned, between before- and after-cancel.
    std::array<QString, 3> abandoned;
    // The stay being closed whose daily rate the user typed (ENT_CODENTRADA).
    QString typedRateFor;
    // A record being put back after a failed commit keeps its key.
    bool restoring = false;
    // The last validation refused the stay's room as occupied or its guest as clashing with a
    // reservation (and cleared the field): that one message is the whole answer to the save.
    bool refused = false;
};

namespace qv::frontdesk::internal {

inline int index(StayTwin twin) {
    return int(twin);
}

// A code of a selection: true when it is not empty and the selection finds it.
inline bool found(const QString& select, const QString& code) {
    return !code.isEmpty() && qv::rules::countRows(select, {code}) > 0;
}

// Information with OK; true when OK was pressed.
inline bool told(const QString& msg) {
    return MessageDlgTraduz(msg, mtInformation, mbOKOnly) == mrOk;
}

// Runs the handlers of none of the twin's fields while alive.
class Quiet {
public:
    Quiet(DeskContext::Private& p, StayTwin twin) : m_n(p.writing[std::size_t(index(twin))]) {
        ++m_n;
    }
    ~Quiet() { --m_n; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& m_n;
};

}  // namespace qv::frontdesk::internal
