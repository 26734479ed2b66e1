// The schema of the data module: creation of a new file, the upgrade of an older one, the
// workstations left over and the in-memory tables.
#include "data/DMData.h"

#include <QElapsedTimer>
#include <QStringList>
#include <chrono>
#include <optional>
#include <thread>

#include "data/Banks.h"
#include "data/CompErrors.h"
#include "data/DMDataPrivate.h"
#include "data/DatabaseBackup.h"
#include "data/Numbering.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"
#include "platform/system/DeskLock.h"
#include "platform/system/TestPoints.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using namespace qv::data::internal;  // Busy, logFailure, quoteIdent

namespace {

const QString kTitulo = QStringLiteral("Quarvel");  // the application title kept in VERSAO.Programa
constexpr int kEsperaOcupado = 5;  // seconds the busy file is told before the opening's next try

bool hasColumn(qv::db::Connection& c, const QString& table, const QString& column) {
    for (const auto& col : c.columns(table))
        if (col.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool hasIndex(qv::db::Connection& c, const QString& name) {
    return !c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                    "name = ? COLLATE NOCASE"),
                     {name})
                .isNull();
}

// The names' search keys. A file without the key column (or with the older index on UUPPER of
// the name, which other tools cannot evaluate) gets the column, the trigger below and the index
// dropped in one transaction, and the keys written a batch of rows at a time (porLotes): a key
// column is complete once its trigger is there and no named row has an empty key, so a run cut
// short is finished by the next. A trigger stored in the file, built on the engine's own SQL so
// that any tool runs it, empties the key of a name another tool changes; a row another tool
// inserts has none: the keys found empty, through the key's index, are written at start. This
// connection keeps them with every write of a row from now on.
void searchKeys(qv::db::Connection& c, const std::function<void()>& aposLote = {}) {
    for (const quarvel::schema::SearchKeyDef& d : quarvel::schema::searchKeyDefs()) {
        if (!c.tableExists(d.table) || !hasColumn(c, d.table, d.column)) continue;
        const QString t = quoteIdent(d.table), col = quoteIdent(d.column),
                      key = quoteIdent(d.keyColumn);
        const QString stale = QStringLiteral("qv_stale_%1_%2").arg(d.table, d.keyColumn);
        const QString marksStale =
            QStringLiteral(
                "CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 WHEN "
                "NEW.%4 IS OLD.%4 BEGIN UPDATE %3 SET %4 = NULL WHERE rowid = "
                "NEW.rowid; END")
                .arg(quoteIdent(stale), col, t, key);
        const bool marked = !c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                     "'trigger' AND name = ? COLLATE NOCASE"),
                                      {stale})
                                 .isNull();
        // The keys of the rows in a batch that lack theirs (`todas`: or differ from the name's).
        auto preenche = [&](bool todas) {
            const QString falta =
                todas ? QStringLiteral("%1 IS NOT QV_SEARCHKEY(%2)").arg(key, col)
                      : QStringLiteral("%1 IS NULL AND %2 IS NOT NULL").arg(key, col);
            qv::data::internal::porLotes(
                c, d.table,
                [&](qint64 de, qint64 ate) {
                    c.exec(QStringLiteral("UPDATE %1 SET %2 = QV_SEARCHKEY(%3) WHERE %4 AND "
                                          "rowid BETWEEN ? AND ?")
                               .arg(t, key, col, falta),
                           {de, ate});
                },
                aposLote);
        };
        try {
            const bool added = !hasColumn(c, d.table, d.keyColumn);
            if (added || hasIndex(c, d.oldIndex) || !marked) {
                // Keys of an older program's function are made again before the trigger marks
                // the conversion done.
                if (!added) preenche(true);
                qv::db::Transaction conversion(c);
                c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoteIdent(d.oldIndex)));
                if (added)
                    c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(160)").arg(t, key));
                c.exec(marksStale);
                conversion.commit();
            }
            if (!c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL AND %3 IS NOT "
                                         "NULL LIMIT 1")
                              .arg(t, key, col))
                     .isNull())
                preenche(false);
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("searchKeys"), e, d.table);
        }
        if (!hasColumn(c, d.table, d.keyColumn)) continue;
        const QString trigger = QStringLiteral("qv_key_%1_%2").arg(d.table, d.keyColumn);
        const QString body =
            QStringLiteral(
                " BEGIN UPDATE %1 SET %2 = QV_SEARCHKEY(NEW.%3) WHERE rowid = NEW.rowid"
                " AND %2 IS NOT QV_SEARCHKEY(NEW.%3); END")
                .arg(t, key, col);
        c.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2")
                   .arg(quoteIdent(trigger + QStringLiteral("_i")), t) +
               body);
        c.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON main.%2")
                   .arg(quoteIdent(trigger + QStringLiteral("_u")), t) +
               body);
    }
}

// After each committed batch of a fill: the test point "upgrade: batch STEP".
std::function<void()> aposLote(const QString& passo) {
    return [ponto = QByteArray("upgrade: batch ") + passo.toUtf8()] {
        qv::sys::testPoint(ponto.constData());
    };
}

// A first run of the upgrade that keeps nothing when it would change the file.
struct {
    bool ativo = false;
    bool mudou = false;
} g_ensaio;

void avisaAtualizacaoDesfeita(const QString& arquivo) {
    MessageDlgTraduz(lang(QStringLiteral("A atualização da estrutura do banco de dados ")) +
                         QLatin1Char('\'') + arquivo + QLatin1Char('\'') +
                         lang(QStringLiteral(" falhou e foi desfeita, o arquivo ficou como "
                                             "estava.")),
                     mtInformation, mbOKOnly);
}

}  // namespace

void DMData::ConfigDB() {
    for (;;) {
        try {
            ConfigDBExecute();
            return;
        } catch (const std::exception& e) {
            if (!isLockError(e)) throw;
            logFailure(QStringLiteral("ConfigDB"), e, QStringLiteral("opening"));
        }
        // Nothing of the opening stays: it starts again from the file.
        IBD.close();
        if (!EsperaBancoOcupado()) {
            deskLock().release();
            return;
        }
    }
}

bool DMData::EsperaBancoOcupado() {
    const QString arquivo = IBD.fileName().isEmpty() ? ArqABS : IBD.fileName();
    return MessageDlgTraduz(
               {.msg = lang(QStringLiteral("O banco de dados ")) + QLatin1Char('\'') + arquivo +
                       QLatin1Char('\'') +
                       lang(QStringLiteral(" está ocupado neste momento por uma gravação demorada "
                                           "de outra estação de trabalho; a abertura será tentada "
                                           "novamente.")),
                .kind = mtInformation,
                .buttons = msgButtons({mbRetry, mbCancel}),
                .seconds = kEsperaOcupado,
                .objectName = QStringLiteral("BancoOcupado"),
                .countdownResult = mrRetry}) == mrRetry;
}

void DMData::ConfigDBExecute() {
    Busy busy(m_busy);
    m_arquivoCriado = false;
    PreenchimentosPendentes = false;
    AbreBancoDados();
    if (!IBD.connected()) return;

    std::exception_ptr failure;
    try {
        qv::db::Connection& c = IBD.connection();
        const QStringList snapshot = m_arquivoCriado ? QStringList() : c.tables();
        if (m_arquivoCriado) {
            // Made by this opening, its tables in place: nothing to upgrade; this connection
            // still keeps the names' search keys.
            searchKeys(c);
        } else if (snapshot.isEmpty()) {
            runCreationAndUpgrade(snapshot, true);
        } else {
            bool upgrade = true;
            if (snapshot.contains(QStringLiteral("VERSAO"), Qt::CaseInsensitive)) {
                ProcessaSQL(Qry0,
                            QStringLiteral(
                                "UPDATE VERSAO SET Programa = ? WHERE COALESCE(Programa, '') = ''"),
                            true, {kTitulo});
                ProcessaSQL(
                    Qry0,
                    QStringLiteral("SELECT NumVers FROM VERSAO WHERE COALESCE(NumVers, '') <> ?"),
                    false, {qv::part<CompSystem>().GetVersion()});
                upgrade = Qry0.active() && !Qry0.isEmpty();
                Qry0.close();
            }
            // The steps are run first and taken back when they change the file: a file they
            // leave as it was (a new file reopened, a version that changed no table) needs
            // neither the file alone nor a backup.
            // A failed step is logged and told, and the file is left as it was.
            auto executa = [&] {
                try {
                    runCreationAndUpgrade(snapshot, false);
                } catch (const std::exception& e) {
                    logFailure(QStringLiteral("ConfigDB"), e, QStringLiteral("upgrade"));
                    // Another workstation's write held it up: the opening waits and tries again.
                    if (!isLockError(e)) avisaAtualizacaoDesfeita(IBD.fileName());
                    throw;
                }
            };
            auto mudaArquivo = [&]() -> bool {
                struct Ensaio {
                    Ensaio() { g_ensaio = {true, false}; }
                    ~Ensaio() { g_ensaio.ativo = false; }
                } ensaio;
                executa();
                return g_ensaio.mudou;
            };
            if (upgrade && mudaArquivo() && PreparaAtualizacao()) {
                struct Shared {
                    ~Shared() { deskLock().backToShared(); }
                } shared;
                executa();
            } else if (!upgrade) {
                // A file of this version made before an index, the search keys or the counters
                // were added.
                searchKeys(c);
                AdicionaNossoNumeroPagamentos();
                AdicionaValoresRetornoPagamentos();
                CriaIndices();
                CriaNumeracao();
                CriaMudancas();
                CriaVerificacao();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    StrucSQL.close();
    Qry0.close();
    Qry1.close();
    if (IBD.connected()) {
        LimpaRedeUsers();
        CriaTabelasMemoria();
        if (!failure && AfterConfigDBHook) AfterConfigDBHook();
    }
    StrucSQL.close();
    MostraTextosEncurtados();  // what the upgrade's copies had to shorten
    if (failure) std::rethrow_exception(failure);
}

void DMData::runCreationAndUpgrade(const QStringList& snapshot, bool newFile) {
    qv::db::Connection& c = IBD.connection();
    {
        // The moves in one transaction (a savepoint inside an open one): a step that fails
        // raises, and every step before it is taken back with it.
        qv::db::Transaction passos(c);
        auto estado = [&c] {
            return c.scalar(QStringLiteral("PRAGMA schema_version")).toString() + QLatin1Char('/') +
                   c.scalar(QStringLiteral("SELECT total_changes()")).toString();
        };
        const QString antes = estado();
        if (newFile)
            CriaDataBase.execSql();
        else
            MoveOlderSchemaShapes();
        auto missing = [&](const char* table) {
            return !snapshot.contains(QString::fromLatin1(table), Qt::CaseInsensitive);
        };
        if (missing("UCTabUsersLogged")) CriaUCTabUsersLogged();
        if (missing("UNIDMED")) CriaUnidMed();
        AdicionaBCIndex();
        if (g_ensaio.ativo && (g_ensaio.mudou = estado() != antes)) return;  // taken back
        passos.commit();
    }
    // What a file of this version also gets at every start, and the fills of an older file, are
    // written as any workstation writes, each in short transactions of its own: none of them
    // needs the file alone, none holds another workstation's write past its wait, and one cut
    // short is finished by the next start.
    AdicionaNossoNumeroPagamentos();
    AdicionaValoresRetornoPagamentos();
    searchKeys(c, aposLote(QStringLiteral("searchKeys")));
    CriaIndices();
    CriaNumeracao();
    CriaMudancas();
    CriaVerificacao();
    // A fill left for the next start.
    auto pendente = [this] {
        PreenchimentosPendentes = true;
        qv::sys::testPoint("upgrade: fill left");
    };
    if (!newFile) {
        try {
            completaPrevisoes(c, aposLote(QStringLiteral("completaPrevisoes")));
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("completaPrevisoes"), e, QString());
            pendente();
        }
        try {
            qv::db::Transaction t(c);
            reconciliaProdutos(c);
            t.commit();
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("reconciliaProdutos"), e, QString());
            pendente();
        }
    }
    if (!ReconciliaHospedesClientes()) pendente();
}

bool DMData::PreparaAtualizacao() {
    const QString path = IBD.fileName();
    // Another program with the file open would work on tables changing under it.
    QString motivo;
    if (!deskLock().tryExclusive(path)) {
        motivo =
            lang(QStringLiteral("Este programa está tentando atualizar a estrutura do banco de "
                                "dados ")) +
            path +
            lang(QStringLiteral(" que está em uso por outros usuários da rede neste momento. "
                                "Reabra este programa após fechar as conexões de rede a fim "
                                "de completar a atualização do banco de dados."));
    } else if (qv::hasPart<qv::data::DatabaseBackup>() &&
               !qv::part<qv::data::DatabaseBackup>().SaveBackUpComAviso(false)) {
        deskLock().backToShared();
        motivo = lang(QStringLiteral("A estrutura do banco de dados ")) + QLatin1Char('\'') + path +
                 QLatin1Char('\'') +
                 lang(QStringLiteral(" não foi atualizada porque não foi possível fazer a cópia de "
                                     "segurança."));
    }
    if (motivo.isEmpty()) return true;
    qWarning("ConfigDB: the upgrade of %s does not run: %s", qPrintable(path), qPrintable(motivo));
    MessageDlgTraduz(motivo, mtInformation, mbOKOnly);
    // The file stays in its older shape, which this version cannot use.
    IBD.close();
    return false;
}

void DMData::CriaUCTabUsersLogged() {
    IBD.connection().exec(quarvel::schema::ucTabUsersLoggedSql());
}

void DMData::CriaUnidMed() {
    qv::db::Connection& c = IBD.connection();
    c.exec(quarvel::schema::unidMedSql());
    const CompUi& ui = qv::part<CompUi>();
    const QList<QStringList> rows = quarvel::schema::unidMedDefaultRows(ui.LangPadrao == ui.Langpt);
    for (int i = 0; i < rows.size(); ++i) {
        // Only the first unit is translated; the others are Portuguese names.
        const QString descricao = i == 0 ? lang(rows[i].value(0)) : rows[i].value(0);
        c.exec(QStringLiteral("INSERT INTO UNIDMED (DESCRICAO, SIGLA) VALUES (?, ?)"),
               {descricao, rows[i].value(1)});
    }
}

void DMData::CriaIndices() {
    qv::db::Connection& c = IBD.connection();
    QStringList present;
    {
        qv::db::Statement st(c,
                             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (st.step()) present << st.value(0).toString().toUpper();
    }
    // Each index with the older one it replaces, in a transaction of its own: none holds the
    // file for all of them.
    QList<QStringList> wanted;
    const QList<quarvel::schema::IndexDef> defs =
        quarvel::schema::indexDefs() + qv::numbering::registerIndexes();
    for (const quarvel::schema::IndexDef& d : defs) {
        QStringList steps;
        bool made = present.contains(d.name.toUpper());
        if (!made) {
            bool complete = true;
            for (const QString& col : d.columns) complete = complete && hasColumn(c, d.table, col);
            if (!complete) continue;
            steps << d.sql;
            made = true;
        }
        // The index it replaces goes, also when an older program made it again beside it.
        if (made && !d.replaces.isEmpty() && present.contains(d.replaces.toUpper()))
            steps << QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(d.replaces);
        if (!steps.isEmpty()) wanted << steps;
    }
    // Missing indexes slow the program down but lose nothing: a file that cannot take them now
    // (read-only, busy) opens all the same and gets them at a later start.
    for (const QStringList& steps : wanted) {
        try {
            qv::db::Transaction indice(c);
            for (const QString& sql : steps) c.exec(sql);
            indice.commit();
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("CriaIndices"), e, steps.join(QLatin1Char(';')));
        }
    }
}

void DMData::CriaNumeracao() {
    qv::db::Connection& c = IBD.connection();
    if (c.tableExists(QString::fromLatin1(qv::numbering::kCounters))) return;
    // Like the indexes: a file that cannot take the table now (read-only, busy) opens all the
    // same, numbers from its highest codes, and gets it at a later start.
    try {
        qv::db::Transaction t(c);
        c.exec(quarvel::schema::numeracaoSql());
        t.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaNumeracao"), e, QString());
    }
}

void DMData::CriaMudancas() {
    qv::db::Connection& c = IBD.connection();
    for (const char* t : quarvel::schema::kCountedTables)
        if (!c.tableExists(QLatin1String(t))) return;
    const bool feito =
        c.tableExists(QString::fromLatin1(quarvel::schema::kChanges)) &&
        c.scalar(quarvel::schema::changeTriggersSql()).toInt() == quarvel::schema::kChangeTriggers;
    if (feito) return;
    // Like the indexes: without them the board copies its tables at every rebuild.
    try {
        qv::db::Transaction t(c);
        for (const QString& sql : quarvel::schema::mudancasSql()) c.exec(sql);
        t.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaMudancas"), e, QString());
    }
}

void DMData::CriaVerificacao() {
    qv::db::Connection& c = IBD.connection();
    if (c.tableExists(QString::fromLatin1(quarvel::schema::kFileCheck))) return;
    // Like the counters: without it every start checks the file, as before.
    try {
        qv::db::Transaction t(c);
        c.exec(quarvel::schema::verificacaoSql());
        t.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaVerificacao"), e, QString());
    }
}

void DMData::AdicionaBCIndex() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("CONTACOBR")) ||
        hasColumn(c, QStringLiteral("CONTACOBR"), QStringLiteral("BCIndex")))
        return;
    c.exec(quarvel::schema::bcIndexColumnSql());
    QList<std::pair<QVariant, int>> rows;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT ChaveContaCorrente, Banco FROM CONTACOBR"));
        while (st.step())
            rows.append(
                {st.value(0), qv::banks::IndiceBanco(st.value(1).toString().trimmed().toInt())});
    }
    for (const auto& [chave, indice] : rows)
        c.exec(QStringLiteral("UPDATE CONTACOBR SET BCIndex = ? WHERE ChaveContaCorrente = ?"),
               {indice, chave});
}

void DMData::AdicionaNossoNumeroPagamentos() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("PAGAMENTOS")) ||
        hasColumn(c, QStringLiteral("PAGAMENTOS"), QStringLiteral("NossoNumero")))
        return;
    // Like the counters: a file that cannot take the column now opens all the same.
    try {
        qv::db::Transaction t(c);
        c.exec(QStringLiteral("ALTER TABLE PAGAMENTOS ADD COLUMN NossoNumero VARCHAR(20)"));
        if (c.tableExists(QStringLiteral("COBRANCAS")))
            c.exec(QStringLiteral(
                "UPDATE PAGAMENTOS SET NossoNumero = (SELECT B.NossoNumero FROM COBRANCAS B"
                " WHERE B.ChaveBoleto = PAGAMENTOS.ChaveCobr) WHERE Chave IN (SELECT P.Chave FROM"
                " PAGAMENTOS P WHERE P.ChaveCobr IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                "PAGAMENTOS Q"
                " WHERE Q.ChaveCobr = P.ChaveCobr AND (Q.DataVenc < P.DataVenc OR (Q.DataVenc ="
                " P.DataVenc AND Q.Chave < P.Chave))))"));
        t.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("AdicionaNossoNumeroPagamentos"), e, QString());
    }
}

void DMData::AdicionaValoresRetornoPagamentos() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("PAGAMENTOS"))) return;
    QStringList faltam;
    for (const char* col : {"ValorMJ", "ValorDes", "ValorAbat"})
        if (!hasColumn(c, QStringLiteral("PAGAMENTOS"), QString::fromLatin1(col)))
            faltam << QString::fromLatin1(col);
    if (faltam.isEmpty()) return;
    // Like the counters: a file that cannot take the columns now opens all the same.
    try {
        qv::db::Transaction t(c);
        for (const QString& col : faltam)
            c.exec(QStringLiteral("ALTER TABLE PAGAMENTOS ADD COLUMN %1 FLOAT").arg(col));
        t.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("AdicionaValoresRetornoPagamentos"), e, QString());
    }
}

bool DMData::ReconciliaHospedesClientes() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("HOSPEDE")) || !c.tableExists(QStringLiteral("ACADCLIE")))
        return true;
    bool completo = true;

    // Each missing twin is written by the register's own rules: the row is posted unchanged. The
    // posts are committed a tenth of a second's worth at a time, the file left free a moment
    // between two, so that no other workstation's write waits long; a twin written is not
    // missing at the next start, which finishes a run cut short.
    auto touch = [this, &c, &completo](qv::db::Table& table, const QString& keyField,
                                       const QString& select) {
        QStringList codes;
        if (ProcessaSQL(Qry0, select, false))
            for (Qry0.first(); !Qry0.eof(); Qry0.next()) codes << Qry0.fields().front()->asString();
        else
            completo = false;
        Qry0.close();
        std::optional<qv::db::Transaction> lote;
        QElapsedTimer relogio;
        auto fechaLote = [&] {
            if (!lote) return;
            lote->commit();
            lote.reset();
            aposLote(QStringLiteral("ReconciliaHospedesClientes"))();
            if (!c.inTransaction()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        bool ocupado = false;
        for (int i = 0; i < codes.size() && !ocupado; ++i) {
            try {
                if (!lote) {
                    lote.emplace(c);
                    relogio.start();
                }
                table.close();
                table.setFilter(keyField + QStringLiteral(" = ") + qv::db::quoteLiteral(codes[i]));
                table.setFiltered(true);
                table.open();
                if (!table.isEmpty()) {
                    qv::db::Transaction linha(c);
                    table.edit();
                    table.post();
                    linha.commit();
                }
            } catch (const qv::db::Abort&) {
                table.cancel();
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("ReconciliaHospedesClientes"), e, codes[i]);
                if (const auto* db = dynamic_cast<const DbError*>(&e);
                    db && db->kind() == ErrorKind::Corrupt)
                    QueueRepair();
                if (table.active()) table.cancel();
                // The file held by another workstation: the next start writes the rest.
                ocupado = isLockError(e);
                if (ocupado) completo = false;
            }
            table.close();
            table.setFiltered(false);
            table.setFilter(QString());
            ProcessDataSet(&table, i + 1, true, int(codes.size()));
            try {
                if (lote && (ocupado || i + 1 == codes.size() || relogio.elapsed() >= 100))
                    fechaLote();
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("ReconciliaHospedesClientes"), e, codes[i]);
                lote.reset();
                completo = false;
                break;
            }
        }
    };
    touch(TBHosp, QStringLiteral("HOS_CODHOSPEDE"),
          QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN"
                         " (SELECT CODIGO FROM ACADCLIE WHERE CODIGO IS NOT NULL)"));
    touch(TBCli, QStringLiteral("CODIGO"),
          QStringLiteral("SELECT CODIGO FROM ACADCLIE WHERE CODIGO NOT IN"
                         " (SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE IS NOT NULL)"));
    return completo;
}

void DMData::LimpaRedeUsers() {
    // Every workstation row not renewed today goes.
    ProcessaSQL(
        StrucSQL,
        QStringLiteral("DELETE FROM REDEUSERS WHERE ComputerID IS NULL OR LastUpdate IS NULL"
                       " OR substr(LastUpdate, 1, 10) <> ?"),
        true, {qv::sys::Clock::today().toString(Qt::ISODate)});
}

void DMData::CriaTabelasMemoria() {
    m_copiaMemoria = {};  // new, empty copies
    try {
        for (const QString& sql : quarvel::schema::memoryTablesSql(IBD.connection()))
            ProcessaSQL(StrucSQL, sql, true);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaTabelasMemoria"), e, QString());
    }
    StrucSQL.close();
}
