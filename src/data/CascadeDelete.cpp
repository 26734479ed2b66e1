// The cascade delete of stays, reservations, rooms, categories, guests and products.
#include "data/DMData.h"

#include <QDate>
#include <QTime>
#include <QVariantList>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/format/Format.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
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

}  // namespace

void DMData::ExcluirFechRelacSQL(const QString& NomeTabela, const QString& CampoCodigo,
                                 bool ModeCancel, const QString& ResultCodigo) {
    if (!allowed(NomeTabela, CampoCodigo))
        throw qv::db::DbError(qv::db::ErrorKind::Sql,
                              QStringLiteral("ExcluirFechRelacSQL: %1.%2 is not a cascade")
                                  .arg(NomeTabela, CampoCodigo));
    DMData& dm = *this;
    qv::ui::OperationGate& comp = qv::part<qv::ui::OperationGate>();
    qv::db::Connection& c = dm.IBD.connection();
    const QString tabela = NomeTabela.toUpper();
    const QString c0 = ResultCodigo;

    // Audit lines only while the main window is up and a user is logged in.
    const bool audit = dm.CtrlUserActive && qv::ui::mainWindow() != nullptr;
    QString suffix;
    if (audit)
        suffix = c0 + lang(QStringLiteral(" pelo usuário: ")) + comp.UserLogin() +
                 lang(QStringLiteral(" nome: ")) + comp.UserName();
    auto log = [&](const QString& text) {
        if (audit) comp.UserLog(text, 1);
    };
    auto orphans = [&](bool companions, bool acreDesc, bool pagPend) {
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
    };

    qv::db::Transaction t(c);

    if (tabela == QLatin1String("ENTRAHOSPEDE")) {
        const QString closed =
            ModeCancel ? QString() : QStringLiteral(" AND ENT_HORASAIDA IS NOT NULL");
        QList<Stay> stays;
        {
            qv::db::Statement st(
                c,
                QStringLiteral("SELECT ENT_CODENTRADA, ENT_CODHOSPEDE, ENT_CODAPARTAMENTO,"
                               " ENT_CODRESERVA, ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_DATASAIDA,"
                               " ENT_HORASAIDA FROM ENTRAHOSPEDE WHERE %1 = ?%2")
                    .arg(CampoCodigo, closed));
            st.bind(1, c0);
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
        }
        for (const Stay& s : stays) {
            const QVariantList e{s.entrada};
            c.exec(QStringLiteral("DELETE FROM BAR WHERE BAR_CODENTRADA = ?"), e);
            c.exec(QStringLiteral("DELETE FROM LIGACAO WHERE LIG_CODENTRADA = ?"), e);
            // A billing record that also belongs to a reservation stays with the reservation.
            c.exec(
                QStringLiteral("UPDATE COBRANCAS SET BOL_CODENTRADA = NULL WHERE BOL_CODENTRADA = ?"
                               " AND COALESCE(BOL_CODRESERVA, '') <> ''"),
                e);
            c.exec(QStringLiteral("DELETE FROM COBRANCAS WHERE BOL_CODENTRADA = ? AND "
                                  "COALESCE(BOL_CODRESERVA, '') = ''"),
                   e);
            c.exec(QStringLiteral(
                       "UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL WHERE ACO_CODENTRADA = ?"),
                   e);
            c.exec(QStringLiteral("UPDATE ACREDESC SET CODENTRADA = NULL WHERE CODENTRADA = ?"), e);
            c.exec(QStringLiteral("UPDATE PAGPEND SET CODENTRADA = NULL WHERE CODENTRADA = ?"), e);
            // The reservation the stay was taken over from becomes available again.
            c.exec(QStringLiteral("UPDATE RESERVAS SET Usada = 0 WHERE RES_CODRESERVA = ?"),
                   {s.reserva});
            if (audit)
                log(lang(QStringLiteral("Foram excluídos todos os dados relacionados à hospedagem "
                                        "referente ao código de "
                                        "registro: ")) +
                    s.entrada +
                    lang(QStringLiteral(", pertencente ao hóspede com código de registro: ")) +
                    s.hospede +
                    lang(QStringLiteral(
                        ", que hospedou-se no quarto/apartamento com código de registro: ")) +
                    s.apartamento + lang(QStringLiteral(" no dia ")) +
                    qv::fmt::dateToStr(s.dataEntrada) + lang(QStringLiteral(" as ")) +
                    qv::fmt::timeToStr(s.horaEntrada) + lang(QStringLiteral(" e saiu em ")) +
                    qv::fmt::dateToStr(s.dataSaida) + lang(QStringLiteral(" as ")) +
                    qv::fmt::timeToStr(s.horaSaida) +
                    lang(QStringLiteral(". Quem realizou a operação foi o usuário: ")) +
                    comp.UserLogin() + lang(QStringLiteral(" nome: ")) + comp.UserName());
        }
        c.exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE %1 = ?%2").arg(CampoCodigo, closed),
               {c0});

        if (CampoCodigo.compare(QLatin1String("ENT_CODHOSPEDE"), Qt::CaseInsensitive) == 0) {
            c.exec(QStringLiteral("DELETE FROM RESERVAS WHERE RES_CODHOSPEDE = ?"), {c0});
            c.exec(QStringLiteral(
                       "UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ACO_CODHOSPEDE = ?"),
                   {c0});
            log(lang(
                    QStringLiteral("Foram excluídos todos os registros de reservas relacionados ao "
                                   "hóspede com código "
                                   "de registro: ")) +
                suffix);
        } else if (CampoCodigo.compare(QLatin1String("ENT_CODAPARTAMENTO"), Qt::CaseInsensitive) ==
                   0) {
            c.exec(QStringLiteral(
                       "DELETE FROM ACOMPANHANTES WHERE ACO_CODRESERVA IN"
                       " (SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODAPARTAMENTO = ?)"),
                   {c0});
            c.exec(QStringLiteral("DELETE FROM RESERVAS WHERE RES_CODAPARTAMENTO = ?"), {c0});
            log(lang(
                    QStringLiteral("Foram excluídos todos os registros de reservas relacionados ao "
                                   "quarto/apartamento "
                                   "com código de registro: ")) +
                suffix);
        }
        orphans(true, true, true);
    }

    static const QStringList plain = {QStringLiteral("APARTAMENTO"), QStringLiteral("BAR"),
                                      QStringLiteral("ESTQPROD"),    QStringLiteral("MVTOPROD"),
                                      QStringLiteral("COBRANCAS"),   QStringLiteral("PAGAMENTOS")};
    if (plain.contains(tabela))
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tabela, CampoCodigo), {c0});

    if (tabela == QLatin1String("APARTAMENTO"))
        c.exec(QStringLiteral("DELETE FROM PACOTES WHERE PCT_CODCATEGORIA = ?"), {c0});

    if (tabela == QLatin1String("RESERVAS")) {
        QStringList codes;
        {
            qv::db::Statement st(c,
                                 QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE %1 = ?")
                                     .arg(CampoCodigo));
            st.bind(1, c0);
            while (st.step()) codes << st.value(0).toString();
        }
        for (const QString& r : codes) {
            const QVariantList p{r};
            c.exec(
                QStringLiteral("UPDATE COBRANCAS SET BOL_CODRESERVA = NULL WHERE BOL_CODRESERVA = ?"
                               " AND COALESCE(BOL_CODENTRADA, '') <> ''"),
                p);
            c.exec(QStringLiteral("DELETE FROM COBRANCAS WHERE BOL_CODRESERVA = ? AND "
                                  "COALESCE(BOL_CODENTRADA, '') = ''"),
                   p);
            c.exec(QStringLiteral(
                       "UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ACO_CODRESERVA = ?"),
                   p);
            orphans(true, false, false);
            c.exec(QStringLiteral("UPDATE ACREDESC SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
            orphans(false, true, false);
            c.exec(QStringLiteral("UPDATE PAGPEND SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
            orphans(false, false, true);
            c.exec(QStringLiteral(
                       "UPDATE ENTRAHOSPEDE SET ENT_CODRESERVA = NULL WHERE ENT_CODRESERVA = ?"),
                   p);
            if (audit)
                log(lang(QStringLiteral(
                        "Exclusão efetuada em \"Reservas\" no código de registro: ")) +
                    r + lang(QStringLiteral(" pelo usuário: ")) + comp.UserLogin() +
                    lang(QStringLiteral(" nome: ")) + comp.UserName());
        }
    }

    if (tabela == QLatin1String("APARTAMENTO"))
        log(lang(QStringLiteral("Foram excluídos todos os registros de quartos/apartamentos "
                                "relacionados à categoria com "
                                "código de registro: ")) +
            suffix);
    else if (tabela == QLatin1String("BAR"))
        log(lang(QStringLiteral("Foram excluídos todos os registros de consumo relacionados ao "
                                "produto com código de "
                                "registro: ")) +
            suffix);
    else if (tabela == QLatin1String("ESTQPROD"))
        log(lang(QStringLiteral("Foram excluídos todos os registros de movimento do estoque "
                                "relacionados ao produto com "
                                "código de registro: ")) +
            suffix);
    else if (tabela == QLatin1String("COBRANCAS"))
        log(lang(QStringLiteral("Foram excluídos todos os registros de cobranças relacionados ao "
                                "cliente com código de "
                                "registro: ")) +
            suffix);
    else if (tabela == QLatin1String("PAGAMENTOS"))
        log(lang(QStringLiteral("Foram excluídos todos os registros do controle de pagamentos "
                                "relacionados ao cliente "
                                "com código de registro: ")) +
            suffix);

    t.commit();
}
