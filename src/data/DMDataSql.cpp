// The SQL helpers of the data module, the board's reopening and the progress of a walk over
// records.
#include "data/DMData.h"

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
    // Nothing to copy again when no workstation committed to the file, this connection changed
    // no row (the copies included) and the minute the reservations are kept for is the same.
    const QDateTime now = qv::sys::Clock::now();
    const QString minuto = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QVariant versao;
    ProcessaLeitura(QStringLiteral("PRAGMA data_version"),
                    [&] { versao = c.scalar(QStringLiteral("PRAGMA data_version")); });
    const CopiaMemoria antes = m_copiaMemoria;
    m_copiaMemoria = {};
    if (versao.isValid() && antes.conexao == &c && antes.versao == versao &&
        antes.mudancas == c.totalChanges() && antes.minuto == minuto) {
        m_copiaMemoria = antes;
        return;
    }
    copiou = versao.isValid();
    const QString ocupado = common(QStringLiteral("OCUPADO"), QStringLiteral("ENTRAHOSPEDE"));
    run(QStringLiteral("DELETE FROM mem.OCUPADO"));
    if (!ocupado.isEmpty())
        run(QStringLiteral("INSERT INTO mem.OCUPADO (%1) SELECT %1 FROM ENTRAHOSPEDE WHERE "
                           "ENT_HORASAIDA IS NULL")
                .arg(ocupado));
    // A reservation counts while its end (exit date and expected time, to the minute) is not
    // before now; one whose exit date is before today cannot (the index of active reservations
    // by exit date serves that).
    const QString reservado = common(QStringLiteral("RESERVADO"), QStringLiteral("RESERVAS"));
    run(QStringLiteral("DELETE FROM mem.RESERVADO"));
    if (!reservado.isEmpty())
        run(QStringLiteral("INSERT INTO mem.RESERVADO (%1) SELECT %1 FROM RESERVAS"
                           " WHERE substr(RES_DATASAIDA || ' ' || RES_HORAPREVISAO, 1, 16) >= ?"
                           " AND RES_DATASAIDA >= ? AND Ativa = 1 AND Usada = 0")
                .arg(reservado),
            {minuto, now.date().toString(Qt::ISODate)});
    if (copiou) m_copiaMemoria = {&c, versao, c.totalChanges(), minuto};
}

void DMData::FechaAbre(qv::db::Dataset& dataset) {
    const bool board = &dataset == &QryTBRecep;
    if (!board) {
        dataset.close();
        dataset.open();
        return;
    }
    CompNetwork& comp = qv::part<CompNetwork>();
    comp.SetAvisaRede(false);
    WinDisableExecute(false);  // the main window stays on (WinDisableExecute)
    RefillMemoria();
    try {
        QryTBRecep.open();  // its after-open handler copies the rows into MQryTBRecep
    } catch (...) {
        QryTBRecep.close();
        comp.SetAvisaRede(true);
        throw;
    }
    QryTBRecep.close();
    comp.SetAvisaRede(true);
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
