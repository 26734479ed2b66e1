// The cascade delete of stays, reservations, rooms, categories, guests and products.
#include "data/DMData.h"

#include "data/Cascade.h"

#include <QDate>
#include <QTime>
#include <QVariantList>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/format/Format.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace {

// The kinds of deletion and the column each may compare; nothing else reaches the SQL text.
bool allowed(const QString& table, const QString& column) {
    static const QStringList pairs = {
        QStringLiteral("ENTRAHOSPEDE.ENT_CODENTRADA"),
        QStringLiteral("ENTRAHOSPEDE.ENT_CODHOSPEDE"),
        QStringLiteral("ENTRAHOSPEDE.ENT_CODAPARTAMENTO"),
        QStringLiteral("RESERVAS.RES_CODRESERVA"),
        QStringLiteral("APARTAMENTO.APA_CODCATEGORIA"),
        QStringLiteral("COBRANCAS.BOL_CODCLIENTE"),
        QStringLiteral("PAGAMENTOS.CodCli"),
        QStringLiteral("BAR.BAR_CODPRODUTO"),
        QStringLiteral("ESTQPROD.PRODUTO"),
        QStringLiteral("MVTOPROD.PRODUTO"),
    };
    return pairs.contains(table + QLatin1Char('.') + column, Qt::CaseInsensitive);
}

struct Stay {
    QString entrada, hospede, apartamento, reserva;
    QDate dataEntrada, dataSaida;
    QTime horaEntrada, horaSaida;
};

// What a cascade writes with: the connection, and the users' log while auditing.
struct Cascade {
    qv::db::Connection& c;
    qv::ui::OperationGate& comp;
    bool audit;

    void log(const QString& text) const {
        if (audit) comp.UserLog(text, 1);
    }
    QString byUser() const {
        return lang(QStringLiteral(" pelo usuário: ")) + comp.UserLogin() +
               lang(QStringLiteral(" nome: ")) + comp.UserName();
    }
    // The rows whose two links are both empty.
    void orphans(bool companions, bool acreDesc, bool pagPend) const {
        if (companions)
            c.exec(
                QStringLiteral("DELETE FROM ACOMPANHANTES WHERE ACO_CODENTRADA IS NULL AND "
                               "ACO_CODRESERVA IS NULL"));
        if (acreDesc)
            c.exec(QStringLiteral(
                "DELETE FROM ACREDESC WHERE CODENTRADA IS NULL AND CODRESERVA IS NULL"));
        if (pagPend)
            c.exec(QStringLiteral(
                "DELETE FROM PAGPEND WHERE CODENTRADA IS NULL AND CODRESERVA IS NULL"));
    }
};

QList<Stay> staysWhere(qv::db::Connection& c, const QString& column, const QString& closed,
                       const QString& code) {
    QList<Stay> stays;
    qv::db::Statement st(c,
                         QStringLiteral("SELECT ENT_CODENTRADA, ENT_CODHOSPEDE, ENT_CODAPARTAMENTO,"
                                        " ENT_CODRESERVA, ENT_DATAENTRADA, ENT_HORAENTRADA,"
                                        " ENT_DATASAIDA, ENT_HORASAIDA FROM ENTRAHOSPEDE WHERE "
                                        "%1 = ?%2")
                             .arg(column, closed));
    st.bind(1, code);
    while (st.step()) {
        Stay s;
        s.entrada = st.value(0).toString();
        s.hospede = st.value(1).toString();
        s.apartamento = st.value(2).toString();
        s.reserva = st.value(3).toString();
        s.dataEntrada = QDate::fromString(st.value(4).toString(), Qt::ISODate);
        s.horaEntrada = QTime::fromString(st.value(5).toString(), Qt::ISODate);
        s.dataSaida = QDate::fromString(st.value(6).toString(), Qt::ISODate);
        s.horaSaida = QTime::fromString(st.value(7).toString(), Qt::ISODate);
        stays << s;
    }
    return stays;
}

// The automatic stock exits of the lines about to be deleted (those whose `column` holds `code`)
// stay as movements, the stock as it is, and belong to no line: no later line can take one over.
// An exit whose number a line that stays still holds stays with it.
void unlinkExits(qv::db::Connection& c, const QString& column, const QVariant& code) {
    c.exec(QStringLiteral("UPDATE ESTQPROD SET BAR_CONTROLE = NULL WHERE BAR_CONTROLE IN"
                          " (SELECT BAR_CONTROLE FROM BAR WHERE %1 = ?) AND NOT EXISTS"
                          " (SELECT 1 FROM BAR o WHERE o.BAR_CONTROLE = ESTQPROD.BAR_CONTROLE"
                          " AND o.%1 IS NOT ?)")
               .arg(column),
           {code, code});
}

// The billing records of the stay's or reservation's own (`column` holds `code`, `other` is
// empty) go, each with its instalments and the links of its lines; a record whose instalments hold
// money received refuses the whole cascade, naming the record and the amount.
void ownRecordsGo(const Cascade& k, const char* column, const char* other, const QString& code,
                  bool stay) {
    qv::db::Connection& c = k.c;
    QList<qint64> keys;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT ChaveBoleto, NomeSacado, NossoNumero FROM"
                                               " COBRANCAS WHERE %1 = ? AND COALESCE(%2, '') = ''")
                                    .arg(QLatin1String(column), QLatin1String(other)));
        st.bind(1, code);
        while (st.step()) {
            const qint64 key = st.value(0).toLongLong();
            if (const qint64 cents = qv::data::receivedOnRecord(c, key); cents > 0)
                throw qv::data::CascadeRefusal(
                    lang(stay ? QStringLiteral("A cobrança %1 já recebeu %2 e não pode ser excluída"
                                               " com esta hospedagem. Nada foi excluído.")
                              : QStringLiteral("A cobrança %1 já recebeu %2 e não pode ser excluída"
                                               " com esta reserva. Nada foi excluído."))
                        .arg(
                            QLatin1Char('\'') + st.value(1).toString().trimmed() +
                                QStringLiteral("' / '") + st.value(2).toString().trimmed() +
                                QLatin1Char('\''),
                            qv::fmt::formatFloat(QStringLiteral("#,##0.00"), double(cents) / 100)));
            keys << key;
        }
    }
    for (const qint64 key : keys) {
        c.exec(QStringLiteral("DELETE FROM PAGAMENTOS WHERE ChaveCobr = ?"), {key});
        c.exec(QStringLiteral("UPDATE PAGPEND SET CODCOBR = NULL WHERE CODCOBR = ?"), {key});
        c.exec(QStringLiteral("DELETE FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
    }
}

// Everything that points at a stay, short of the stay's own row: its consumption and calls go,
// its billing records of its own go and the others lose the link, its companions and lines lose
// the link (lines copied from a reservation, which carry both codes, go with it), and its
// reservation becomes available again.
void stayDependents(const Cascade& k, const Stay& s) {
    qv::db::Connection& c = k.c;
    const QVariantList e{s.entrada};
    unlinkExits(c, QStringLiteral("BAR_CODENTRADA"), s.entrada);
    c.exec(QStringLiteral("DELETE FROM BAR WHERE BAR_CODENTRADA = ?"), e);
    c.exec(QStringLiteral("DELETE FROM LIGACAO WHERE LIG_CODENTRADA = ?"), e);
    // A billing record that also belongs to a reservation stays with the reservation.
    c.exec(QStringLiteral("UPDATE COBRANCAS SET BOL_CODENTRADA = NULL WHERE BOL_CODENTRADA = ?"
                          " AND COALESCE(BOL_CODRESERVA, '') <> ''"),
           e);
    ownRecordsGo(k, "BOL_CODENTRADA", "BOL_CODRESERVA", s.entrada, true);
    c.exec(
        QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL WHERE ACO_CODENTRADA = ?"),
        e);
    for (const char* table : {"ACREDESC", "PAGPEND"}) {
        const QString t = QString::fromLatin1(table);
        c.exec(
            QStringLiteral("DELETE FROM %1 WHERE CODENTRADA = ? AND COALESCE(CODRESERVA, '') <> ''")
                .arg(t),
            e);
        c.exec(QStringLiteral("UPDATE %1 SET CODENTRADA = NULL WHERE CODENTRADA = ?").arg(t), e);
    }
    // The reservation the stay was taken over from becomes available again.
    c.exec(QStringLiteral("UPDATE RESERVAS SET Usada = 0 WHERE RES_CODRESERVA = ?"), {s.reserva});
    if (k.audit)
        k.log(lang(QStringLiteral("Foram excluídos todos os dados relacionados à hospedagem "
                                  "referente ao código de "
                                  "registro: ")) +
              s.entrada +
              lang(QStringLiteral(", pertencente ao hóspede com código de registro: ")) +
              s.hospede +
              lang(QStringLiteral(
                  ", que hospedou-se no quarto/apartamento com código de registro: ")) +
              s.apartamento + lang(QStringLiteral(" no dia ")) + qv::fmt::dateToStr(s.dataEntrada) +
              lang(QStringLiteral(" as ")) + qv::fmt::timeToStr(s.horaEntrada) +
              lang(QStringLiteral(" e saiu em ")) + qv::fmt::dateToStr(s.dataSaida) +
              lang(QStringLiteral(" as ")) + qv::fmt::timeToStr(s.horaSaida) +
              lang(QStringLiteral(". Quem realizou a operação foi o usuário: ")) +
              k.comp.UserLogin() + lang(QStringLiteral(" nome: ")) + k.comp.UserName());
}

// Everything that points at a reservation about to go, so that the next reservation given its
// code inherits nothing: billing records, companions and lines lose the link (and go when they
// belong to nothing else), stays taken over from it forget it. `audited`: its own audit line is
// written here (a reservation deleted on its own gets its line from the reservation's rules).
void reservationDependents(const Cascade& k, const QString& r, bool audited = true) {
    qv::db::Connection& c = k.c;
    const QVariantList p{r};
    c.exec(QStringLiteral("UPDATE COBRANCAS SET BOL_CODRESERVA = NULL WHERE BOL_CODRESERVA = ?"
                          " AND COALESCE(BOL_CODENTRADA, '') <> ''"),
           p);
    ownRecordsGo(k, "BOL_CODRESERVA", "BOL_CODENTRADA", r, false);
    c.exec(
        QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ACO_CODRESERVA = ?"),
        p);
    k.orphans(true, false, false);
    c.exec(QStringLiteral("UPDATE ACREDESC SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
    k.orphans(false, true, false);
    c.exec(QStringLiteral("UPDATE PAGPEND SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
    k.orphans(false, false, true);
    c.exec(QStringLiteral("UPDATE ENTRAHOSPEDE SET ENT_CODRESERVA = NULL WHERE ENT_CODRESERVA = ?"),
           p);
    if (k.audit && audited)
        k.log(lang(QStringLiteral("Exclusão efetuada em \"Reservas\" no código de registro: ")) +
              r + k.byUser());
}

QStringList reservationsWhere(qv::db::Connection& c, const QString& column, const QString& code) {
    QStringList codes;
    qv::db::Statement st(
        c, QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE %1 = ?").arg(column));
    st.bind(1, code);
    while (st.step()) codes << st.value(0).toString();
    return codes;
}

}  // namespace

qint64 qv::data::receivedOnRecord(qv::db::Connection& c, qint64 record) {
    return c
        .scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM PAGAMENTOS WHERE"
                               " ChaveCobr = ?1) THEN (SELECT COALESCE(SUM(QV_CENTS(ValorPago)), 0)"
                               " FROM PAGAMENTOS WHERE ChaveCobr = ?1 AND QV_CENTS(ValorPago) > 0)"
                               " ELSE (SELECT COALESCE(MAX(QV_CENTS(ValorPago), 0), 0) FROM"
                               " COBRANCAS WHERE ChaveBoleto = ?1) END"),
                {record})
        .toLongLong();
}

qint64 qv::data::receivedOnStays(qv::db::Connection& c, const QStringList& stays) {
    qint64 cents = 0;
    for (const QString& stay : stays)
        cents +=
            c.scalar(QStringLiteral("SELECT MAX(0, COALESCE(QV_CENTS(E.ENT_TOTALPAGO), 0) -"
                                    " COALESCE((SELECT QV_CENTS(R.RES_ADIANTAMENTO) FROM RESERVAS R"
                                    " WHERE R.RES_CODRESERVA = E.ENT_CODRESERVA), 0))"
                                    " + (SELECT COALESCE(SUM(QV_CENTS(P.VALOR)), 0) FROM PAGPEND P"
                                    " WHERE P.PAGO = 1 AND P.CODENTRADA ="
                                    " E.ENT_CODENTRADA AND COALESCE(P.CODRESERVA, '') = '')"
                                    " FROM ENTRAHOSPEDE E WHERE E.ENT_CODENTRADA = ?"),
                     {stay})
                .toLongLong();
    return cents;
}

bool qv::data::confirmReceivedOnStays(qv::db::Connection& c, const QStringList& stays,
                                      qint64& received) {
    received = receivedOnStays(c, stays);
    if (received <= 0) return true;
    const QString question =
        lang(QStringLiteral("Atenção, com esta operação serão excluídos %1 já recebidos"
                            " nesta(s) hospedagem(ns)! Tem certeza que deseja continuar?"))
            .arg(qv::fmt::formatFloat(QStringLiteral("#,##0.00"), double(received) / 100));
    return MessageDlgTraduz({.msg = question,
                             .kind = mtConfirmation,
                             .buttons = mbYesNo,
                             .objectName = QLatin1String(kReceivedOnStaysQuestion),
                             .defaultResult = mrNo}) == mrYes;
}

QString qv::data::receivedOnStaysChanged() {
    return lang(
        QStringLiteral("O valor já recebido nesta(s) hospedagem(ns) foi alterado em outra"
                       " estação de trabalho. Nada foi excluído: repita a operação."));
}

namespace {

// The money received on the closed stays and the reservations whose `stayColumn` and
// `reservationColumn` hold `code` (a reservation taken over by a stay: on the stay).
qv::data::ReceivedWith receivedOn(qv::db::Connection& c, const char* stayColumn,
                                  const char* reservationColumn, const QString& code) {
    qv::data::ReceivedWith r;
    const QString cents = QStringLiteral("QV_CENTS(COALESCE(%1, 0))");
    r.stays =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM ENTRAHOSPEDE WHERE %2 = ? AND"
                                " ENT_HORASAIDA IS NOT NULL")
                     .arg(cents.arg(QStringLiteral("ENT_TOTALPAGO")), QLatin1String(stayColumn)),
                 {code})
            .toLongLong() +
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM PAGPEND WHERE PAGO = 1 AND"
                                " CODENTRADA IN (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE"
                                " %2 = ? AND ENT_HORASAIDA IS NOT NULL)")
                     .arg(cents.arg(QStringLiteral("VALOR")), QLatin1String(stayColumn)),
                 {code})
            .toLongLong();
    r.reservations =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM RESERVAS WHERE %2 = ? AND"
                                " COALESCE(Usada, 0) = 0")
                     .arg(cents.arg(QStringLiteral("RES_ADIANTAMENTO")),
                          QLatin1String(reservationColumn)),
                 {code})
            .toLongLong() +
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM PAGPEND WHERE PAGO = 1 AND"
                                " COALESCE(CODENTRADA, '') = '' AND CODRESERVA IN (SELECT"
                                " RES_CODRESERVA FROM RESERVAS WHERE %2 = ? AND"
                                " COALESCE(Usada, 0) = 0)")
                     .arg(cents.arg(QStringLiteral("VALOR")), QLatin1String(reservationColumn)),
                 {code})
            .toLongLong();
    return r;
}

}  // namespace

qv::data::ReceivedWith qv::data::receivedWithGuest(qv::db::Connection& c, const QString& guest) {
    ReceivedWith r = receivedOn(c, "ENT_CODHOSPEDE", "RES_CODHOSPEDE", guest);
    r.payments =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(QV_CENTS(ValorPago)), 0) FROM"
                                " PAGAMENTOS WHERE CodCli = ? AND"
                                " QV_CENTS(ValorPago) > 0"),
                 {guest})
            .toLongLong() +
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(QV_CENTS(ValorPago)), 0) FROM"
                                " COBRANCAS B WHERE BOL_CODCLIENTE = ?"
                                " AND QV_CENTS(ValorPago) > 0 AND NOT EXISTS (SELECT 1 FROM"
                                " PAGAMENTOS P WHERE P.ChaveCobr = B.ChaveBoleto)"),
                 {guest})
            .toLongLong();
    return r;
}

qv::data::ReceivedWith qv::data::receivedWithRoom(qv::db::Connection& c, const QString& room) {
    return receivedOn(c, "ENT_CODAPARTAMENTO", "RES_CODAPARTAMENTO", room);
}

QString qv::data::receivedRefusal(const QString& name, const ReceivedWith& r) {
    const auto money = [](qint64 cents) {
        return qv::fmt::formatFloat(QStringLiteral("#,##0.00"), double(cents) / 100);
    };
    return lang(QStringLiteral("Não é possível excluir o cadastro de %1: com ele seriam excluídos"
                               " valores já recebidos, %2 em hospedagens encerradas, %3 em"
                               " reservas e %4 no controle de pagamentos. Nada foi excluído."))
        .arg(QLatin1Char('\'') + name.trimmed() + QLatin1Char('\''), money(r.stays),
             money(r.reservations), money(r.payments));
}

const QList<qv::data::Reference>& qv::data::references() {
    static const QList<Reference> all = [] {
        QList<Reference> r;
        auto add = [&r](const char* child, const char* column, const char* parent,
                        const char* key) {
            r << Reference{QLatin1String(child), QLatin1String(column), QLatin1String(parent),
                           QLatin1String(key)};
        };
        const char* stay = "ENT_CODENTRADA";
        const char* reservation = "RES_CODRESERVA";
        add("BAR", "BAR_CODENTRADA", "ENTRAHOSPEDE", stay);
        add("LIGACAO", "LIG_CODENTRADA", "ENTRAHOSPEDE", stay);
        add("ACREDESC", "CODENTRADA", "ENTRAHOSPEDE", stay);
        add("PAGPEND", "CODENTRADA", "ENTRAHOSPEDE", stay);
        add("ACOMPANHANTES", "ACO_CODENTRADA", "ENTRAHOSPEDE", stay);
        add("COBRANCAS", "BOL_CODENTRADA", "ENTRAHOSPEDE", stay);
        add("PAGAMENTOS", "CodEntrada", "ENTRAHOSPEDE", stay);
        add("ACREDESC", "CODRESERVA", "RESERVAS", reservation);
        add("PAGPEND", "CODRESERVA", "RESERVAS", reservation);
        add("ACOMPANHANTES", "ACO_CODRESERVA", "RESERVAS", reservation);
        add("COBRANCAS", "BOL_CODRESERVA", "RESERVAS", reservation);
        add("PAGAMENTOS", "CodReserva", "RESERVAS", reservation);
        add("ENTRAHOSPEDE", "ENT_CODRESERVA", "RESERVAS", reservation);
        add("PAGPEND", "CODCOBR", "COBRANCAS", "ChaveBoleto");
        add("PAGAMENTOS", "ChaveCobr", "COBRANCAS", "ChaveBoleto");
        add("ESTQPROD", "BAR_CONTROLE", "BAR", "BAR_CONTROLE");
        add("ENTRAHOSPEDE", "ENT_CODAPARTAMENTO", "APARTAMENTO", "APA_CODAPARTAMENTO");
        add("RESERVAS", "RES_CODAPARTAMENTO", "APARTAMENTO", "APA_CODAPARTAMENTO");
        add("APARTAMENTO", "APA_CODCATEGORIA", "CATEGORIA", "CAT_CODCATEGORIA");
        add("PACOTES", "PCT_CODCATEGORIA", "CATEGORIA", "CAT_CODCATEGORIA");
        add("ENTRAHOSPEDE", "ENT_CODHOSPEDE", "HOSPEDE", "HOS_CODHOSPEDE");
        add("RESERVAS", "RES_CODHOSPEDE", "HOSPEDE", "HOS_CODHOSPEDE");
        add("ACOMPANHANTES", "ACO_CODHOSPEDE", "HOSPEDE", "HOS_CODHOSPEDE");
        add("BAR", "BAR_CODPRODUTO", "PRODUTO", "PRO_CODPRODUTO");
        // The commerce tables: a product's register record (ACADPROD, the twin of PRODUTO) and
        // a client record (ACADCLIE, the twin of HOSPEDE) named by other registers' rows.
        const char* product = "CODIGO";
        add("APRDFORN", "COD_PROD", "ACADPROD", product);
        add("APRDCOMP", "CODIGO", "ACADPROD", product);
        add("APRDCOMP", "PRODUTO", "ACADPROD", product);
        add("PRECOTBL", "COD_PRODUTO", "ACADPROD", product);
        add("VENDGRNT", "COD_PRODUTO", "ACADPROD", product);
        add("COMPGRNT", "PRODUTO", "ACADPROD", product);
        add("ESTQPROD", "PRODUTO", "ACADPROD", product);
        add("MVTOPROD", "PRODUTO", "ACADPROD", product);
        add("VENDGRNT", "COD_CLIENTE", "ACADCLIE", "CODIGO");
        add("COBRANCAS", "BOL_CODCLIENTE", "ACADCLIE", "CODIGO");
        add("PAGAMENTOS", "CodCli", "ACADCLIE", "CODIGO");
        add("APRDFORN", "COD_FORN", "ACADFORN", "CODIGO");
        add("COMPGRNT", "COD_FORNEC", "ACADFORN", "CODIGO");
        add("PRECOTBL", "CODIGO", "TBLPRECO", "CODIGO");
        add("ENTRAHOSPEDE", "ENT_CODPACOTE", "PACOTES", "PCT_CODPACOTE");
        add("RESERVAS", "RES_CODPACOTE", "PACOTES", "PCT_CODPACOTE");
        return r;
    }();
    return all;
}

void DMData::removeOrphanLinks() {
    const Cascade k{IBD.connection(), qv::part<qv::ui::OperationGate>(), false};
    k.orphans(true, true, true);
}

void DMData::removeStayDependents(const QString& stay) {
    qv::db::Connection& c = IBD.connection();
    const Cascade k{c, qv::part<qv::ui::OperationGate>(),
                    CtrlUserActive && qv::ui::mainWindow() != nullptr};
    qv::db::Transaction t(c);
    for (const Stay& s : staysWhere(c, QStringLiteral("ENT_CODENTRADA"), QString(), stay))
        stayDependents(k, s);
    k.orphans(true, true, true);
    t.commit();
}

void DMData::ExcluirFechRelacSQL(const QString& NomeTabela, const QString& CampoCodigo,
                                 bool ModeCancel, const QString& ResultCodigo) {
    if (!allowed(NomeTabela, CampoCodigo))
        throw qv::db::DbError(qv::db::ErrorKind::Sql,
                              QStringLiteral("ExcluirFechRelacSQL: %1.%2 is not a cascade")
                                  .arg(NomeTabela, CampoCodigo));
    qv::db::Connection& c = IBD.connection();
    const QString tabela = NomeTabela.toUpper();
    const QString c0 = ResultCodigo;

    // Audit lines only while the main window is up and a user is logged in.
    const Cascade k{c, qv::part<qv::ui::OperationGate>(),
                    CtrlUserActive && qv::ui::mainWindow() != nullptr};
    const QString suffix = k.audit ? c0 + k.byUser() : QString();

    qv::db::Transaction t(c);

    if (tabela == QLatin1String("ENTRAHOSPEDE")) {
        const QString closed =
            ModeCancel ? QString() : QStringLiteral(" AND ENT_HORASAIDA IS NOT NULL");
        for (const Stay& s : staysWhere(c, CampoCodigo, closed, c0)) stayDependents(k, s);
        c.exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE %1 = ?%2").arg(CampoCodigo, closed),
               {c0});

        // The guest's or the room's reservations go, each with what points at it.
        const bool guest =
            CampoCodigo.compare(QLatin1String("ENT_CODHOSPEDE"), Qt::CaseInsensitive) == 0;
        const bool room =
            CampoCodigo.compare(QLatin1String("ENT_CODAPARTAMENTO"), Qt::CaseInsensitive) == 0;
        if (guest || room) {
            const QString column =
                guest ? QStringLiteral("RES_CODHOSPEDE") : QStringLiteral("RES_CODAPARTAMENTO");
            for (const QString& r : reservationsWhere(c, column, c0)) reservationDependents(k, r);
            c.exec(QStringLiteral("DELETE FROM RESERVAS WHERE %1 = ?").arg(column), {c0});
        }
        if (guest) {
            c.exec(QStringLiteral(
                       "UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ACO_CODHOSPEDE = ?"),
                   {c0});
            k.log(lang(QStringLiteral("Foram excluídos todos os registros de reservas "
                                      "relacionados ao hóspede com código "
                                      "de registro: ")) +
                  suffix);
        } else if (room) {
            k.log(lang(QStringLiteral("Foram excluídos todos os registros de reservas "
                                      "relacionados ao quarto/apartamento "
                                      "com código de registro: ")) +
                  suffix);
        }
        k.orphans(true, true, true);
    }

    static const QStringList plain = {QStringLiteral("APARTAMENTO"), QStringLiteral("BAR"),
                                      QStringLiteral("ESTQPROD"),    QStringLiteral("MVTOPROD"),
                                      QStringLiteral("COBRANCAS"),   QStringLiteral("PAGAMENTOS")};
    if (tabela == QLatin1String("BAR")) unlinkExits(c, CampoCodigo, c0);
    if (plain.contains(tabela))
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tabela, CampoCodigo), {c0});

    if (tabela == QLatin1String("APARTAMENTO"))
        c.exec(QStringLiteral("DELETE FROM PACOTES WHERE PCT_CODCATEGORIA = ?"), {c0});

    if (tabela == QLatin1String("RESERVAS"))
        for (const QString& r : reservationsWhere(c, CampoCodigo, c0))
            reservationDependents(k, r, false);

    if (tabela == QLatin1String("APARTAMENTO"))
        k.log(lang(QStringLiteral("Foram excluídos todos os registros de quartos/apartamentos "
                                  "relacionados à categoria com "
                                  "código de registro: ")) +
              suffix);
    else if (tabela == QLatin1String("BAR"))
        k.log(lang(QStringLiteral("Foram excluídos todos os registros de consumo relacionados ao "
                                  "produto com código de "
                                  "registro: ")) +
              suffix);
    else if (tabela == QLatin1String("ESTQPROD"))
        k.log(lang(QStringLiteral("Foram excluídos todos os registros de movimento do estoque "
                                  "relacionados ao produto com "
                                  "código de registro: ")) +
              suffix);
    else if (tabela == QLatin1String("COBRANCAS"))
        k.log(lang(QStringLiteral("Foram excluídos todos os registros de cobranças relacionados ao "
                                  "cliente com código de "
                                  "registro: ")) +
              suffix);
    else if (tabela == QLatin1String("PAGAMENTOS"))
        k.log(lang(QStringLiteral("Foram excluídos todos os registros do controle de pagamentos "
                                  "relacionados ao cliente "
                                  "com código de registro: ")) +
              suffix);

    t.commit();
}
