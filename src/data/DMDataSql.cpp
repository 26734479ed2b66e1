// The SQL helpers of the data module, the board's reopening and the progress of a walk over
// records.
#include "data/DMData.h"
#include "data/schema/Schema.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>

#include "data/DMDataPrivate.h"
#include "data/Numbering.h"
#include "data/network/CompNetwork.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using namespace qv::data::internal;  // Busy, logFailure, quoteIdent

namespace {

// The hourglass while a statement runs (GUI thread only).
class WaitCursor {
public:
    WaitCursor() {
        m_on = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QThread::currentThread() == QCoreApplication::instance()->thread();
        if (m_on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on = false;
};

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

}  // namespace

bool DMData::ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec,
                         const QVariantList& params) {
    QVariantMap named;
    for (int i = 0; i < params.size(); ++i) named.insert(QString::number(i + 1), params[i]);
    return ProcessaSQL(query, sql, exec, named);
}

bool DMData::ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec,
                         const QVariantMap& params) {
    query.close();
    query.setSql(sql);
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) query.setParam(it.key(), it.value());
    if (!IBD.connected()) return false;

    WaitCursor cursor;
    const bool ok = ProcessaLeitura(sql, [&] {
        if (exec)
            query.execSql();
        else
            query.open();
    });
    if (exec || !ok) query.close();
    return ok;
}

bool DMData::ProcessaLeitura(const QString& sql, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const DbError& e) {
        logFailure(QStringLiteral("ProcessaSQL"), e, sql);
        if (e.kind() == ErrorKind::Corrupt) {
            qv::part<CompNetwork>().SetAvisaRede(false);
            QueueRepair();
        }
        static const QRegularExpression redeUsers(
            QStringLiteral("no such table: (\\w+\\.)?REDEUSERS\\b"),
            QRegularExpression::CaseInsensitiveOption);
        if (redeUsers.match(e.message()).hasMatch()) qv::part<CompNetwork>().SetAvisaRede(false);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("ProcessaSQL"), e, sql);
    }
    return false;
}

void DMData::ProcessaFieldsList(qv::db::Query& query, const QString& sql) {
    query.close();
    query.setSql(sql);
    query.clearParams();
    FieldsList = query.columnNames();
}

QString DMData::RetZero(const QString& text, int width) {
    if (text.size() >= width) return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

QString DMData::Maximo(const QString& campo, const QString& tabela) {
    if (!IBD.connected())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("Maximo: no database for %1.%2").arg(tabela, campo));
    return Maximo(IBD.connection(), campo, tabela);
}

namespace {

// The declared width of a numbered column (raises for an unknown or unsafe name).
int numberedWidth(qv::db::Connection& c, const QString& campo, const QString& tabela) {
    if (!isIdentifier(campo) || !isIdentifier(tabela))
        throw DbError(ErrorKind::FieldNotFound,
                      QStringLiteral("Maximo: invalid name %1.%2").arg(tabela, campo));
    int width = -1;
    for (const auto& col : c.columns(tabela))
        if (col.name.compare(campo, Qt::CaseInsensitive) == 0) width = col.width;
    if (width < 0)
        throw DbError(ErrorKind::FieldNotFound,
                      QStringLiteral("Maximo: no column %1.%2").arg(tabela, campo));
    return width;
}

}  // namespace

QString DMData::Maximo(qv::db::Connection& c, const QString& campo, const QString& tabela) {
    const int width = numberedWidth(c, campo, tabela);
    return RetZero(QString::number(qv::numbering::next(c, tabela, campo)), width);
}

QString DMData::takeCode(qv::db::Connection& c, const QString& campo, const QString& tabela) {
    const int width = numberedWidth(c, campo, tabela);
    return RetZero(QString::number(qv::numbering::take(c, tabela, campo)), width);
}

void DMData::keepCode(qv::db::Connection& c, const QString& campo, const QString& tabela,
                      const QString& codigo) {
    numberedWidth(c, campo, tabela);
    bool ok = false;
    const qint64 n = codigo.toLongLong(&ok);
    if (ok && n > 0) qv::numbering::keep(c, tabela, campo, n);
}

double DMData::RetPercentual(double base, double value) {
    if (base == 0.0) return 0.0;
    const double r = (value / base - 1.0) * 100.0;
    return std::isfinite(r) ? r : 0.0;
}

void DMData::WinDisable() {
    WinDisableExecute();
}

void DMData::WinDisableExecute(bool window) {
    WinOpen = qv::ui::hasMainWindow();
    DsTBRecep.setEnabled(false);
    if (WinOpen && window) qv::ui::enableMainWindow(false);
    QryTBRecep.close();
}

void DMData::RefillMemoria() {
    if (!IBD.connected()) return;
    qv::db::Connection& c = IBD.connection();
    // The columns both sides have, so that a file table with extra columns still copies.
    auto common = [&](const QString& memTable, const QString& fileTable) {
        QStringList fileCols;
        for (const auto& col : c.columns(fileTable)) fileCols << col.name.toUpper();
        QStringList out;
        for (const auto& col : c.columns(memTable, QStringLiteral("mem")))
            if (fileCols.contains(col.name.toUpper())) out << quoteIdent(col.name);
        return out.join(QStringLiteral(", "));
    };
    bool copiou = true;  // every statement of the copy ran
    // Each statement as ProcessaSQL runs it: a failure is logged and the next one runs.
    auto run = [&](const QString& sql, const QVariantList& params = {}) {
        if (!ProcessaLeitura(sql, [&] { c.exec(sql, params); })) copiou = false;
    };
    Qry3.close();
    const QDateTime now = qv::sys::Clock::now();
    const QString minuto = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));

    // What the copies rest on now: the change counts of their tables (when the file has them and
    // their triggers), the rows the copies hold, the file's version and this connection's writes.
    CopiaMemoria agora;
    agora.conexao = &c;
    agora.minuto = minuto;
    agora.mudancas = c.totalChanges();
    const CopiaMemoria antes = m_copiaMemoria;
    m_copiaMemoria = {};
    {
        // The triggers are looked for once per connection: only an upgrade, which holds the file
        // alone at start, takes a table's triggers with it.
        const bool conhecidos = antes.conexao == &c && antes.contados;
        const QString sql =
            QStringLiteral(
                "SELECT (SELECT N FROM %1 WHERE TABELA = 'ENTRAHOSPEDE'),"
                " (SELECT N FROM %1 WHERE TABELA = 'RESERVAS'),"
                " (SELECT count(*) FROM mem.OCUPADO), (SELECT count(*) FROM mem.RESERVADO), %2")
                .arg(QLatin1String(quarvel::schema::kChanges),
                     conhecidos ? QString::number(quarvel::schema::kChangeTriggers)
                                : QLatin1Char('(') + quarvel::schema::changeTriggersSql() +
                                      QLatin1Char(')'));
        const bool contados =
            conhecidos || c.tableExists(QString::fromLatin1(quarvel::schema::kChanges));
        ProcessaLeitura(sql, [&] {
            agora.versao = c.scalar(QStringLiteral("PRAGMA data_version"));
            if (!contados) return;
            qv::db::Statement st(c, sql, qv::db::Statement::Reuse::Yes);
            if (!st.step()) return;
            agora.contados = st.value(4).toInt() == quarvel::schema::kChangeTriggers &&
                             !st.value(0).isNull() && !st.value(1).isNull();
            agora.estadias = st.value(0).toLongLong();
            agora.reservas = st.value(1).toLongLong();
            agora.linhasEstadias = st.value(2).toLongLong();
            agora.linhasReservas = st.value(3).toLongLong();
        });
    }
    if (!agora.versao.isValid()) copiou = false;  // the file could not be read: copy all
    // A copy is kept while nothing it rests on moved: with the counts, its table's count and its
    // rows; without them, the file's version and this connection's writes. The reservations'
    // copy also rests on the minute.
    const bool mesma = copiou && antes.conexao == &c;
    const bool porContagem = mesma && agora.contados && antes.contados;
    const bool arquivoIgual = mesma && !agora.contados && antes.versao == agora.versao &&
                              antes.mudancas == agora.mudancas;
    const bool estadiasIguais = arquivoIgual || (porContagem && antes.estadias == agora.estadias &&
                                                 antes.linhasEstadias == agora.linhasEstadias);
    const bool reservasIguais = (arquivoIgual || (porContagem && antes.reservas == agora.reservas &&
                                                  antes.linhasReservas == agora.linhasReservas)) &&
                                antes.minuto == minuto;

    if (!estadiasIguais) {
        const QString ocupado = common(QStringLiteral("OCUPADO"), QStringLiteral("ENTRAHOSPEDE"));
        run(QStringLiteral("DELETE FROM mem.OCUPADO"));
        if (!ocupado.isEmpty())
            run(QStringLiteral("INSERT INTO mem.OCUPADO (%1) SELECT %1 FROM ENTRAHOSPEDE WHERE "
                               "ENT_HORASAIDA IS NULL")
                    .arg(ocupado));
        agora.linhasEstadias = -1;
    }
    // A reservation counts while its end (exit date and expected time, to the minute) is not
    // before now; one whose exit date is before today cannot (the index of active reservations
    // by exit date serves that).
    if (!reservasIguais) {
        const QString reservado = common(QStringLiteral("RESERVADO"), QStringLiteral("RESERVAS"));
        run(QStringLiteral("DELETE FROM mem.RESERVADO"));
        if (!reservado.isEmpty())
            run(QStringLiteral("INSERT INTO mem.RESERVADO (%1) SELECT %1 FROM RESERVAS"
                               " WHERE substr(RES_DATASAIDA || ' ' || RES_HORAPREVISAO, 1, 16) >= ?"
                               " AND RES_DATASAIDA >= ? AND Ativa = 1 AND Usada = 0")
                    .arg(reservado),
                {minuto, now.date().toString(Qt::ISODate)});
        agora.linhasReservas = -1;
    }
    if (!copiou) return;
    // The rows the copies hold now; this connection's own writes include the copies'.
    if (agora.linhasEstadias < 0)
        agora.linhasEstadias =
            c.scalar(QStringLiteral("SELECT count(*) FROM mem.OCUPADO")).toLongLong();
    if (agora.linhasReservas < 0)
        agora.linhasReservas =
            c.scalar(QStringLiteral("SELECT count(*) FROM mem.RESERVADO")).toLongLong();
    agora.mudancas = c.totalChanges();
    m_copiaMemoria = agora;
}

void DMData::FechaAbre(qv::db::Dataset& dataset) {
    const bool board = &dataset == &QryTBRecep;
    if (!board) {
        dataset.close();
        dataset.open();
        return;
    }
    CompNetwork& comp = qv::part<CompNetwork>();
    // The poll is switched on again afterwards: with the main window (switching it on counts
    // only while the main window exists), or where it ran before. A program without its main
    // window never gets a poll, and the poll's start-up check of the file, from a rebuild.
    const bool religa = comp.AvisaRede() || qv::ui::hasMainWindow();
    comp.SetAvisaRede(false);
    WinDisableExecute(false);  // the main window stays on (WinDisableExecute)
    RefillMemoria();
    try {
        QryTBRecep.open();  // its after-open handler copies the rows into MQryTBRecep
    } catch (...) {
        QryTBRecep.close();
        if (religa) comp.SetAvisaRede(true);
        throw;
    }
    QryTBRecep.close();
    if (religa) comp.SetAvisaRede(true);
}

void DMData::ProcessDataSet(qv::db::Dataset* dataset, int recNo, bool defaultText, int count) {
    Busy busy(m_busy);
    const bool regLang = dataset && dataset->name() == QLatin1String("RegLang");
    const int percent = count != 0 ? int(std::trunc(double(recNo) / double(count) * 100.0)) : 100;

    if (percent < 100 && recNo >= 0 && !regLang && !DialogProgress::isOpen())
        ShowDialogProgress(false, false, false, false);
    if (!DialogProgress::isOpen()) return;

    DialogProgress::setMax(100);
    DialogProgress::setPosition(std::clamp(percent, 0, 100));
    if (defaultText || dataset == &TBApartUp)
        DialogProgress::setCaption(lang(QStringLiteral("Carregando Informações...")));
    if (recNo >= 0) {
        const QString line = lang(QStringLiteral("Processando registro Nº: ")) +
                             QString::number(recNo) + lang(QStringLiteral(" de ")) +
                             QString::number(count);
        DialogProgress::setText(line);
    }
    if (dataset == &QryTBFechEntr && !defaultText) {
        DialogProgress::setCaption(lang(QStringLiteral("Excluindo registro Nº: ")) +
                                   QString::number(count - recNo) + lang(QStringLiteral(" de ")) +
                                   QString::number(count));
        if (recNo >= 0)
            DialogProgress::setText(lang(QStringLiteral("Registros restantes: ")) +
                                    QString::number(recNo));
    }
    if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink())
        main->showProgress(std::clamp(percent, 0, 100));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (percent >= 100 || recNo == -1) {
        if (!regLang) EventHandlers::CloseDialogProgress();
        if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink()) main->showProgress(0);
    }
}
