#include "data/board/DMBoard.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <utility>

#include "data/DMData.h"
#include "data/board/BoardEvents.h"
#include "data/board/BoardRow.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"

using qv::db::Dataset;
using qv::db::DataType;
using qv::db::Field;
using qv::db::FieldDef;
using qv::db::LocateOptions;
using qv::db::Query;

namespace {

// The columns of the reception query a board snapshot keeps and compares.
const char* const kRecepColumns[] = {
    "APA_CODENTRADA",      "APA_CODAPARTAMENTO", "APA_APARTAMENTO",  "CAT_CODCATEGORIA",
    "CAT_CATEGORIA",       "APA_SITUACAO",       "APA_MANUTENCAO",   "APA_SHOWORDER",
    "ENT_CODRESERVA",      "ENT_CODHOSPEDE",     "ENT_QTDADULTOS",   "ENT_QTDCRIANCAS",
    "ENT_QTDPAGANTES",     "ENT_DATAENTRADA",    "ENT_HORAENTRADA",  "ENT_PREVISAO",
    "ENT_QTDDIARIA",       "ENT_VALORDIARIA",    "ENT_QTDNORMAL",    "ENT_VLRNORMAL",
    "ENT_QTDEXTRA",        "ENT_VLREXTRA",       "ENT_SUBTOTAL",     "ENT_TOTALGERAL",
    "ENT_DESCACRESC",      "ENT_TOTALBAR",       "ENT_TOTALLIGACAO", "ENT_TOTALDIARIA",
    "ENT_DESCACRESCGERAL", "ENT_TOTALPAGO",      "ENT_CODFPAGTO",    "ENT_PENDENCIAS",
    "ENT_HORAPREVISAO",    "ENT_PORHORA",        "ENT_PORMINUTO",    "ENT_QTDHORAS",
    "ENT_QTDMINUTOS",      "ENT_TIPOCALCULO",    "ENT_TOTALHORAS",   "ENT_TOTALMINUTOS",
    "ENT_TOTALEXTRAS",
};

const QString kCodigo = QStringLiteral("APA_CODAPARTAMENTO");
const LocateOptions kNoCase{true, false};

QString isoSeconds(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qv::board::Record recordAt(const Dataset& ds, int row) {
    qv::board::Record r;
    for (const Field* f : ds.fields()) r.insert(f->fieldName().toUpper(), ds.valueAt(row, *f));
    return r;
}

// The first row of a query just opened (empty when it has none or did not open).
qv::board::Record firstRecord(const Query& q) {
    if (!q.active() || q.isEmpty()) return {};
    return recordAt(q, 0);
}

// A row's values in field order, for comparing two snapshots of the same structure.
QVector<QVariant> valuesAt(const Dataset& ds, int row) {
    QVector<QVariant> v;
    v.reserve(ds.fieldCount());
    for (const Field* f : ds.fields()) v << ds.valueAt(row, *f);
    return v;
}

QString guestName(DMData& d, const QVariant& code) {
    if (!d.ProcessaSQL(d.Qry2, QStringLiteral("SELECT * FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                       false, {code}))
        return {};
    const QString name =
        d.Qry2.isEmpty() ? QString() : d.Qry2.field(QStringLiteral("HOS_HOSPEDE")).asString();
    d.Qry2.close();
    return name;
}

// A reservation record with its guest's name.
qv::board::Record withGuest(DMData& d, qv::board::Record r) {
    if (!r.isEmpty())
        r.insert(QStringLiteral("HOS_HOSPEDE"),
                 guestName(d, r.value(QStringLiteral("RES_CODHOSPEDE"))));
    return r;
}

// The reservation of a room covering now, left in Qry1 (none, or exactly one row).
void apartReserv(DMData& d, const QString& room, const QDateTime& now) {
    const QString n = isoSeconds(now);
    d.ProcessaSQL(d.Qry1,
                  QStringLiteral("SELECT * FROM mem.RESERVADO WHERE RES_CODAPARTAMENTO = ?"
                                 " AND ? >= RES_DATAENTRADA || ' ' || RES_HORAENTRADA"
                                 " AND ? <= RES_DATASAIDA || ' ' || RES_HORAPREVISAO"
                                 " ORDER BY RES_DATAENTRADA, RES_HORAENTRADA, RES_CODRESERVA"),
                  false, {room, n, n});
    if (!d.Qry1.active() || d.Qry1.recordCount() <= 1) return;
    // Several: the first whose end is not before now, read again on its own from the register.
    for (int row = 0; row < d.Qry1.recordCount(); ++row) {
        const qv::board::Record r = recordAt(d.Qry1, row);
        const QDateTime end = qv::board::momentOf(r, QStringLiteral("RES_DATASAIDA"),
                                                  QStringLiteral("RES_HORAPREVISAO"));
        if (end.isValid() && end >= now) {
            d.ProcessaSQL(d.Qry1, QStringLiteral("SELECT * FROM RESERVAS WHERE RES_CODRESERVA = ?"),
                          false, {r.value(QStringLiteral("RES_CODRESERVA"))});
            return;
        }
    }
}

qv::board::BoardRow readBoardRow(const Dataset& m) {
    qv::board::BoardRow r;
    auto s = [&](const char* n) { return m.field(QLatin1String(n)).asString(); };
    auto b = [&](const char* n) { return m.field(QLatin1String(n)).asBoolean(); };
    auto opt = [&](const char* n) -> std::optional<int> {
        const Field& f = m.field(QLatin1String(n));
        return f.isNull() ? std::nullopt : std::optional<int>(f.asInteger());
    };
    r.APA_APARTAMENTO = s("APA_APARTAMENTO");
    r.CAT_CATEGORIA = s("CAT_CATEGORIA");
    r.APA_SITUACAO = s("APA_SITUACAO");
    r.HospedeCaption = s("HospedeCaption");
    r.CAT_CODCATEGORIA = s("CAT_CODCATEGORIA");
    r.APA_CODAPARTAMENTO = s("APA_CODAPARTAMENTO");
    r.APA_MANUTENCAO = m.field(QStringLiteral("APA_MANUTENCAO")).asInteger();
    r.APA_CODENTRADA = s("APA_CODENTRADA");
    r.APA_SHOWORDER = m.field(QStringLiteral("APA_SHOWORDER")).asInteger();
    r.ENT_CODHOSPEDE = s("ENT_CODHOSPEDE");
    r.ENT_CODRESERVA = s("ENT_CODRESERVA");
    r.ImageDateVisible = b("ImageDateVisible");
    r.ImageTimeVisible = b("ImageTimeVisible");
    r.ImageResVisible = b("ImageResVisible");
    r.ImageBlockVisible = b("ImageBlockVisible");
    r.ImageHospVisible = b("ImageHospVisible");
    r.ImageHospsVisible = b("ImageHospsVisible");
    r.ImageHint = s("ImageHint");
    r.DBCategHint = s("DBCategHint");
    r.HospedeHint = s("HospedeHint");
    r.ImageDateHint = s("ImageDateHint");
    r.ImageTimeHint = s("ImageTimeHint");
    r.ImageBlockHint = s("ImageBlockHint");
    r.ImageHospHint = s("ImageHospHint");
    r.ImageHospsHint = s("ImageHosps.Hint");
    r.ImageResHint = s("ImageResHint");
    r.ImagePicture = opt("ImagePicture");
    r.ImageBlockPicture = opt("ImageBlockPicture");
    return r;
}

void writeBoardRow(Dataset& m, const qv::board::BoardRow& r) {
    auto s = [&](const char* n, const QString& v) { m.field(QLatin1String(n)).setAsString(v); };
    auto b = [&](const char* n, bool v) { m.field(QLatin1String(n)).setAsBoolean(v); };
    auto opt = [&](const char* n, const std::optional<int>& v) {
        Field& f = m.field(QLatin1String(n));
        if (v)
            f.setAsInteger(*v);
        else
            f.clear();
    };
    s("APA_APARTAMENTO", r.APA_APARTAMENTO);
    s("CAT_CATEGORIA", r.CAT_CATEGORIA);
    s("APA_SITUACAO", r.APA_SITUACAO);
    s("HospedeCaption", r.HospedeCaption);
    s("CAT_CODCATEGORIA", r.CAT_CODCATEGORIA);
    s("APA_CODAPARTAMENTO", r.APA_CODAPARTAMENTO);
    m.field(QStringLiteral("APA_MANUTENCAO")).setAsInteger(r.APA_MANUTENCAO);
    s("APA_CODENTRADA", r.APA_CODENTRADA);
    m.field(QStringLiteral("APA_SHOWORDER")).setAsInteger(r.APA_SHOWORDER);
    s("ENT_CODHOSPEDE", r.ENT_CODHOSPEDE);
    s("ENT_CODRESERVA", r.ENT_CODRESERVA);
    b("ImageDateVisible", r.ImageDateVisible);
    b("ImageTimeVisible", r.ImageTimeVisible);
    b("ImageResVisible", r.ImageResVisible);
    b("ImageBlockVisible", r.ImageBlockVisible);
    b("ImageHospVisible", r.ImageHospVisible);
    b("ImageHospsVisible", r.ImageHospsVisible);
    s("ImageHint", r.ImageHint);
    s("DBCategHint", r.DBCategHint);
    s("HospedeHint", r.HospedeHint);
    s("ImageDateHint", r.ImageDateHint);
    s("ImageTimeHint", r.ImageTimeHint);
    s("ImageBlockHint", r.ImageBlockHint);
    s("ImageHospHint", r.ImageHospHint);
    s("ImageHosps.Hint", r.ImageHospsHint);
    s("ImageResHint", r.ImageResHint);
    opt("ImagePicture", r.ImagePicture);
    opt("ImageBlockPicture", r.ImageBlockPicture);
}

qv::board::BoardTexts boardTexts() {
    qv::board::BoardTexts t;
    if (qv::hasPart<CompUi>()) {
        CompUi& c = qv::part<CompUi>();
        t.tr = [&c](const QString& s) { return c.CadastraLang(s); };
        t.money = [&c](double v) { return c.FormataMoeda(v); };
        t.dateFormat = c.DataFormato;
    }
    return t;
}

// Computes and posts the board row of a room: its query row is the current row of TBRecepUp2 and,
// when onBoard, its board row the current row of MQryTBRecep (else the row is appended). Returns
// the next moment the row would read differently (invalid when none).
QDateTime calculaQuarto(DMData& d, const QString& code, bool onBoard, const QDateTime& now,
                        const qv::board::BoardTexts& texts) {
    qv::board::BoardInput in;
    in.room = recordAt(d.TBRecepUp2, d.TBRecepUp2.currentRow());
    if (onBoard) in.previous = readBoardRow(d.MQryTBRecep);
    const QString situacao = in.room.value(QStringLiteral("APA_SITUACAO")).toString();
    if (situacao == QLatin1String("LIVRE")) {
        apartReserv(d, code, now);
        in.reservation = withGuest(d, firstRecord(d.Qry1));
    } else if (situacao == QLatin1String("OCUPADO")) {
        if (d.ProcessaSQL(
                d.Qry2,
                QStringLiteral("SELECT * FROM mem.OCUPADO, HOSPEDE WHERE ENT_CODENTRADA = ?"
                               " AND ENT_CODHOSPEDE = HOS_CODHOSPEDE"),
                false, {in.room.value(QStringLiteral("APA_CODENTRADA"))}))
            in.stay = firstRecord(d.Qry2);
        d.Qry2.close();
    }
    // The room's reservations that have not ended, the first of them the next one.
    if (d.ProcessaSQL(d.Qry1,
                      QStringLiteral("SELECT * FROM mem.RESERVADO WHERE RES_CODAPARTAMENTO = ?"
                                     " AND substr(RES_DATASAIDA || ' ' || RES_HORAPREVISAO, 1, 16)"
                                     " || ':00' >= ?"
                                     " ORDER BY RES_DATASAIDA, RES_HORAPREVISAO, RES_CODRESERVA"),
                      false, {code, isoSeconds(now)})) {
        for (int row = 0; row < d.Qry1.recordCount(); ++row) in.upcoming << recordAt(d.Qry1, row);
        in.nextReservation = withGuest(d, firstRecord(d.Qry1));
    }
    if (!in.nextReservation.isEmpty() &&
        d.ProcessaSQL(d.Qry1,
                      QStringLiteral("SELECT * FROM RESERVAS WHERE RES_CODRESERVA <> ?"
                                     " AND RES_CODAPARTAMENTO = ? AND ? <= RES_DATAENTRADA"
                                     " AND Ativa = 1 AND Usada = 0"
                                     " ORDER BY RES_DATAENTRADA, RES_HORAENTRADA, RES_CODRESERVA"),
                      false,
                      {in.nextReservation.value(QStringLiteral("RES_CODRESERVA")), code,
                       now.date().toString(Qt::ISODate)}))
        in.otherReservation = withGuest(d, firstRecord(d.Qry1));

    const qv::board::BoardRow row = qv::board::buildBoardRow(in, now, texts);
    if (onBoard && d.MQryTBRecep.locate(kCodigo, code, kNoCase))
        d.MQryTBRecep.edit();
    else
        d.MQryTBRecep.append();
    writeBoardRow(d.MQryTBRecep, row);
    d.MQryTBRecep.post();
    return qv::board::nextChange(in, now);
}

// Re-enables the board's data source and the main window however the rebuild ends.
struct RebuildEnd {
    DMData& d;
    ~RebuildEnd() {
        d.DsTBRecep.setEnabled(true);
        if (d.WinOpen)
            if (QWidget* main = qv::ui::mainWindow()) main->setEnabled(true);
    }
};

}  // namespace

// ------------------------------------------------------------------------------------------

DMBoard::DMBoard() : Part(this), m_events(std::make_unique<qv::board::BoardEvents>()) {}

DMBoard::~DMBoard() = default;

qv::board::BoardEvents& DMBoard::boardEvents() {
    return *m_events;
}

void DMBoard::BindBoardRules() {
    DMData& d = qv::part<DMData>();
    d.TBApartUp.setFieldDefs({FieldDef{QStringLiteral("CODIGO"), DataType::String, 6}});
    d.QryTBRecep.beforeOpen = [this](Dataset&) { QryTBRecepBeforeOpen(); };
    d.QryTBRecep.afterOpen = [this](Dataset&) { QryTBRecepAfterOpen(); };
    // A new currency symbol or date format changes no data: only a forced refresh shows it.
    if (qv::hasPart<CompUi>())
        QObject::connect(&qv::part<CompUi>().uiEvents(), &qv::ui::UiEvents::formatsChosen, &d.IBD,
                         [this, &d] {
                             if (d.IBD.connected()) LimpaInfoQuartos();
                         });
}

void DMBoard::MarcaApartAtualiza(const QString& Codigo) {
    DMData& d = qv::part<DMData>();
    const QString code = Codigo.left(6);
    if (!d.TBApartUp.active()) d.TBApartUp.open();
    if (d.TBApartUp.locate(QStringLiteral("CODIGO"), code, kNoCase)) return;
    d.TBApartUp.append();
    d.TBApartUp.field(QStringLiteral("CODIGO")).setAsString(code);
    d.TBApartUp.post();
}

void DMBoard::ApartReservSQL() {
    ApartReservSQLExecute();
}

void DMBoard::ApartReservSQLExecute() {
    DMData& d = qv::part<DMData>();
    QString room;
    if (d.MQryTBRecep.active() && !d.MQryTBRecep.isEmpty())
        room = d.MQryTBRecep.field(kCodigo).asString();
    apartReserv(d, room, qv::sys::Clock::now());
}

void DMBoard::LimpaInfoQuartos() {
    DMData& d = qv::part<DMData>();
    if (d.TBRecepUp2.active() && !d.TBRecepUp2.isEmpty()) d.TBRecepUp2.emptyTable();
    d.FechaAbre(d.QryTBRecep);
}

void DMBoard::guardaMomento(const QString& codigo, const QDateTime& momento) {
    if (momento.isValid())
        m_momentos.insert(codigo.toUpper(), momento);
    else
        m_momentos.remove(codigo.toUpper());
}

int DMBoard::RecalculaVencidos() {
    DMData& d = qv::part<DMData>();
    // The board's data source is off from the start of a rebuild to its end; an open transaction
    // belongs to an operation under way.
    if (m_momentos.isEmpty() || !d.IBD.connected() || !d.DsTBRecep.enabled() ||
        !d.MQryTBRecep.active() || !d.TBRecepUp2.active() || d.IBD.connection().inTransaction())
        return 0;
    const QDateTime now = qv::sys::Clock::now();
    QStringList vencidos;
    for (auto it = m_momentos.cbegin(); it != m_momentos.cend(); ++it)
        if (it.value() <= now) vencidos << it.key();
    if (vencidos.isEmpty()) return 0;
    vencidos.sort();

    struct Religa {
        DMData& d;
        ~Religa() { d.DsTBRecep.setEnabled(true); }
    } religa{d};
    d.DsTBRecep.setEnabled(false);
    const QString remembered =
        d.MQryTBRecep.isEmpty() ? QString() : d.MQryTBRecep.field(kCodigo).asString();
    const qv::board::BoardTexts texts = boardTexts();
    int recalculados = 0;
    for (const QString& code : std::as_const(vencidos)) {
        // Taken off first: a room whose row fails is not tried again at every tick.
        m_momentos.remove(code);
        if (!d.TBRecepUp2.locate(kCodigo, code, kNoCase) ||
            !d.MQryTBRecep.locate(kCodigo, code, kNoCase))
            continue;
        const QString codigo = d.MQryTBRecep.field(kCodigo).asString();
        guardaMomento(codigo, calculaQuarto(d, codigo, true, now, texts));
        ++recalculados;
    }
    d.Qry1.close();
    d.Qry2.close();
    if (!remembered.isEmpty()) d.MQryTBRecep.locate(kCodigo, remembered, kNoCase);
    d.DsTBRecep.setEnabled(true);
    if (recalculados > 0) Q_EMIT m_events->rowsRecomputed();
    return recalculados;
}

// ------------------------------------------------------------------------------------------
// Before open

namespace {

// Open stays that no room points to are removed, but never one another workstation may be in
// the middle of saving. The candidates come from mem.OCUPADO, filled just before outside any
// transaction; each is checked again inside BEGIN IMMEDIATE, where no other connection can hold
// an unfinished write, so a stay counts only when it was already committed without its room
// before the sweep and still is. Inside a transaction of this connection the sweep does nothing:
// that transaction may be saving a stay whose room is not updated yet.
void excluiHospedagensOrfas(DMData& d) {
    if (!d.IBD.connected()) return;
    qv::db::Connection& c = d.IBD.connection();
    if (c.inTransaction()) {
        qInfo("Room board: orphan open stays not checked inside an open transaction");
        return;
    }
    QStringList candidates;
    if (d.ProcessaSQL(
            d.Qry2,
            QStringLiteral("SELECT ENT_CODENTRADA FROM mem.OCUPADO WHERE ENT_HORASAIDA IS NULL"
                           " AND ENT_CODENTRADA NOT IN (SELECT APA_CODENTRADA FROM APARTAMENTO"
                           " WHERE APA_CODENTRADA IS NOT NULL)"),
            false)) {
        for (int row = 0; row < d.Qry2.recordCount(); ++row)
            candidates
                << d.Qry2.valueAt(row, d.Qry2.field(QStringLiteral("ENT_CODENTRADA"))).toString();
    }
    d.Qry2.close();
    if (candidates.isEmpty()) return;

    QStringList removed;
    try {
        qv::db::Transaction tx(c);
        for (const QString& code : candidates) {
            const bool orphan =
                c.scalar(QStringLiteral(
                             "SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"
                             " AND ENT_HORASAIDA IS NULL AND NOT EXISTS (SELECT 1 FROM APARTAMENTO"
                             " WHERE APA_CODENTRADA = ENTRAHOSPEDE.ENT_CODENTRADA)"),
                         {code})
                    .toLongLong() > 0;
            if (!orphan) continue;
            d.ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODENTRADA"),
                                  true, code);
            removed << code;
        }
        tx.commit();
    } catch (const std::exception& e) {
        // Busy (another workstation is writing) or a failing delete: nothing of the sweep is
        // kept and the next rebuild tries again.
        qWarning("Room board: orphan open stays left for the next rebuild: %s", e.what());
        return;
    }
    for (const QString& code : removed)
        qInfo("Room board: removed open stay %s (no room points to it) and its dependants",
              qPrintable(code));
}

const QString kReservadoSql =
    QStringLiteral("SELECT * FROM mem.RESERVADO ORDER BY RES_CODAPARTAMENTO, RES_CODRESERVA");

}  // namespace

void DMBoard::QryTBRecepBeforeOpen() {
    DMData& d = qv::part<DMData>();
    excluiHospedagensOrfas(d);
    if (d.ProcessaSQL(d.Qry0, kReservadoSql, false) && !d.TBResUp2.active()) {
        d.TBResUp1.copyStructure(d.Qry0);
        d.TBResUp2.copyStructure(d.Qry0);
        d.TBResUp2.open();
    }
    d.Qry0.close();
    // The board snapshots take the query's structure when it first opens (after-open).
    if (!d.MQryTBRecep.active()) {
        d.MQryTBRecep.open();
        d.TBApartUp.open();
    }
}

// ------------------------------------------------------------------------------------------
// After open

void DMBoard::QryTBRecepAfterOpen() {
    DMData& d = qv::part<DMData>();
    RebuildEnd end{d};
    const QDateTime now = qv::sys::Clock::now();
    if (!d.TBApartUp.active()) d.TBApartUp.open();

    // Reservations: a room is marked when one of its reservations is new, gone or changed in any
    // column (keyed by room and reservation).
    if (d.TBResUp2.active() && d.ProcessaSQL(d.Qry0, kReservadoSql, false)) {
        d.TBResUp1.loadFromDataSet(d.Qry0, false);
        d.Qry0.close();
        auto key = [](const Dataset& ds, int row) {
            return ds.valueAt(row, ds.field(QStringLiteral("RES_CODAPARTAMENTO")))
                       .toString()
                       .toUpper() +
                   QLatin1Char('\x1f') +
                   ds.valueAt(row, ds.field(QStringLiteral("RES_CODRESERVA"))).toString();
        };
        auto room = [](const Dataset& ds, int row) {
            return ds.valueAt(row, ds.field(QStringLiteral("RES_CODAPARTAMENTO"))).toString();
        };
        QHash<QString, int> previous;
        for (int row = 0; row < d.TBResUp2.recordCount(); ++row)
            previous.insert(key(d.TBResUp2, row), row);
        for (int row = 0; row < d.TBResUp1.recordCount(); ++row) {
            const auto it = previous.constFind(key(d.TBResUp1, row));
            if (it == previous.constEnd()) {
                MarcaApartAtualiza(room(d.TBResUp1, row));
                continue;
            }
            if (valuesAt(d.TBResUp1, row) != valuesAt(d.TBResUp2, it.value()))
                MarcaApartAtualiza(room(d.TBResUp1, row));
            previous.erase(it);
        }
        for (int row : std::as_const(previous)) MarcaApartAtualiza(room(d.TBResUp2, row));
        // The snapshot for the next rebuild.
        d.TBResUp2.loadFromDataSet(d.TBResUp1, false);
        d.TBResUp1.close();
    }
    d.Qry0.close();

    // Board rows: a room is marked when it is new, gone or its query row differs in any of the
    // snapshot's columns.
    if (!d.TBRecepUp2.active()) {
        std::vector<FieldDef> defs;
        for (const char* name : kRecepColumns)
            if (const Field* f = d.QryTBRecep.findField(QLatin1String(name)))
                defs.push_back(
                    FieldDef{f->fieldName(),
                             f->dataType() == DataType::AutoInc ? DataType::Integer : f->dataType(),
                             f->size()});
        d.TBRecepUp1.setFieldDefs(defs);
        d.TBRecepUp2.setFieldDefs(defs);
        d.TBRecepUp2.open();
    }
    d.TBRecepUp1.loadFromDataSet(d.QryTBRecep, false);
    {
        auto code = [](const Dataset& ds, int row) {
            return ds.valueAt(row, ds.field(kCodigo)).toString();
        };
        QHash<QString, int> previous;
        for (int row = 0; row < d.TBRecepUp2.recordCount(); ++row)
            previous.insert(code(d.TBRecepUp2, row).toUpper(), row);
        for (int row = 0; row < d.TBRecepUp1.recordCount(); ++row) {
            const QString c = code(d.TBRecepUp1, row);
            const auto it = previous.constFind(c.toUpper());
            if (it == previous.constEnd()) {
                MarcaApartAtualiza(c);
                continue;
            }
            if (valuesAt(d.TBRecepUp1, row) != valuesAt(d.TBRecepUp2, it.value()))
                MarcaApartAtualiza(c);
            previous.erase(it);
        }
        for (int row : std::as_const(previous)) MarcaApartAtualiza(code(d.TBRecepUp2, row));
    }
    d.TBRecepUp1.close();

    QString remembered;
    if (!d.MQryTBRecep.isEmpty()) remembered = d.MQryTBRecep.field(kCodigo).asString();
    // Both the snapshot for the next rebuild and the source of the rows computed now.
    d.TBRecepUp2.loadFromDataSet(d.QryTBRecep, false);

    const int count = d.TBApartUp.recordCount();
    QStringList computed;
    if (count > 0) {
        const qv::board::BoardTexts texts = boardTexts();
        QStringList codes;
        for (int row = 0; row < count; ++row)
            codes
                << d.TBApartUp.valueAt(row, d.TBApartUp.field(QStringLiteral("CODIGO"))).toString();
        for (int i = 0; i < count; ++i) {
            const QString code = codes.at(i);
            const bool onBoard = d.MQryTBRecep.locate(kCodigo, code, kNoCase);
            const bool inQuery = d.TBRecepUp2.locate(kCodigo, code, kNoCase);
            if (onBoard && !inQuery) {
                d.MQryTBRecep.remove();
                guardaMomento(code, {});
            } else if (inQuery) {
                computed << code;
                guardaMomento(code, calculaQuarto(d, code, onBoard, now, texts));
            }
            if (d.WinOpen) d.ProcessDataSet(&d.TBApartUp, i + 1, false, count);
        }
    }

    d.TBApartUp.emptyTable();
    if (!d.MQryTBRecep.isEmpty()) {
        if (remembered.isEmpty() || !d.MQryTBRecep.locate(kCodigo, remembered, kNoCase))
            d.MQryTBRecep.first();
    }
    d.Qry2.close();
    d.Qry1.close();
    d.DsTBRecep.setEnabled(true);
    if (d.WinOpen && d.RegMap.active()) d.RegMap.close();
    Q_EMIT m_events->rowsRebuilt(computed);
    if (d.WinOpen)
        if (QWidget* main = qv::ui::mainWindow()) main->setEnabled(true);
    Q_EMIT m_events->rebuildFinished();
}
