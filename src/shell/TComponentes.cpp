/*
 * Keeps the run's single TComponentes in a file-local pointer. The constructor registers itself
 * there, asserting that none exists yet, then sets its hooks and the Reservas action. The
 * destructor retires each part before clearing the pointer. Componentes() hands out that instance
 * and asserts it exists, while hasComponentes() lets a caller such as an error handler check first
 * instead of asserting.
 */
#include "shell/TComponentes.h"

#include <QtGlobal>

#include "data/DMData.h"
#include "frontdesk/stays/Clash.h"

namespace {
// Set by the constructor and cleared by the destructor; null before the instance exists and after
// it is gone.
TComponentes* g_comp = nullptr;
}

TComponentes::TComponentes(QObject* parent) : QObject(parent) {
    Q_ASSERT(!g_comp);
    g_comp = this;
    setObjectName(QStringLiteral("Componentes"));
    InicializaLangHook = [this] { InicializaLang(); };
    // The availability report counts a room busy by the front desk's rule, and its card offers
    // the front desk's reservations list.
    QuartosOcupados = [](const QDateTime& from, const QDateTime& to) {
        // Turns a QDateTime into the front desk's Instant as a Julian day plus milliseconds since
        // midnight, e.g. 10:00 gives 36000000.
        const auto instant = [](const QDateTime& t) {
            return qv::frontdesk::Instant{t.date().toJulianDay(), t.time().msecsSinceStartOfDay()};
        };
        // The connection is looked up at each call of the hook, not when the hook is set.
        return qv::frontdesk::clash::busyRooms(qv::part<DMData>().IBD.connection(), instant(from),
                                               instant(to));
    };
    RegistraAcao(QStringLiteral("Reservas"), [this] { ReservasExecute(); });
}

TComponentes::~TComponentes() {
    // From here on no part is reachable: the parts go one by one.
    qv::Part<CompData>::retire();
    qv::Part<CompNetwork>::retire();
    qv::Part<CompErrors>::retire();
    qv::Part<CompSystem>::retire();
    qv::Part<CompSettings>::retire();
    qv::Part<CompFileStore>::retire();
    qv::Part<CompUi>::retire();
    qv::Part<CompWinLang>::retire();
    qv::Part<qv::ui::OperationGate>::retire();
    qv::Part<qv::ui::NamedWindows>::retire();
    qv::Part<CompRecords>::retire();
    qv::Part<CompSearch>::retire();
    qv::Part<CompRegisters>::retire();
    qv::Part<CompUtilities>::retire();
    qv::Part<CompFinance>::retire();
    qv::Part<CompFrontDesk>::retire();
    qv::Part<CompMultiRoom>::retire();
    qv::Part<CompReports>::retire();
    qv::Part<CompImages>::retire();
    qv::Part<qv::data::DatabaseBackup>::retire();
    qv::Part<qv::data::DatabaseChoice>::retire();
    // Cleared only when it still names this instance, so the pointer is never reset on behalf of
    // another one.
    if (g_comp == this) g_comp = nullptr;
}

TComponentes& Componentes() {
    Q_ASSERT(g_comp);
    return *g_comp;
}

bool hasComponentes() {
    return g_comp != nullptr;
}
