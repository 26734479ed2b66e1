// The mail actions: the marked guests' addresses, the performance test's table lines and one
// mail through the progress dialog's queue, each against the least the same library must do.
#include <QTemporaryDir>
#include <stdexcept>

#include "Jobs.h"
#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Launcher.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"
#include "ui/Traduz.h"
#include "utilities/Email.h"
#include "windows/export/GridExport.h"

namespace bench {

namespace {

// An unchecked downcast: the dialog host in place has to be a ScriptedDialogHost.
qv::dlg::ScriptedDialogHost& scripted() {
    return static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
}

void guestMailJob(Context& ctx, int marked) {
    qv::db::Connection& c = ctx.dm.IBD.connection();
    // Gives every guest an address made of "h", the guest code and "@t.test".
    c.exec(QStringLiteral("UPDATE HOSPEDE SET HOS_INTERNET = 'h' || HOS_CODHOSPEDE || '@t.test'"));
    qv::db::Query q(ctx.dm.IBD, QStringLiteral("BenchMarcados"));
    q.setSql(
        QStringLiteral("SELECT HOS_CODHOSPEDE, HOS_HOSPEDE FROM HOSPEDE ORDER BY HOS_HOSPEDE"));
    q.open();
    qv::db::DataSource src(&q);
    qv::models::DbGrid grid;
    grid.setDataSource(&src);
    // No more than the query's rows can be marked. For example, 1,000 asked of 600 guests marks
    // 600.
    const int n = std::min(marked, q.recordCount());
    QStringList codes;
    for (int r = 0; r < n; ++r) {
        // Row r is marked in the grid, and its code is read through that row's bookmark, so the
        // floor looks up exactly the marked guests.
        grid.datasetModel()->setMarked(r, true);
        q.gotoBookmark(q.bookmarkAt(r));
        codes << q.field(QStringLiteral("HOS_CODHOSPEDE")).asString();
    }
    // Launches are recorded in launcher.calls, and each call keeps its arguments.
    qv::sys::ScopedRecordingLauncher launcher;
    std::size_t found = 0;
    ctx.runner.run(QStringLiteral("marked guests' addresses to the mail program"),
                   QStringLiteral("%1 of %2").arg(n).arg(ctx.shape.guests),
                   Side{.timed =
                            [&](int) {
                                if (!qv::gridexport::EmailHospedesSelecionados(&grid))
                                    throw std::runtime_error("no guest mail");
                            },
                        .before = [](int) { scripted().answerChoice(0); },
                        .after =
                            [&](int) {
                                // The last recorded launch's argument count is kept, and the
                                // record is cleared so it does not build up over the runs.
                                found = launcher.calls.back().arguments.size();
                                launcher.calls.clear();
                            }},
                   Side{.timed =
                            [&](int) {
                                // One statement is prepared per run and then bound, stepped and
                                // reset for each code.
                                qv::db::Statement st(
                                    c, QStringLiteral("SELECT HOS_HOSPEDE, HOS_INTERNET "
                                                      "FROM HOSPEDE WHERE HOS_CODHOSPEDE = "
                                                      "?"));
                                QStringList out;
                                for (const QString& code : codes) {
                                    st.bind(1, code);
                                    if (st.step()) out << st.value(1).toString();
                                    st.reset();
                                }
                                // The floor has to find every marked code, otherwise the job
                                // throws.
                                if (out.size() != n)
                                    throw std::runtime_error("floor missed a guest");
                            }},
                   QStringLiteral("floor: one prepared select per marked code"));
    // Checked once after all runs, on the last run's launch.
    if (found == 0) throw std::runtime_error("no address handed over");
}

void tableLinesJob(Context& ctx) {
    qv::db::Connection& c = ctx.dm.IBD.connection();
    QStringList tables;
    // Only the datasets that are Tables give a name for the floor's reads.
    for (qv::db::Dataset* ds : ctx.dm.Datasets.all())
        if (auto* t = qobject_cast<qv::db::Table*>(ds)) tables << t->tableName();
    ctx.runner.run(
        QStringLiteral("performance test's table lines"), ctx.shape.label(),
        [&](int) {
            if (qv::utilities::TesteTabelas().isEmpty()) throw std::runtime_error("no lines");
        },
        [&](int) {
            for (const QString& t : tables) {
                // A count and then a step through every row, with no column values fetched.
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t);
                qv::db::Statement st(c, QStringLiteral("SELECT * FROM ") + t);
                while (st.step()) {
                }
            }
        },
        QStringLiteral("floor: a count and a full read of each table"));
}

void queuedMailJob(Context& ctx) {
    QTemporaryDir dir;
    const qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    qvtest::SmtpStandIn::Script s;
    s.identity = id;
    s.password = QStringLiteral("bench-senha");
    qvtest::SmtpStandIn server(s);
    qv::net::SmtpAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server.port();
    a.user = s.user;
    a.password = s.password;
    a.address = s.user;
    a.limits.caFile = qvtest::writeCaFile(id, dir.path());
    // The account is stored through the UI layer and read back, so the floor sends with exactly
    // the account the program holds.
    qv::ui::setMailAccount(a);
    const qv::net::SmtpAccount conta = qv::ui::mailAccount();
    // A body of 4,000 characters, the "4 kB" of the size label.
    const QString corpo = QString(4000, QLatin1Char('x'));
    ctx.runner.run(
        QStringLiteral("one mail through the progress dialog's queue"), QStringLiteral("4 kB"),
        [&](int) {
            ShowDialogProgress({.modal = true,
                                .sendMail = true,
                                .silent = true,
                                .subject = QStringLiteral("Teste"),
                                .body = corpo,
                                .recipients = QStringLiteral("a@t.test"),
                                .from = QStringLiteral("x@casa.test")});
            // The queue's MailEnviado flag tells whether the dialog's send succeeded.
            if (!qv::ui::mailQueue().MailEnviado) throw std::runtime_error("mail not sent");
        },
        [&](int) {
            // The same recipient, subject, body and sender as the dialog's send. The sender goes
            // in as replyTo.
            qv::net::MailMessage m;
            m.to << QStringLiteral("a@t.test");
            m.subject = QStringLiteral("Teste");
            m.body = corpo;
            m.replyTo = QStringLiteral("x@casa.test");
            if (!qv::net::sendMail(conta, m, {}).ok) throw std::runtime_error("floor not sent");
        },
        QStringLiteral("floor: the same message through the SMTP client alone"));
}

}  // namespace

// The three jobs run in this order on the same data module.
void mailJobs(Context& ctx) {
    guestMailJob(ctx, 1000);
    tableLinesJob(ctx);
    queuedMailJob(ctx);
}

}  // namespace bench
