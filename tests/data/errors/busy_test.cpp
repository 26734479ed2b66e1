// A wait for another workstation's lock that runs out, on a read or a write: the clerk is told
// the one busy message and nothing else (never the engine's words, never the old message of a
// locked table), nothing is written and this desk keeps no transaction and no lock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "LockingProgram.h"
#include "data/CompErrors.h"
#include "data/module/DmFixture.h"
#include "platform/db/DataSource.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "support/MainWindowStandIn.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"

using dmtest::kRawKey;
using errtest::LockingProgram;
using qv::db::DataSetState;
using qv::db::DbError;
using qv::db::ErrorKind;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kBusy =
    u8("O banco de dados está em uso por outra estação de trabalho neste momento e nada foi "
       "gravado. Aguarde alguns instantes e repita a operação.");

// Whatever reached the handler, a lock is told in these words only.
TEST(BusyRule, EveryLockErrorIsToldAsTheBusyMessage) {
    TComponentes comp;
    const struct {
        const char* what;
        std::function<void()> raise;
        bool lock;
    } cases[] = {
        {"busy, typed", [] { throw DbError(ErrorKind::Busy, u8("database is locked"), 5, 5); },
         true},
        {"a table locked, typed",
         [] { throw DbError(ErrorKind::Busy, u8("database table is locked"), 6, 262); }, true},
        {"the engine's words only",
         [] { throw std::runtime_error("step failed: database is locked"); }, true},
        {"a locked table, in words",
         [] { throw std::runtime_error("Database Table Is Locked: RESERVAS"); }, true},
        {"the schema locked",
         [] { throw DbError(ErrorKind::Sql, u8("database schema is locked")); }, true},
        {"the old message of a locked table",
         [] {
             throw std::runtime_error(
                 "Todos os registros desta tabela estão bloqueados pois estão sendo utilizados "
                 "por outro usuário na rede.");
         },
         true},
        {"a record changed meanwhile is no lock",
         [] { throw DbError(ErrorKind::RecordChanged, u8("TBX: the record was changed")); }, false},
        {"another engine error is no lock",
         [] { throw DbError(ErrorKind::Sql, u8("no such table: X")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(isLockError(e), c.lock);
            const ErrorRule rule = errorRuleFor(e);
            if (c.lock) {
                EXPECT_EQ(int(rule.action), int(ErrorAction::Message));
                EXPECT_EQ(rule.message, kBusy);
                qvtest::dialogs().clearShown();
                qvtest::dialogs().answerMessage(mrOk);
                comp.ApplicationEventsException(nullptr, e);
                EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kBusy});
            } else {
                EXPECT_NE(rule.message, kBusy);
            }
        }
    }
}

// The hubs on a fresh file whose desk waits a short while for another workstation's lock; bank
// "001" is in the file. The main window is there and the users' log on, written into the file as
// the program writes it.
class Busy : public dmtest::DmTest {
protected:
    std::unique_ptr<qvtest::MainWindowStandIn> window;
    QStringList logged;

    void SetUp() override {
        dm.IBD.setBusyTimeout(300);
        start();
        conn().exec(u8("INSERT INTO ACADBANC (CODIGO, NOME) VALUES ('001', 'Banco A')"));
        conn().exec(u8("CREATE TABLE LOGTESTE (MSG TEXT, NIVEL INTEGER)"));
        window = std::make_unique<qvtest::MainWindowStandIn>();
        dm.CtrlUserActive = true;
        comp.UserLogHook = [this](const QString& text, int level) {
            conn().exec(u8("INSERT INTO LOGTESTE (MSG, NIVEL) VALUES (?, ?)"), {text, level});
            logged << text;
        };
        qvtest::dialogs().clearShown();
    }
    void TearDown() override {
        comp.UserLogHook = nullptr;
        window.reset();
    }
    QString bankName() {
        return conn().scalar(u8("SELECT NOME FROM ACADBANC WHERE CODIGO = '001'")).toString();
    }
    // No lock of this process is left: another program takes the file alone at once.
    bool fileFree() {
        return qvtest::sqlcipherAtOnce(abs(), kRawKey,
                                       u8("BEGIN EXCLUSIVE;\nSELECT 'alone';\nROLLBACK;\n"))
            .out.contains(u8("alone"));
    }
};

// Who holds the lock while this desk acts.
struct Holder {
    std::unique_ptr<qvtest::RunningDesk> desk;
    std::unique_ptr<LockingProgram> program;
    bool holding() const { return desk ? true : program && program->holding(); }
};

}  // namespace

// Another workstation, a process of its own, holds a lock past this desk's wait: a desk saving
// (its write lock held, or its write on its way to disk) and a program reading (the commit waits
// for it). A save and a read of this desk are told the busy message alone, at once (the users'
// log, which would wait for the same lock, takes no line of it); the file keeps what it held and
// this desk keeps no transaction and no lock. A save refused before it wrote keeps what the clerk
// typed.
TEST_F(Busy, ALockHeldPastTheWaitIsToldAsTheBusyMessageOnly) {
    qv::db::Dataset& bank = dm.TBBancos;
    const auto saveTyped = [&] {
        if (!bank.active()) bank.open();
        ASSERT_TRUE(bank.locate(u8("CODIGO"), u8("001")));
        bank.edit();
        bank.field(u8("NOME")).setAsString(u8("Banco B"));
    };
    const auto holdingDesk = [&] {
        Holder h;
        h.desk = std::make_unique<qvtest::RunningDesk>(
            qvtest::OtherDeskOptions{.file = abs(), .rawKey = kRawKey}, QStringList{u8("hold")});
        if (h.desk->waitForLine({u8("held")}).isEmpty()) h.desk.reset();
        return h;
    };
    const auto program = [&](LockingProgram::Lock lock) {
        Holder h;
        h.program = std::make_unique<LockingProgram>(abs(), kRawKey, lock);
        return h;
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<Holder()> hold;
        std::function<void()> act;
        bool keepsTyped;
    } cases[] = {
        {"a save while a desk holds the write lock", saveTyped, holdingDesk, [&] { bank.post(); },
         true},
        {"a save while a program writes", saveTyped,
         [&] { return program(LockingProgram::Lock::Exclusive); }, [&] { bank.post(); }, true},
        {"a save whose commit waits for a program reading", saveTyped,
         [&] { return program(LockingProgram::Lock::Read); }, [&] { bank.post(); }, false},
        {"a read while a program writes", [&] { bank.close(); },
         [&] { return program(LockingProgram::Lock::Exclusive); }, [&] { bank.open(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        qvtest::dialogs().clearShown();
        Holder h = c.hold();
        ASSERT_TRUE(h.holding());
        qvtest::dialogs().answerMessage(mrOk);
        comp.Comando(c.act);
        EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kBusy});
        EXPECT_EQ(qvtest::dialogs().pendingAnswers(), 0);
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_TRUE(logged.filter(u8("locked")).isEmpty()) << logged.join(u8("|")).toStdString();
        if (c.keepsTyped) {
            EXPECT_EQ(bank.state(), DataSetState::Edit);
            EXPECT_EQ(bank.field(u8("NOME")).asString(), u8("Banco B"));
        }
        if (h.desk) h.desk->kill();
        h.program.reset();
        EXPECT_TRUE(fileFree());
        EXPECT_EQ(bankName(), u8("Banco A"));
        if (bank.active() && bank.isEditing()) bank.cancel();
    }
    // The lock gone, the same save goes through.
    qvtest::dialogs().clearShown();
    saveTyped();
    comp.Comando([&] { bank.post(); });
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty())
        << qvtest::dialogs().messagesShown().join(u8("|")).toStdString();
    EXPECT_EQ(bankName(), u8("Banco B"));
}

// This desk reads (a read transaction held open) longer than another desk, a process of its own,
// waits to commit: that desk is told the busy message alone, after its own question, and nothing
// of its save reaches the file.
TEST_F(Busy, ADeskWaitingForThisDesksReadIsToldTheBusyMessageOnly) {
    conn().exec(
        u8("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES ('000001', "
           "'Luxo')"));
    conn().exec(
        u8("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO, APA_CODCATEGORIA,"
           " APA_SITUACAO, APA_MANUTENCAO) VALUES ('000001', '101', '000001', 'LIVRE', 0)"));
    qvtest::RunningDesk desk({.file = abs(), .rawKey = kRawKey},
                             {u8("await"), u8("cleaning"), u8("000001")});
    ASSERT_FALSE(desk.waitForLine({u8("ready")}).isEmpty()) << desk.output().toStdString();
    conn().exec(u8("BEGIN"));
    conn().scalar(u8("SELECT COUNT(*) FROM APARTAMENTO"));
    desk.tell("go");
    const qvtest::DeskRun other = desk.finish();
    conn().exec(u8("ROLLBACK"));
    ASSERT_TRUE(other.ran()) << other.errors.toStdString() << other.output.toStdString();
    EXPECT_TRUE(other.output.contains(u8("waiting"))) << other.output.toStdString();
    ASSERT_EQ(other.messages.size(), 2) << other.messages.join(u8("|")).toStdString();
    EXPECT_TRUE(other.messages[0].startsWith(u8("Você deseja ativar o indicador de limpeza")))
        << other.messages[0].toStdString();
    EXPECT_EQ(other.messages[1], kBusy);
    EXPECT_EQ(conn().scalar(u8("SELECT APA_MANUTENCAO FROM APARTAMENTO")).toInt(), 0);
    EXPECT_TRUE(fileFree());
}

// A grid's post and a field editor's edit meet the same lock: the grid's message is the busy
// message too, never the engine's words, and the row keeps what it held.
TEST_F(Busy, AGridsPostUnderALockIsToldTheBusyMessage) {
    conn().exec(u8("INSERT INTO ACADBANC (CODIGO, NOME) VALUES ('002', 'Banco C')"));
    qv::db::Dataset& bank = dm.TBBancos;
    if (bank.active()) bank.close();
    bank.open();
    qv::db::DataSource source(&bank);
    qv::models::DbGrid grid;
    grid.setDataSource(&source);
    qv::models::DatasetModel* m = grid.datasetModel();
    ASSERT_TRUE(m->moveTo(0));
    const int name = m->columnOf(u8("NOME"));
    ASSERT_GE(name, 0);
    ASSERT_TRUE(m->setData(m->index(0, name), u8("Banco B")));
    LockingProgram program(abs(), kRawKey, LockingProgram::Lock::Exclusive);
    ASSERT_TRUE(program.holding());
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(u8("DbGridError"), qv::dlg::Ok);
    EXPECT_FALSE(m->moveTo(1));
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kBusy});
    EXPECT_FALSE(dm.IBD.inTransaction());
    bank.cancel();
}
