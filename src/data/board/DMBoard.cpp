#include "data/board/DMBoard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <utility>
#include <vector>

#include "data/DMData.h"
#include "data/board/BoardEvents.h"
#include "data/board/BoardRow.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDatasets.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"

using qv::board::Record;
using qv::db::Bookmark;
using qv::db::Dataset;
using qv::db::DataType;
using qv::db::Field;
using qv::db::FieldDef;
using qv::db::LocateOptions;
using qv::db::Query;
using qv::db::Statement;

namespace {

// The columns of the reception query a board snapshot keeps and compares: the room's and its
// open stay's.
const QStringList& recepColumns() {
    static const QStringList columns = [] {
        QStringList l = qv::board::roomColumns();
        for (const QString& c : qv::board::stayColumns())
            if (!l.contains(c)) l << c;
        return l;
    }();
    return columns;
}
constexpr int kCodigoColumn = 1;  // APA_CODAPARTAMENTO among recepColumns()

const QString kCodigo = QStringLiteral("APA_CODAPARTAMENTO");
const LocateOptions kNoCase{true, false};

// Up to this many rooms read what their rows need room by room; more read it for every room at
// once.
constexpr int kRoomByRoom = 8;
// The progress of the fill step shows once it has run this long.
constexpr int kProgressAfterMs = 300;

QString isoSeconds(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Two stored values alike: nulls alike, numbers by value, anything else as it stands.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNull(a) || isNull(b)) return isNull(a) == isNull(b);
    const int ta = a.typeId(), tb = b.typeId();
    const bool na = ta == QMetaType::LongLong || ta == QMetaType::Double;
    const bool nb = tb == QMetaType::LongLong || tb == QMetaType::Double;
    if (na && nb) return a.toDouble() == b.toDouble();
    return ta == tb && a == b;
}

Record recordAt(const Dataset& ds, int row) {
    QStringList names;
    QVector<QVariant> values;
    for (const Field* f : ds.fields()) {
        names << f->fieldName().toUpper();
        values << ds.valueAt(row, *f);
    }
    return Record(std::make_shared<const qv::board::RecordColumns>(names), std::move(values));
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
        const Record r = recordAt(d.Qry1, row);
        const QDateTime end = qv::board::momentOf(r, QStringLiteral("RES_DATASAIDA"),
                                                  QStringLiteral("RES_HORAPREVISAO"));
        if (end.isValid() && end >= now) {
            d.ProcessaSQL(d.Qry1, QStringLiteral("SELECT * FROM RESERVAS WHERE RES_CODRESERVA = ?"),
                          false, {r.value(QStringLiteral("RES_CODRESERVA"))});
            return;
        }
    }
}

// ------------------------------------------------------------------------------------------
// The board table's fields, found once per open.

struct BoardFields {
    quint64 version = ~quint64(0);
    Field *APA_APARTAMENTO, *CAT_CATEGORIA, *APA_SITUACAO, *HospedeCaption, *CAT_CODCATEGORIA,
        *APA_CODAPARTAMENTO, *APA_MANUTENCAO, *APA_CODENTRADA, *APA_SHOWORDER, *ENT_CODHOSPEDE,
        *ENT_CODRESERVA, *ImagePicture, *ImageBlockPicture;
    // Of each tile hint, in the order of qv::board::kTileHints: its text and whether it shows.
    std::vector<std::pair<Field*, Field*>> hints;

    void of(Dataset& m) {
        if (version == m.fieldsVersion()) return;
        auto f = [&](const char* n) { return &m.field(QLatin1String(n)); };
        APA_APARTAMENTO = f("APA_APARTAMENTO");
        CAT_CATEGORIA = f("CAT_CATEGORIA");
        APA_SITUACAO = f("APA_SITUACAO");
        HospedeCaption = f("HospedeCaption");
        CAT_CODCATEGORIA = f("CAT_CODCATEGORIA");
        APA_CODAPARTAMENTO = f("APA_CODAPARTAMENTO");
        APA_MANUTENCAO = f("APA_MANUTENCAO");
        APA_CODENTRADA = f("APA_CODENTRADA");
        APA_SHOWORDER = f("APA_SHOWORDER");
        ENT_CODHOSPEDE = f("ENT_CODHOSPEDE");
        ENT_CODRESERVA = f("ENT_CODRESERVA");
        ImagePicture = f("ImagePicture");
        ImageBlockPicture = f("ImageBlockPicture");
        hints.clear();
        for (const qv::board::TileHint& h : qv::board::kTileHints)
            hints.emplace_back(f(h.hint), h.visible ? f(h.visible) : nullptr);
        version = m.fieldsVersion();
    }
};

std::optional<int> optInt(const Field* f) {
    return f->isNull() ? std::nullopt : std::optional<int>(f->asInteger());
}

// The current row of the board table.
qv::board::BoardRow readBoardRow(const BoardFields& f) {
    qv::board::BoardRow r;
    r.APA_APARTAMENTO = f.APA_APARTAMENTO->asString();
    r.CAT_CATEGORIA = f.CAT_CATEGORIA->asString();
    r.APA_SITUACAO = f.APA_SITUACAO->asString();
    r.HospedeCaption = f.HospedeCaption->asString();
    r.CAT_CODCATEGORIA = f.CAT_CODCATEGORIA->asString();
    r.APA_CODAPARTAMENTO = f.APA_CODAPARTAMENTO->asString();
    r.APA_MANUTENCAO = f.APA_MANUTENCAO->asInteger();
    r.APA_CODENTRADA = f.APA_CODENTRADA->asString();
    r.APA_SHOWORDER = f.APA_SHOWORDER->asInteger();
    r.ENT_CODHOSPEDE = f.ENT_CODHOSPEDE->asString();
    r.ENT_CODRESERVA = f.ENT_CODRESERVA->asString();
    std::size_t i = 0;
    for (const qv::board::TileHint& h : qv::board::kTileHints) {
        const auto& [text, shown] = f.hints[i++];
        r.*h.text = text->asString();
        if (shown) r.*h.shown = shown->asBoolean();
    }
    r.ImagePicture = optInt(f.ImagePicture);
    r.ImageBlockPicture = optInt(f.ImageBlockPicture);
    return r;
}

// A board row's values field by field, through `put`: its text(), integer(), boolean() and
// optional() take a field and its value.
template <typename Put>
void putBoardRow(const BoardFields& f, const qv::board::BoardRow& r, Put&& put) {
    put.text(f.APA_APARTAMENTO, r.APA_APARTAMENTO);
    put.text(f.CAT_CATEGORIA, r.CAT_CATEGORIA);
    put.text(f.APA_SITUACAO, r.APA_SITUACAO);
    put.text(f.HospedeCaption, r.HospedeCaption);
    put.text(f.CAT_CODCATEGORIA, r.CAT_CODCATEGORIA);
    put.text(f.APA_CODAPARTAMENTO, r.APA_CODAPARTAMENTO);
    put.integer(f.APA_MANUTENCAO, r.APA_MANUTENCAO);
    put.text(f.APA_CODENTRADA, r.APA_CODENTRADA);
    put.integer(f.APA_SHOWORDER, r.APA_SHOWORDER);
    put.text(f.ENT_CODHOSPEDE, r.ENT_CODHOSPEDE);
    put.text(f.ENT_CODRESERVA, r.ENT_CODRESERVA);
    std::size_t i = 0;
    for (const qv::board::TileHint& h : qv::board::kTileHints) {
        const auto& [text, shown] = f.hints[i++];
        put.text(text, r.*h.text);
        if (shown) put.boolean(shown, r.*h.shown);
    }
    put.optional(f.ImagePicture, r.ImagePicture);
    put.optional(f.ImageBlockPicture, r.ImageBlockPicture);
}

// Into the board table's current row.
void writeBoardRow(const BoardFields& f, const qv::board::BoardRow& r) {
    struct {
        void text(Field* x, const QString& v) { x->setAsString(v); }
        void integer(Field* x, int v) { x->setAsInteger(v); }
        void boolean(Field* x, bool v) { x->setAsBoolean(v); }
        void optional(Field* x, const std::optional<int>& v) {
            if (v)
                x->setAsInteger(*v);
            else
                x->clear();
        }
    } fields;
    putBoardRow(f, r, fields);
}

// Where each field's value goes in a row of an in-memory table's own field order.
QHash<const Field*, int> loadOrder(qv::db::MemTable& m) {
    QHash<const Field*, int> at;
    const std::vector<qv::db::FieldDef>& defs = m.fieldDefs();
    for (int k = 0; k < int(defs.size()); ++k) at.insert(&m.field(defs[std::size_t(k)].name), k);
    return at;
}

// As a row of values in that order, typed as the fields take them.
QVariantList boardRowValues(const BoardFields& f, const qv::board::BoardRow& r,
                            const QHash<const Field*, int>& at) {
    struct {
        const QHash<const Field*, int>& at;
        QVariantList values;
        void text(Field* x, const QString& v) { values[at.value(x)] = v; }
        void integer(Field* x, int v) { values[at.value(x)] = qint64(v); }
        void boolean(Field* x, bool v) { values[at.value(x)] = v ? 1 : 0; }
        void optional(Field* x, const std::optional<int>& v) {
            if (v) integer(x, *v);
        }
    } row{at, QVariantList(at.size())};
    putBoardRow(f, r, row);
    return std::move(row.values);
}

// The texts of one computation: a phrase is translated and an amount formatted once.
qv::board::BoardTexts boardTexts() {
    qv::board::BoardTexts t;
    if (qv::hasPart<CompUi>()) {
        CompUi& c = qv::part<CompUi>();
        auto amounts = std::make_shared<QHash<double, QString>>();
        t.tr = [&c](const QString& s) { return c.CadastraLang(s); };
        t.money = [&c, amounts](double v) {
            auto it = amounts->constFind(v);
            if (it == amounts->constEnd()) it = amounts->insert(v, c.FormataMoeda(v));
            return it.value();
        };
        t.dateFormat = c.DataFormato;
    }
    return t;
}

// ------------------------------------------------------------------------------------------
// What the rows of some rooms are computed from, read with a few statements: for every room at
// once, or room by room when they are few. The same rows come out either way.

class Entradas {
public:
    Entradas(DMData& d, const QDateTime& now)
        : d(d), now(now), nowAt(qv::board::boardMoment(now)) {}

    // Reads for these rooms (their query rows).
    void le(const QList<Record>& rooms) {
        if (rooms.isEmpty()) return;
        colunasLidas();
        if (rooms.size() > kRoomByRoom) {
            leTodos();
            return;
        }
        for (const Record& room : rooms) {
            const QVariant stay = room.value(QStringLiteral("APA_CODENTRADA"));
            if (room.value(QStringLiteral("APA_SITUACAO")).toString() == QLatin1String("OCUPADO") &&
                !isNull(stay))
                leEstadias(false, stay);
            leReservas(false, room.value(kCodigo).toString());
        }
    }
    // Reads for this many rooms, every room's when they are more than a few (so their records
    // are not needed).
    bool leVarios(int rooms) {
        if (rooms <= kRoomByRoom) return false;
        colunasLidas();
        leTodos();
        return true;
    }

private:
    void leTodos() {
        leEstadias(true, {});
        leReservas(true, {});
    }
    void colunasLidas() {
        const qv::db::Connection& c = d.IBD.connection();
        m_colEstadia = colunas(c, QStringLiteral("OCUPADO"), QStringLiteral("mem"),
                               qv::board::stayColumns(), QStringLiteral("O"));
        m_colMem = colunas(c, QStringLiteral("RESERVADO"), QStringLiteral("mem"),
                           qv::board::reservationColumns(), QStringLiteral("R"));
        m_colReg = colunas(c, QStringLiteral("RESERVAS"), QStringLiteral("main"),
                           qv::board::reservationColumns(), QStringLiteral("R"));
        m_colMemProx = colunas(c, QStringLiteral("RESERVADO"), QStringLiteral("mem"),
                               qv::board::nextReservationColumns(), QStringLiteral("R"));
        m_colRegProx = colunas(c, QStringLiteral("RESERVAS"), QStringLiteral("main"),
                               qv::board::nextReservationColumns(), QStringLiteral("R"));
        // The names come from the index of codes and names when the file has it: a few pages
        // instead of one page per guest.
        m_porCodigo.clear();
        Statement ix(d.IBD.connection(),
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"
                                    " AND tbl_name = 'HOSPEDE'"),
                     Statement::Reuse::Yes);
        ix.bind(1, QString::fromLatin1(quarvel::schema::kGuestNameByCodeIndex));
        if (ix.step())
            m_porCodigo = QStringLiteral(" INDEXED BY ") +
                          QString::fromLatin1(quarvel::schema::kGuestNameByCodeIndex);
    }

public:
    qv::board::BoardInput input(const Record& room) {
        qv::board::BoardInput in;
        in.room = room;
        const QString code = room.value(kCodigo).toString();
        const QString situacao = room.value(QStringLiteral("APA_SITUACAO")).toString();
        if (situacao == QLatin1String("LIVRE")) {
            in.reservation = cobre(code);
        } else if (situacao == QLatin1String("OCUPADO")) {
            const QVariant stay = room.value(QStringLiteral("APA_CODENTRADA"));
            if (!isNull(stay)) in.stay = m_estadias.value(stay.toString());
        }
        const QList<Linha> vigentes = m_vigentes.linhas.value(code);
        for (const Linha& l : vigentes) in.upcoming << m_vigentes.record(l);
        if (!vigentes.isEmpty()) in.nextReservation = m_vigentes.record(vigentes.first());
        if (!in.nextReservation.isEmpty()) {
            // The room's next other active, unused reservation entering from today.
            const QVariant next = in.nextReservation.value(QStringLiteral("RES_CODRESERVA"));
            if (!isNull(next))
                for (const Linha& l : m_outras.linhas.value(code)) {
                    const QVariant& c = l.at(m_outras.codigo);
                    if (!isNull(c) && !sameValue(c, next)) {
                        in.otherReservation = m_outras.record(l);
                        break;
                    }
                }
        }
        return in;
    }

private:
    using Linha = QVector<QVariant>;
    // The rows of one statement by room, with the names of their columns.
    struct Linhas {
        // Rows of a room read whole: the first, and the next when the first is skipped.
        static constexpr int kInteiras = 2;
        Linhas() = default;
        Linhas(const Linhas&) = delete;  // it points into its own rows
        Linhas& operator=(const Linhas&) = delete;
        QStringList nomes;
        std::shared_ptr<const qv::board::RecordColumns> colunas;  // of nomes
        int quarto = -1, codigo = -1;
        QVector<int> datasHoras;  // the dates and times of entry and end
        QHash<QString, QList<Linha>> linhas;
        QString ultimo;                   // the room of the row read before
        QList<Linha>* ultimas = nullptr;  // and its rows

        void add(const Statement& st) {
            if (nomes.isEmpty()) {
                for (int i = 0; i < st.columnCount(); ++i) nomes << st.columnName(i).toUpper();
                colunas = std::make_shared<const qv::board::RecordColumns>(nomes);
                quarto = int(nomes.indexOf(QStringLiteral("RES_CODAPARTAMENTO")));
                codigo = int(nomes.indexOf(QStringLiteral("RES_CODRESERVA")));
                for (const char* n :
                     {"RES_DATAENTRADA", "RES_HORAENTRADA", "RES_DATASAIDA", "RES_HORAPREVISAO"})
                    if (const int i = int(nomes.indexOf(QLatin1String(n))); i >= 0) datasHoras << i;
            }
            if (quarto < 0 || codigo < 0) return;
            const QVariant room = st.value(quarto);
            if (isNull(room)) return;
            // The rows come in room order: a room's rows follow one another.
            const QString code = room.toString();
            if (!ultimas || code != ultimo) {
                ultimas = &linhas[code];
                ultimo = code;
            }
            QList<Linha>& rows = *ultimas;
            Linha l(nomes.size());
            // A room's first rows are read whole; of the others, what their order and moments
            // need (no more is asked of them).
            if (rows.size() < kInteiras) {
                for (int i = 0; i < l.size(); ++i) l[i] = st.value(i);
            } else {
                l[quarto] = room;
                l[codigo] = st.value(codigo);
                for (int i : std::as_const(datasHoras)) l[i] = st.value(i);
            }
            rows.append(std::move(l));
        }
        // A row read whole as a record; of the others, what nextChange reads of a reservation.
        Record record(const Linha& l) const { return Record(colunas, l); }
    };

    // Column lists of the statements: the columns the row needs that the table has.
    static QString colunas(const qv::db::Connection& c, const QString& table, const QString& schema,
                           const QStringList& wanted, const QString& alias) {
        QSet<QString> has;
        for (const auto& col : c.columns(table, schema)) has.insert(col.name.toUpper());
        QStringList out;
        for (const QString& w : wanted)
            if (has.contains(w)) out << alias + QLatin1Char('.') + w;
        return out.join(QStringLiteral(", "));
    }
    QString convidado(const QString& alias) const {
        return QStringLiteral(
                   "(SELECT HOS_HOSPEDE FROM HOSPEDE%1 WHERE HOS_CODHOSPEDE = %2."
                   "RES_CODHOSPEDE) AS HOS_HOSPEDE")
            .arg(m_porCodigo, alias);
    }

    // Runs a statement and hands each row over.
    bool consulta(const QString& sql, const QVariantList& params,
                  const std::function<void(const Statement&)>& each) {
        return d.ProcessaLeitura(sql, [&] {
            Statement st(d.IBD.connection(), sql, Statement::Reuse::Yes);
            st.bindAll(params);
            while (st.step()) each(st);
        });
    }

    // The open stays (of one, when not all) with their guest's name; a stay whose guest is not
    // registered counts as none.
    void leEstadias(bool all, const QVariant& stay) {
        QString sql = QStringLiteral(
                          "SELECT %1, G.HOS_HOSPEDE FROM mem.OCUPADO O JOIN HOSPEDE G%2"
                          " ON G.HOS_CODHOSPEDE = O.ENT_CODHOSPEDE")
                          .arg(m_colEstadia, m_porCodigo);
        QVariantList params;
        if (!all) {
            sql += QStringLiteral(" WHERE O.ENT_CODENTRADA = ?");
            params << stay;
        }
        std::shared_ptr<const qv::board::RecordColumns> colunas;
        int codigo = -1;
        consulta(sql, params, [&](const Statement& st) {
            if (!colunas) {
                QStringList nomes;
                for (int i = 0; i < st.columnCount(); ++i) nomes << st.columnName(i).toUpper();
                colunas = std::make_shared<const qv::board::RecordColumns>(nomes);
                codigo = colunas->indexOf(QStringLiteral("ENT_CODENTRADA"));
            }
            const QString code = codigo >= 0 ? st.value(codigo).toString() : QString();
            if (m_estadias.contains(code)) return;
            QVector<QVariant> values(st.columnCount());
            for (int i = 0; i < values.size(); ++i) values[i] = st.value(i);
            m_estadias.insert(code, Record(colunas, std::move(values)));
        });
    }

    // The reservations of mem.RESERVADO that cover now and those that have not ended, and the
    // active, unused ones of RESERVAS entering from today; of one room, when not all.
    void leReservas(bool all, const QString& room) {
        const QString doQuarto = all ? QString() : QStringLiteral(" AND R.RES_CODAPARTAMENTO = ?");
        const QVariantList quarto = all ? QVariantList() : QVariantList{room};
        const QString agora = isoSeconds(now);
        consulta(QStringLiteral("SELECT %1, %2 FROM mem.RESERVADO R"
                                " WHERE ? >= R.RES_DATAENTRADA || ' ' || R.RES_HORAENTRADA"
                                " AND ? <= R.RES_DATASAIDA || ' ' || R.RES_HORAPREVISAO%3"
                                " ORDER BY R.RES_CODAPARTAMENTO, R.RES_DATAENTRADA,"
                                " R.RES_HORAENTRADA, R.RES_CODRESERVA")
                     .arg(m_colMem, convidado(QStringLiteral("R")), doQuarto),
                 QVariantList{agora, agora} + quarto,
                 [this](const Statement& st) { m_cobrem.add(st); });
        consulta(QStringLiteral("SELECT %1, %2 FROM mem.RESERVADO R"
                                " WHERE substr(R.RES_DATASAIDA || ' ' || R.RES_HORAPREVISAO, 1, 16)"
                                " || ':00' >= ?%3"
                                " ORDER BY R.RES_CODAPARTAMENTO, R.RES_DATASAIDA,"
                                " R.RES_HORAPREVISAO, R.RES_CODRESERVA")
                     .arg(m_colMemProx, convidado(QStringLiteral("R")), doQuarto),
                 QVariantList{agora} + quarto, [this](const Statement& st) { m_vigentes.add(st); });
        consulta(QStringLiteral("SELECT %1, %2 FROM RESERVAS R WHERE ? <= R.RES_DATAENTRADA"
                                " AND R.Ativa = 1 AND R.Usada = 0%3"
                                " ORDER BY R.RES_CODAPARTAMENTO, R.RES_DATAENTRADA,"
                                " R.RES_HORAENTRADA, R.RES_CODRESERVA")
                     .arg(m_colRegProx, convidado(QStringLiteral("R")), doQuarto),
                 QVariantList{now.date().toString(Qt::ISODate)} + quarto,
                 [this](const Statement& st) { m_outras.add(st); });
    }

    // The reservation covering now (TDM.ApartReservSQL): the only one; of several, the first
    // whose end is not before now, read again from the register.
    Record cobre(const QString& room) {
        const QList<Linha> rs = m_cobrem.linhas.value(room);
        if (rs.size() <= 1) return rs.isEmpty() ? Record() : m_cobrem.record(rs.first());
        for (const Linha& l : rs) {
            const Record r = m_cobrem.record(l);
            const qint64 end = qv::board::boardMoment(qv::board::momentOf(
                r, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO")));
            if (!(end != qv::board::kNoMoment && end >= nowAt)) continue;
            Linhas again;
            consulta(QStringLiteral("SELECT %1, %2 FROM RESERVAS R WHERE R.RES_CODRESERVA = ?")
                         .arg(m_colReg, convidado(QStringLiteral("R"))),
                     {r.value(QStringLiteral("RES_CODRESERVA"))},
                     [&](const Statement& st) { again.add(st); });
            for (const QList<Linha>& ls : std::as_const(again.linhas))
                if (!ls.isEmpty()) return again.record(ls.first());
            return {};
        }
        return m_cobrem.record(rs.first());
    }

    DMData& d;
    const QDateTime now;
    const qint64 nowAt;
    // The columns read, as select lists: of the stays, of the reservations covering now, and
    // of those the rows read only the next of.
    QString m_colEstadia, m_colMem, m_colReg, m_colMemProx, m_colRegProx;
    QString m_porCodigo;  // how the statements read the guests' names: the index to use
    QHash<QString, Record> m_estadias;  // open stays by ENT_CODENTRADA
    Linhas m_cobrem;                    // mem.RESERVADO covering now, by room in order of entry
    Linhas m_vigentes;                  // mem.RESERVADO not ended, by room in order of end
    Linhas m_outras;                    // RESERVAS entering from today, by room in order of entry
};

// Re-enables the board's data source and the main window however the rebuild ends.
struct RebuildEnd {
    DMData& d;
    ~RebuildEnd() {
        d.DsTBRecep.setEnabled(true);
        if (d.WinOpen) qv::ui::enableMainWindow(true);
    }
};

// Keeps the board table's controls quiet while its rows are written; they hear once at the end.
struct Quiet {
    Dataset& ds;
    explicit Quiet(Dataset& d) : ds(d) { ds.disableControls(); }
    ~Quiet() { ds.enableControls(); }
};

}  // namespace

// ------------------------------------------------------------------------------------------

struct DMBoard::Quadro {
    bool aberto = false;  // the snapshots exist: made by the first rebuild of the run
    // TBRecepUp2: the snapshot columns of each room's query row, by upper-cased room code.
    QHash<QString, QVector<QVariant>> TBRecepUp2;
    // TBResUp2: the values of each room's reservations in mem.RESERVADO, by upper-cased code.
    QHash<QString, QByteArray> TBResUp2;
    QSet<QString> marcados;  // the upper-cased codes on the change list TBApartUp
    // Where each room's board row is, by upper-cased code; good while the board's rows are those
    // this part left (its rows version).
    QHash<QString, Bookmark> linhas;
    quint64 linhasVersao = ~quint64(0);
    // The next moment of each room's row (a board moment), by upper-cased code, and the
    // earliest of them.
    QHash<QString, qint64> momentos;
    qint64 proximo = qv::board::kNoMoment;
    bool proximoValido = true;
    BoardFields campos;

    void guardaMomento(const QString& codigo, qint64 momento) {
        const QString key = codigo.toUpper();
        if (momento != qv::board::kNoMoment) {
            momentos.insert(key, momento);
            if (proximoValido && (proximo == qv::board::kNoMoment || momento < proximo))
                proximo = momento;
        } else if (momentos.remove(key) > 0) {
            proximoValido = false;
        }
    }
    qint64 primeiroMomento() {
        if (!proximoValido) {
            proximo = qv::board::kNoMoment;
            for (qint64 m : std::as_const(momentos))
                if (proximo == qv::board::kNoMoment || m < proximo) proximo = m;
            proximoValido = true;
        }
        return proximo;
    }

    // Moves the board table to a room's row; false when it has none.
    bool vaiPara(Dataset& m, const QString& code) {
        if (!m.active()) return false;
        if (linhasVersao != m.rowsVersion()) {
            linhas.clear();
            const Field& f = m.field(kCodigo);
            for (int row = 0; row < m.recordCount(); ++row)
                linhas.insert(m.storedValueAt(row, f).toString().toUpper(), m.bookmarkAt(row));
            linhasVersao = m.rowsVersion();
        }
        const Bookmark b = linhas.value(code.toUpper(), qv::db::kNoBookmark);
        if (b == qv::db::kNoBookmark || !m.bookmarkValid(b)) return false;
        m.gotoBookmark(b);
        return true;
    }
    // The board table's current row was written (appended or edited) for this room.
    void escrita(Dataset& m, const QString& code, bool versionWas) {
        if (versionWas) {
            linhas.insert(code.toUpper(), m.bookmark());
            linhasVersao = m.rowsVersion();
        }
    }
    void removida(Dataset& m, const QString& code, bool versionWas) {
        linhas.remove(code.toUpper());
        if (versionWas) linhasVersao = m.rowsVersion();
    }
};

DMBoard::DMBoard()
    : Part(this),
      m_quadro(std::make_unique<Quadro>()),
      m_events(std::make_unique<qv::board::BoardEvents>()) {}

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
    Quadro& q = *m_quadro;
    // The codes on the list are kept beside it; emptied or changed elsewhere, they are read again.
    if (q.marcados.size() != d.TBApartUp.recordCount()) {
        q.marcados.clear();
        const Field& f = d.TBApartUp.field(QStringLiteral("CODIGO"));
        for (int row = 0; row < d.TBApartUp.recordCount(); ++row)
            q.marcados.insert(d.TBApartUp.valueAt(row, f).toString().toUpper());
    }
    if (q.marcados.contains(code.toUpper())) return;
    d.TBApartUp.append();
    d.TBApartUp.field(QStringLiteral("CODIGO")).setAsString(code);
    d.TBApartUp.post();
    q.marcados.insert(code.toUpper());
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
    m_quadro->TBRecepUp2.clear();
    d.FechaAbre(d.QryTBRecep);
}

namespace {

// A room's row as the snapshot keeps it, as the record its board row is computed from.
Record roomRecord(const QVector<QVariant>& values) {
    static const auto columns = std::make_shared<const qv::board::RecordColumns>(recepColumns());
    return Record(columns, values);
}

}  // namespace

bool DMBoard::TemVencidos() {
    const qint64 first = m_quadro->primeiroMomento();
    return first != qv::board::kNoMoment && first <= qv::board::boardMoment(qv::sys::Clock::now());
}

int DMBoard::RecalculaVencidos() {
    DMData& d = qv::part<DMData>();
    Quadro& q = *m_quadro;
    // The board's data source is off from the start of a rebuild to its end; an open transaction
    // belongs to an operation under way.
    if (q.momentos.isEmpty() || !d.IBD.connected() || !d.DsTBRecep.enabled() ||
        !d.MQryTBRecep.active() || !q.aberto || d.IBD.connection().inTransaction())
        return 0;
    const QDateTime now = qv::sys::Clock::now();
    const qint64 nowAt = qv::board::boardMoment(now);
    const qint64 first = q.primeiroMomento();
    if (first == qv::board::kNoMoment || first > nowAt) return 0;
    QStringList vencidos;
    for (auto it = q.momentos.cbegin(); it != q.momentos.cend(); ++it)
        if (it.value() <= nowAt) vencidos << it.key();
    if (vencidos.isEmpty()) return 0;
    vencidos.sort();

    struct Religa {
        DMData& d;
        ~Religa() { d.DsTBRecep.setEnabled(true); }
    } religa{d};
    d.DsTBRecep.setEnabled(false);
    Dataset& m = d.MQryTBRecep;
    q.campos.of(m);
    const QString remembered = m.isEmpty() ? QString() : q.campos.APA_CODAPARTAMENTO->asString();
    QList<Record> rooms;
    for (const QString& code : std::as_const(vencidos)) {
        // Taken off first: a room whose row fails is not tried again at every tick.
        q.momentos.remove(code);
        q.proximoValido = false;
        const auto it = q.TBRecepUp2.constFind(code);
        if (it != q.TBRecepUp2.constEnd()) rooms << roomRecord(it.value());
    }
    Entradas entradas(d, now);
    entradas.le(rooms);
    const qv::board::BoardTexts texts = boardTexts();
    QStringList recalculados;  // the rooms whose rows read differently now
    int feitos = 0;
    {
        Quiet quiet(m);
        for (const Record& room : std::as_const(rooms)) {
            const QString codigo = room.value(kCodigo).toString();
            if (!q.vaiPara(m, codigo)) continue;
            qv::board::BoardInput in = entradas.input(room);
            in.previous = readBoardRow(q.campos);
            const qv::board::BoardRow row = qv::board::buildBoardRow(in, now, texts);
            q.guardaMomento(codigo, qv::board::nextChangeAt(in, nowAt));
            ++feitos;
            const bool emDia = q.linhasVersao == m.rowsVersion();
            m.edit();
            writeBoardRow(q.campos, row);
            m.post();
            q.escrita(m, codigo, emDia);
            // A row that reads as it did leaves its tile as it is.
            if (row != *in.previous) recalculados << codigo;
        }
        if (!remembered.isEmpty()) q.vaiPara(m, remembered);
    }
    d.DsTBRecep.setEnabled(true);
    if (!recalculados.isEmpty()) Q_EMIT m_events->rowsRecomputed(recalculados);
    return feitos;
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
    const QString sql = QStringLiteral(
        "SELECT ENT_CODENTRADA FROM mem.OCUPADO WHERE ENT_HORASAIDA IS NULL"
        " AND ENT_CODENTRADA NOT IN (SELECT APA_CODENTRADA FROM APARTAMENTO"
        " WHERE APA_CODENTRADA IS NOT NULL)");
    d.ProcessaLeitura(sql, [&] {
        Statement st(c, sql, Statement::Reuse::Yes);
        while (st.step()) candidates << st.value(0).toString();
    });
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

}  // namespace

void DMBoard::QryTBRecepBeforeOpen() {
    DMData& d = qv::part<DMData>();
    excluiHospedagensOrfas(d);
    // The snapshots start empty with the first rebuild of the run.
    if (!m_quadro->aberto) {
        m_quadro->TBResUp2.clear();
        m_quadro->TBRecepUp2.clear();
        m_quadro->aberto = true;
    }
    if (!d.MQryTBRecep.active()) {
        d.MQryTBRecep.open();
        d.TBApartUp.open();
    }
}

// ------------------------------------------------------------------------------------------
// After open

void DMBoard::QryTBRecepAfterOpen() {
    DMData& d = qv::part<DMData>();
    Quadro& q = *m_quadro;
    RebuildEnd end{d};
    const QDateTime now = qv::sys::Clock::now();
    const qint64 nowAt = qv::board::boardMoment(now);
    if (!d.TBApartUp.active()) d.TBApartUp.open();

    // Reservations: a room is marked when one of its reservations is new, gone or changed in any
    // column. Each room's reservations, in code order, are compared as one run of values.
    {
        QStringList colunas;
        for (const auto& c :
             d.IBD.connection().columns(QStringLiteral("RESERVADO"), QStringLiteral("mem")))
            colunas << QLatin1Char('"') + c.name + QLatin1Char('"');
        // In code order, so that each room's run comes out whole as it is read.
        const QString sql = QStringLiteral(
                                "SELECT RES_CODAPARTAMENTO, QV_VALUES(%1) FROM mem.RESERVADO"
                                " ORDER BY RES_CODRESERVA")
                                .arg(colunas.join(QLatin1Char(',')));
        struct Quarto {
            QString escrito;     // the room's code as written
            QByteArray valores;  // its reservations' values, in code order
        };
        QHash<QString, Quarto> porQuarto;
        const bool lido = !colunas.isEmpty() && d.ProcessaLeitura(sql, [&] {
            Statement st(d.IBD.connection(), sql, Statement::Reuse::Yes);
            QString ultimo;             // the room of the row before
            QByteArray* run = nullptr;  // and its run
            while (st.step()) {
                const QString written = st.value(0).toString();
                if (!run || written != ultimo) {
                    const QString key = written.toUpper();
                    auto it = porQuarto.find(key);
                    if (it == porQuarto.end()) it = porQuarto.insert(key, Quarto{written, {}});
                    run = &it->valores;
                    ultimo = written;
                }
                run->append(st.value(1).toByteArray());
            }
        });
        if (lido) {
            QStringList ordem = porQuarto.keys();
            ordem.sort();
            QHash<QString, QByteArray> atual;
            atual.reserve(ordem.size());
            for (const QString& key : std::as_const(ordem)) {
                Quarto& quarto = porQuarto[key];
                const auto old = q.TBResUp2.constFind(key);
                if (old == q.TBResUp2.constEnd() || old.value() != quarto.valores)
                    MarcaApartAtualiza(quarto.escrito);
                atual.insert(key, std::move(quarto.valores));
            }
            for (auto it = q.TBResUp2.cbegin(); it != q.TBResUp2.cend(); ++it)
                if (!atual.contains(it.key())) MarcaApartAtualiza(it.key());
            q.TBResUp2 = std::move(atual);  // the snapshot for the next rebuild
        }
    }

    // Board rows: a room is marked when it is new, gone or its query row differs in any of the
    // snapshot's columns.
    Dataset& qry = d.QryTBRecep;
    const QStringList& snapshotColumns = recepColumns();
    const int recepCount = int(snapshotColumns.size());
    std::vector<const Field*> snapshotFields(std::size_t(recepCount), nullptr);
    for (int k = 0; k < recepCount; ++k) snapshotFields[k] = qry.findField(snapshotColumns[k]);
    QHash<QString, int> queryRows;  // the query's row of each room, by upper-cased code
    const int queryCount = qry.recordCount();
    queryRows.reserve(queryCount);
    static const QVariant none;
    auto stored = [&](int row, int k) -> const QVariant& {
        return snapshotFields[k] ? qry.storedValueAt(row, *snapshotFields[k]) : none;
    };
    for (int row = 0; row < queryCount && snapshotFields[kCodigoColumn]; ++row) {
        const QString c = stored(row, kCodigoColumn).toString();
        const QString key = c.toUpper();
        queryRows.insert(key, row);
        auto it = q.TBRecepUp2.find(key);
        bool same = it != q.TBRecepUp2.end();
        for (int k = 0; same && k < recepCount; ++k)
            same = sameValue(stored(row, k), it.value()[k]);
        if (same) continue;
        MarcaApartAtualiza(c);
        QVector<QVariant> values(recepCount);
        for (int k = 0; k < recepCount; ++k) values[k] = stored(row, k);
        q.TBRecepUp2.insert(key, std::move(values));
    }
    // Rooms gone from the query: the snapshot holds every room of the query and these.
    if (q.TBRecepUp2.size() != queryRows.size()) {
        QStringList gone;
        for (auto it = q.TBRecepUp2.cbegin(); it != q.TBRecepUp2.cend(); ++it)
            if (!queryRows.contains(it.key())) gone << it.key();
        for (const QString& key : std::as_const(gone)) {
            MarcaApartAtualiza(key);
            q.TBRecepUp2.remove(key);
        }
    }

    Dataset& m = d.MQryTBRecep;
    q.campos.of(m);
    const QString remembered = m.isEmpty() ? QString() : q.campos.APA_CODAPARTAMENTO->asString();

    const int count = d.TBApartUp.recordCount();
    QStringList computed;
    if (count > 0) {
        const qv::board::BoardTexts texts = boardTexts();
        const Field& codigo = d.TBApartUp.field(QStringLiteral("CODIGO"));
        QStringList codes;
        int found = 0;  // the rooms of the list on the board query
        for (int row = 0; row < count; ++row) {
            codes << d.TBApartUp.valueAt(row, codigo).toString();
            if (q.TBRecepUp2.contains(codes.last().toUpper())) ++found;
        }
        Entradas entradas(d, now);
        if (!entradas.leVarios(found)) {
            // A few: each one's record says what to read.
            QList<Record> rooms;
            for (const QString& code : std::as_const(codes)) {
                const auto it = q.TBRecepUp2.constFind(code.toUpper());
                if (it != q.TBRecepUp2.constEnd()) rooms << roomRecord(it.value());
            }
            entradas.le(rooms);
        }
        QElapsedTimer started, reported;
        started.start();
        Quiet quiet(m);
        // An empty board (as at the first build) takes its rows in one load rather than one
        // post each.
        auto* whole = m.isEmpty() && !m.filtered() ? dynamic_cast<qv::db::MemTable*>(&m) : nullptr;
        const QHash<const Field*, int> order =
            whole ? loadOrder(*whole) : QHash<const Field*, int>();
        std::vector<QVariantList> loaded;
        QSet<QString> inLoad;
        for (int i = 0; i < count; ++i) {
            const QString code = codes.at(i);
            const bool onBoard = q.vaiPara(m, code);
            const bool inQuery = queryRows.contains(code.toUpper());
            const bool emDia = q.linhasVersao == m.rowsVersion();
            if (onBoard && !inQuery) {
                m.remove();
                q.removida(m, code, emDia);
                q.guardaMomento(code, qv::board::kNoMoment);
            } else if (inQuery) {
                const Record room = roomRecord(q.TBRecepUp2.value(code.toUpper()));
                const QString roomCode = room.value(kCodigo).toString();
                qv::board::BoardInput in = entradas.input(room);
                if (onBoard) in.previous = readBoardRow(q.campos);
                const qv::board::BoardRow row = qv::board::buildBoardRow(in, now, texts);
                q.guardaMomento(code, qv::board::nextChangeAt(in, nowAt));
                if (whole) {
                    // A room listed twice is loaded once, as a post would edit its row.
                    if (!inLoad.contains(roomCode)) {
                        inLoad.insert(roomCode);
                        loaded.push_back(boardRowValues(q.campos, row, order));
                        computed << roomCode;
                    }
                } else {
                    if (onBoard)
                        m.edit();
                    else
                        m.append();
                    writeBoardRow(q.campos, row);
                    m.post();
                    q.escrita(m, roomCode, emDia);
                    // A row that reads as it did leaves its tile as it is.
                    if (!onBoard || row != *in.previous) computed << roomCode;
                }
            }
            // The progress shows once the step has run a while (a shorter one is over before
            // it could be read), then a few times a second and at the last room.
            if (d.WinOpen && (i + 1 == count || (reported.isValid() && reported.elapsed() >= 40) ||
                              (!reported.isValid() && started.elapsed() >= kProgressAfterMs))) {
                d.ProcessDataSet(&d.TBApartUp, i + 1, false, count);
                reported.start();
            }
        }
        if (whole && !loaded.empty()) whole->loadRows(loaded);
    }

    if (count > 0) d.TBApartUp.emptyTable();
    q.marcados.clear();
    if (!m.isEmpty()) {
        Quiet quiet(m);
        if (remembered.isEmpty() || !q.vaiPara(m, remembered)) m.first();
    }
    d.Qry2.close();
    d.Qry1.close();
    d.DsTBRecep.setEnabled(true);
    if (d.WinOpen && d.RegMap.active()) d.RegMap.close();
    Q_EMIT m_events->rowsRebuilt(computed);
    if (d.WinOpen) qv::ui::enableMainWindow(true);
    Q_EMIT m_events->rebuildFinished();
}
