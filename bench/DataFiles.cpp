#include "DataFiles.h"

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

#include "platform/db/Connection.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Paths.h"

namespace bench {

namespace {

QByteArray& passphraseOf() {
    static QByteArray key;
    return key;
}

const char* const kFirst[] = {
    "Maria",   "José",     "Ana",      "João",    "Antônio",  "Francisca", "Carlos",  "Paulo",
    "Pedro",   "Lucas",    "Luiz",     "Marcos",  "Luís",     "Gabriel",   "Rafael",  "Daniel",
    "Marcelo", "Bruno",    "Eduardo",  "Felipe",  "Raimundo", "Rodrigo",   "Adriana", "Juliana",
    "Márcia",  "Fernanda", "Patrícia", "Aline",   "Sandra",   "Camila",    "Amanda",  "Bruna",
    "Jéssica", "Letícia",  "Júlia",    "Luciana", "Vanessa",  "Mariana",   "Gustavo", "Fábio",
    "Renata",  "Roberto",  "Sérgio",   "Cláudia", "Vitória",  "Beatriz",   "Larissa", "Thiago",
    "Helena",  "Otávio"};
const char* const kLast[] = {
    "Silva",      "Santos",     "Oliveira", "Souza",     "Rodrigues", "Ferreira", "Alves",
    "Pereira",    "Lima",       "Gomes",    "Costa",     "Ribeiro",   "Martins",  "Carvalho",
    "Almeida",    "Lopes",      "Soares",   "Fernandes", "Vieira",    "Barbosa",  "Rocha",
    "Dias",       "Nascimento", "Andrade",  "Moreira",   "Nunes",     "Marques",  "Machado",
    "Mendes",     "Freitas",    "Cardoso",  "Ramos",     "Gonçalves", "Santana",  "Teixeira",
    "Araújo",     "Pinto",      "Correia",  "Castro",    "Campos",    "Monteiro", "Moura",
    "Cavalcanti", "Batista",    "Dantas",   "Barros",    "Medeiros",  "Peixoto",  "Brito",
    "Xavier"};
const char* const kCities[] = {"São Paulo", "Rio de Janeiro", "Belo Horizonte", "Curitiba",
                               "Salvador",  "Recife",         "Fortaleza",      "Porto Alegre",
                               "Manaus",    "Goiânia"};
const char* const kStates[] = {"SP", "RJ", "MG", "PR", "BA", "PE", "CE", "RS", "AM", "GO"};

quint32 mix(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

template <size_t N>
QString pick(const char* const (&list)[N], quint32 seed) {
    return QString::fromUtf8(list[seed % N]);
}

// An INSERT of the given columns plus the required ones without a default (sample values).
class Inserter {
public:
    Inserter(qv::db::Connection& c, const QString& table, const QStringList& given)
        : m_given(given) {
        QStringList cols = given, marks;
        for (const auto& col : c.columns(table)) {
            if (!col.notNull || !col.defaultValue.isNull() ||
                given.contains(col.name, Qt::CaseInsensitive))
                continue;
            cols << col.name;
            const QString t = col.declaredType.toUpper();
            if (t.contains(QLatin1String("CHAR")))
                m_extra << QVariant(QStringLiteral("X"));
            else if (t == QLatin1String("DATE"))
                m_extra << QVariant(QStringLiteral("2024-01-01"));
            else if (t == QLatin1String("TIME"))
                m_extra << QVariant(QStringLiteral("12:00:00"));
            else
                m_extra << QVariant(qint64(0));
        }
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        m_st = std::make_unique<qv::db::Statement>(
            c, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    }
    void row(const QVariantList& values) {
        m_st->reset();
        int i = 1;
        for (const QVariant& v : values) m_st->bind(i++, v);
        for (const QVariant& v : m_extra) m_st->bind(i++, v);
        m_st->exec();
    }

private:
    QStringList m_given;
    QVariantList m_extra;
    std::unique_ptr<qv::db::Statement> m_st;
};

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

}  // namespace

QString DataShape::label() const {
    return QStringLiteral("%1g/%2r/%3s").arg(guests).arg(rooms).arg(closedStays);
}

QString code6(qint64 n) {
    return QString::number(n).rightJustified(6, QLatin1Char('0'));
}

QString guestName(int n) {
    const quint32 h = mix(quint32(n) * 2654435761U + 17);
    return pick(kFirst, h) + QLatin1Char(' ') + pick(kLast, h >> 8) + QLatin1Char(' ') +
           pick(kLast, h >> 16);
}

// The file is keyed as the program keys it: with its own passphrase (no key in the settings).
DataFolder::DataFolder() {
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    activate();
}

void DataFolder::activate() const {
    activateFolder(m_dir.path(), QStringLiteral("BE0C0001"));
}

QString DataFolder::root() const {
    return m_dir.path();
}

void activateFolder(const QString& root, const QString& station) {
    qv::sys::Paths::setDataDir(root + QStringLiteral("/data"));
    qv::sys::Paths::setSettingsFile(root + QStringLiteral("/settings/Quarvel.conf"));
    qv::sys::Paths::setDesktopDir(root + QStringLiteral("/desktop"));
    qv::sys::setStationId(station);
}

std::unique_ptr<qv::db::Connection> bareConnection(const QString& file, bool mem) {
    if (passphraseOf().isEmpty()) throw std::runtime_error("no data file made yet: no passphrase");
    qv::db::OpenOptions o;
    o.key = passphraseOf();  // derived on every open, as the program's connections are
    o.attachMemory = mem;
    return qv::db::Connection::open(file, o);
}

void setPassphrase(const QByteArray& key) {
    passphraseOf() = key;
}

QByteArray passphrase() {
    return passphraseOf();
}

QString DataFolder::path() const {
    return root() + QStringLiteral("/data");
}

QString DataFolder::file() const {
    return path() + QStringLiteral("/Quarvel.ABS");
}

void fill(qv::db::Connection& c, const DataShape& shape) {
    const QDate today = QDate::currentDate();
    c.begin();
    try {
        Inserter guest(
            c, QStringLiteral("HOSPEDE"),
            {"HOS_CODHOSPEDE", "HOS_HOSPEDE", "HOS_SALARIO", "HOS_PESJUR", "HOS_SEXO", "HOS_CIDADE",
             "HOS_ESTADO", "HOS_PAIS", "HOS_TELEFONE", "HOS_DATACADASTRO", "HOS_ENDERECO"});
        Inserter client(c, QStringLiteral("ACADCLIE"),
                        {"CODIGO", "NOME", "ICM_IPI", "PESJUR", "SEXO", "CIDADE", "UF", "PAIS",
                         "FONE", "DATA_FICHA", "ENDERECO"});
        for (int n = 1; n <= shape.guests; ++n) {
            const quint32 h = mix(quint32(n));
            const QString name = guestName(n);
            const bool company = n % 10 == 0;
            const bool male = h % 2 == 0;
            const QString city = pick(kCities, h >> 3), state = kStates[(h >> 3) % 10];
            const QString phone =
                QStringLiteral("(11) 9%1").arg(h % 100000000, 8, 10, QLatin1Char('0'));
            const QString since = iso(today.addDays(-int(h % 3000)));
            const QString street =
                QStringLiteral("Rua %1, %2").arg(pick(kLast, h >> 5)).arg(h % 2000);
            guest.row({code6(n), name, 0.0, company ? 1 : 0,
                       male ? QStringLiteral("M") : QStringLiteral("F"), city, state,
                       QStringLiteral("Brasil"), phone, since, street});
            client.row({code6(n), name, QStringLiteral("N"), company ? 1 : 0,
                        male ? QStringLiteral("Masculino") : QStringLiteral("Feminino"), city,
                        state, QStringLiteral("Brasil"), phone, since, street});
        }

        Inserter category(c, QStringLiteral("CATEGORIA"), {"CAT_CODCATEGORIA", "CAT_CATEGORIA"});
        const char* const cats[] = {"Standard", "Luxo", "Suíte", "Master"};
        for (int i = 0; i < 4; ++i) category.row({code6(i + 1), QString::fromUtf8(cats[i])});

        // An occupied room points to its open stay, numbered after the closed ones.
        Inserter room(c, QStringLiteral("APARTAMENTO"),
                      {"APA_CODAPARTAMENTO", "APA_APARTAMENTO", "APA_CODCATEGORIA", "APA_SITUACAO",
                       "APA_SHOWORDER", "APA_CODENTRADA", "APA_MANUTENCAO"});
        const int occupied = shape.rooms * 3 / 4;
        for (int r = 1; r <= shape.rooms; ++r)
            room.row({code6(r), QString::number(100 * (1 + (r - 1) / 50) + (r - 1) % 50 + 1),
                      code6(1 + r % 4),
                      r <= occupied ? QStringLiteral("OCUPADO") : QStringLiteral("LIVRE"), r,
                      r <= occupied ? QVariant(code6(qint64(shape.closedStays) + r)) : QVariant(),
                      0});

        const QStringList stayCols{"ENT_CODENTRADA",   "ENT_CODAPARTAMENTO", "ENT_CODHOSPEDE",
                                   "ENT_DATAENTRADA",  "ENT_HORAENTRADA",    "ENT_PREVISAO",
                                   "ENT_HORAPREVISAO", "ENT_CODFPAGTO",      "ENT_DATASAIDA",
                                   "ENT_HORASAIDA",    "ENT_VALORDIARIA",    "ENT_TOTALGERAL"};
        Inserter stay(c, QStringLiteral("ENTRAHOSPEDE"), stayCols);
        qint64 stayCode = 0;
        for (int i = 0; i < shape.closedStays; ++i) {
            const quint32 h = mix(quint32(i) + 0x9e3779b9U);
            const QDate in = today.addDays(-30 - int(h % 3000));
            const QDate out = in.addDays(1 + int((h >> 12) % 7));
            stay.row({code6(++stayCode), code6(1 + int(h % quint32(shape.rooms))),
                      code6(1 + int((h >> 4) % quint32(shape.guests))), iso(in),
                      QStringLiteral("14:00:00"), iso(out), QStringLiteral("12:00:00"), code6(1),
                      iso(out), QStringLiteral("11:30:00"), 180.0, 180.0 * in.daysTo(out)});
        }
        for (int r = 1; r <= occupied; ++r) {
            const QDate in = today.addDays(-int(r % 5));
            stay.row({code6(++stayCode), code6(r), code6(1 + (r * 37) % shape.guests), iso(in),
                      QStringLiteral("14:00:00"), iso(today.addDays(1 + r % 4)),
                      QStringLiteral("12:00:00"), code6(1), QVariant(), QVariant(), 180.0, 0.0});
        }

        Inserter reservation(
            c, QStringLiteral("RESERVAS"),
            {"RES_CODRESERVA", "RES_CODAPARTAMENTO", "RES_CODHOSPEDE", "RES_DATAENTRADA",
             "RES_DATASAIDA", "RES_HORAPREVISAO", "RES_CODFPAGTO", "Ativa", "Usada"});
        qint64 resCode = 0;
        for (int r = 1; r <= shape.rooms; ++r) {
            const int count = r % 2 ? 3 : 2;  // 2.5 per room
            for (int k = 0; k < count; ++k) {
                const QDate in = today.addDays(7 + 10 * k + r % 3);
                reservation.row({code6(++resCode), code6(r),
                                 code6(1 + (r * 91 + k * 13) % shape.guests), iso(in),
                                 iso(in.addDays(3)), QStringLiteral("12:00:00"), code6(1), 1, 0});
            }
        }
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
}

}  // namespace bench
