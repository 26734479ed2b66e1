/*
 * Builds the SQL text and named parameters behind the search windows for the three kinds: guests,
 * closings and billing records. Helpers each append one condition and its values to a Where from
 * the fields of a Criteria. gridQuery, tableFilter and stateList then turn that Where into an Sql,
 * which is text plus parameters. queryMode is true when any criterion that only the grid query
 * applies is set: the letter, the country outside billing, the state, an order or a situation.
 * readColumn runs an Sql and reads its first column, and readTabLists uses it to fetch the country
 * and state lists for the tabs.
 */
#include "windows/search/SearchSql.h"

#include "data/ClosingsList.h"
#include "data/registers/DMRegisters.h"
#include "data/schema/OwedSql.h"
#include "platform/db/Connection.h"
#include "platform/db/SearchKey.h"
#include "platform/format/Money.h"

namespace qv::search {

namespace {

// The end of a prefix range: every text that starts with the prefix sorts below it.
QString prefixEnd(const QString& prefix) {
    // U+10FFFF is the highest code point, so it sorts after any character that can follow the
    // prefix. For example, the letter "M" gives the range from "M" up to but not including "M"
    // followed by that point, which holds every text starting with M.
    return prefix + QString::fromUcs4(U"\U0010FFFF", 1);
}

// Dates become text in yyyy-MM-dd form, so the period conditions compare them as text.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Conditions joined with AND, and their values.
struct Where {
    QStringList conds;
    QVariantMap params;
    // The values go into one map, so a later add with the same parameter name replaces the earlier
    // value.
    void add(const QString& cond, const QVariantMap& values = {}) {
        conds << cond;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            params.insert(it.key(), it.value());
    }
    QString text() const { return conds.join(QStringLiteral(" AND ")); }
    // No conditions gives no WHERE at all. text() without the keyword is what tableFilter hands
    // back.
    QString clause() const {
        return conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + text();
    }
};

QString nameColumn(Kind k) {
    return k == Kind::Billing ? QStringLiteral("NomeSacado") : QStringLiteral("HOS_HOSPEDE");
}
QString stateColumn(Kind k) {
    return k == Kind::Billing ? QStringLiteral("EstadoSacado") : QStringLiteral("HOS_ESTADO");
}
// Billing falls out of the switch to the due date. Guests use the birth date and closings the exit
// date.
QString dateColumn(Kind k) {
    switch (k) {
        case Kind::Guests:
            return QStringLiteral("HOS_DATANASCIMENTO");
        case Kind::Closings:
            return QStringLiteral("ENT_DATASAIDA");
        case Kind::Billing:
            break;
    }
    return QStringLiteral("DataVencimento");
}

// The letter tab: a prefix of the name in any case, a range on the guests' search key (which
// the index of names serves), on UUPPER of the payer's name for billing records.
void addLetter(Where& w, const Criteria& c) {
    // With no letter, no condition is added. Guests and closings compare the searchKey of the
    // letter against HOS_BUSCA. Billing compares the letter after Qt's toUpper against UUPPER of
    // the payer's name.
    if (c.letter.isEmpty()) return;
    const bool billing = c.kind == Kind::Billing;
    const QString col = billing ? QStringLiteral("UUPPER(%1)").arg(nameColumn(c.kind))
                                : QStringLiteral("HOS_BUSCA");
    const QString letter = billing ? c.letter.toUpper() : qv::db::searchKey(c.letter);
    w.add(col + QStringLiteral(" >= :qv_letter AND ") + col + QStringLiteral(" < :qv_letterEnd"),
          {{QStringLiteral("qv_letter"), letter},
           {QStringLiteral("qv_letterEnd"), prefixEnd(letter)}});
}

void addCountry(Where& w, const Criteria& c) {
    // The country is ignored for billing records, which have no country column. It is compared
    // trimmed and without regard to case.
    if (c.country.isEmpty() || c.kind == Kind::Billing) return;
    w.add(QStringLiteral("UPPER(TRIM(HOS_PAIS)) = UPPER(TRIM(:qv_country))"),
          {{QStringLiteral("qv_country"), c.country}});
}

void addState(Where& w, const Criteria& c) {
    // The state applies to every kind; stateColumn picks the payer's state for billing and the
    // guest's otherwise.
    if (c.state.isEmpty()) return;
    w.add(QStringLiteral("UPPER(TRIM(%1)) = UPPER(TRIM(:qv_state))").arg(stateColumn(c.kind)),
          {{QStringLiteral("qv_state"), c.state}});
}

void addPeriod(Where& w, const Criteria& c) {
    // The period is inclusive at both ends and runs on the kind's dateColumn, compared as ISO
    // text.
    if (!c.period) return;
    const QString col = dateColumn(c.kind);
    w.add(col + QStringLiteral(" >= :qv_from AND ") + col + QStringLiteral(" <= :qv_to"),
          {{QStringLiteral("qv_from"), iso(c.from)}, {QStringLiteral("qv_to"), iso(c.to)}});
}

// The stay and the reservation are joined with OR inside parentheses, so a record matching either
// passes without loosening the other AND conditions. An unset withDataDoc adds nothing.
void addBilling(Where& w, const BillingCondition& b) {
    QStringList codes;
    QVariantMap values;
    if (!b.stay.isEmpty()) {
        codes << QStringLiteral("BOL_CODENTRADA = :qv_billingStay");
        values.insert(QStringLiteral("qv_billingStay"), b.stay);
    }
    if (!b.reservation.isEmpty()) {
        codes << QStringLiteral("BOL_CODRESERVA = :qv_billingReservation");
        values.insert(QStringLiteral("qv_billingReservation"), b.reservation);
    }
    if (!codes.isEmpty())
        w.add(QLatin1Char('(') + codes.join(QStringLiteral(" OR ")) + QLatin1Char(')'), values);
    if (b.withDataDoc)
        w.add(*b.withDataDoc ? QStringLiteral("DataDoc IS NOT NULL")
                             : QStringLiteral("DataDoc IS NULL"));
}

// Natural or legal persons; for billing records, records without or with a document date.
void addListing(Where& w, const Criteria& c) {
    // A listing condition is always added. A listing of 0 selects persons (or billing records with
    // no document date). Any other value, not just 1, selects companies (or records with a date).
    if (c.kind == Kind::Billing)
        w.add(c.listing == 0 ? QStringLiteral("DataDoc IS NULL")
                             : QStringLiteral("DataDoc IS NOT NULL"));
    else
        w.add(c.listing == 0 ? DMRegisters::FiltroHospPessoas : DMRegisters::FiltroHospEmpresas);
}

void addSituation(Where& w, const Criteria& c) {
    // Situation 0 adds nothing, and guests never get a situation condition. For closings, 1 keeps
    // stays whose pending amount in cents is nonzero and 2 keeps those at zero. For billing, 1
    // keeps unpaid records and 2 keeps paid ones.
    if (c.situation == 0) return;
    if (c.kind == Kind::Closings)
        w.add(qv::money::centsSql(QStringLiteral("ENT_PENDENCIAS")) +
              (c.situation == 1 ? QStringLiteral(" <> 0") : QStringLiteral(" = 0")));
    else if (c.kind == Kind::Billing)
        w.add(c.situation == 1 ? QStringLiteral("DataPagamento IS NULL")
                               : QStringLiteral("DataPagamento IS NOT NULL"));
}

QString orderBy(const Criteria& c) {
    // Names in alphabetical order, letter case aside; sorted rather than walked through the name
    // index ("+"), which would read a whole table's rows out of their order, far slower.
    static const char* const guests[] = {"+HOS_BUSCA, HOS_DATANASCIMENTO",
                                         "HOS_CODHOSPEDE, HOS_DATANASCIMENTO"};
    static const char* const closings[] = {
        "+HOS_BUSCA, ENT_CODENTRADA DESC", "APA_SHOWORDER, APA_APARTAMENTO, ENT_CODENTRADA DESC",
        "CAT_CATEGORIA, ENT_CODENTRADA DESC", "ENT_DATASAIDA DESC"};
    static const char* const billing[] = {"+UUPPER(NomeSacado), DataVencimento",
                                          "ChaveBoleto DESC, DataVencimento"};
    // order is 1-based, so 0 or any value out of range gives no ORDER BY. For example, closings
    // with order 4 become " ORDER BY ENT_DATASAIDA DESC".
    const int i = c.order - 1;
    const char* order = nullptr;
    switch (c.kind) {
        case Kind::Guests:
            if (i >= 0 && i < 2) order = guests[i];
            break;
        case Kind::Closings:
            if (i >= 0 && i < 4) order = closings[i];
            break;
        case Kind::Billing:
            if (i >= 0 && i < 2) order = billing[i];
            break;
    }
    return order ? QStringLiteral(" ORDER BY ") + QString::fromLatin1(order) : QString();
}

}  // namespace

// This must list the same criteria that only gridQuery applies; tableFilter covers just the
// billing condition, the period and the listing.
bool queryMode(const Criteria& c) {
    return !c.letter.isEmpty() || (!c.country.isEmpty() && c.kind != Kind::Billing) ||
           !c.state.isEmpty() || c.order != 0 || c.situation != 0;
}

// Conditions are added in a fixed order: billing condition, letter, country, state, period,
// listing. The closings join and the situation are added after these, so parameter names must stay
// unique across helpers.
Sql gridQuery(const Criteria& c) {
    Where w;
    if (c.kind == Kind::Billing) addBilling(w, c.billing);
    addLetter(w, c);
    addCountry(w, c);
    addState(w, c);
    addPeriod(w, c);
    addListing(w, c);
    switch (c.kind) {
        case Kind::Guests:
            return {QStringLiteral("SELECT HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_IDENTIDADE, HOS_CPF, "
                                   "HOS_SEXO, HOS_PROFISSAO, HOS_TELEFONE, HOS_ENDERECO, "
                                   "HOS_BAIRRO, HOS_CIDADE, HOS_CEP, HOS_ESTADO, HOS_PAIS "
                                   "FROM HOSPEDE") +
                        w.clause() + orderBy(c),
                    w.params};
        case Kind::Closings:
            // The join of stay, room, guest and category is written as a WHERE condition. It also
            // keeps only stays that have an exit time, meaning closed stays.
            w.add(QStringLiteral(
                "ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = HOS_CODHOSPEDE AND "
                "APA_CODCATEGORIA = CAT_CODCATEGORIA AND ENT_HORASAIDA IS NOT NULL"));
            addSituation(w, c);
            {
                Sql q{QStringLiteral("SELECT ") + qv::data::closingsListColumns() +
                          QStringLiteral(" FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA") +
                          w.clause() + orderBy(c),
                      w.params};
                // Latest exits first (unordered or by exit): a page at a time through the exit
                // date's index.
                if (c.order == 0 || c.order == 4) {
                    // Other orders leave the page fields unset, so those queries are not read page
                    // by page.
                    q.pageTable = QStringLiteral("ENTRAHOSPEDE");
                    q.pageColumn = QStringLiteral("ENT_DATASAIDA");
                    q.pageDescending = true;
                }
                return q;
            }
        case Kind::Billing:
            break;
    }
    // Only billing reaches this point, so its situation condition is added here. The selected
    // columns include the owed amount in cents under the name kBillingOwedCents.
    addSituation(w, c);
    return {
        QStringLiteral("SELECT ChaveBoleto, NomeSacado, DataDoc, DataVencimento, DataPagamento, "
                       "ValorBoleto, ValorPago, CNPJCPFSacado, EnderecoSacado, BairroSacado, "
                       "CidadeSacado, CEPSacado, EstadoSacado, ") +
            quarvel::schema::billingOwedCentsSql() + QStringLiteral(" AS ") +
            QLatin1String(kBillingOwedCents) + QStringLiteral(" FROM COBRANCAS") + w.clause() +
            orderBy(c),
        w.params};
}

// The text comes back without WHERE. Because addListing always adds a condition, it is never
// empty.
Sql tableFilter(const Criteria& c) {
    Where w;
    if (c.kind == Kind::Billing) addBilling(w, c.billing);
    addPeriod(w, c);
    addListing(w, c);
    return {w.text(), w.params};
}

Sql stateList(const Criteria& c) {
    const QString col = stateColumn(c.kind);
    Where w;
    // Blank states are left out. The list is narrowed by letter and country only, then made
    // distinct, upper-cased and sorted.
    w.add(QStringLiteral("TRIM(%1) <> ''").arg(col));
    addLetter(w, c);
    addCountry(w, c);
    return {QStringLiteral("SELECT DISTINCT UPPER(TRIM(%1)) FROM %2")
                    .arg(col, c.kind == Kind::Billing ? QStringLiteral("COBRANCAS")
                                                      : QStringLiteral("HOSPEDE")) +
                w.clause() + QStringLiteral(" ORDER BY 1"),
            w.params};
}

Sql countryList() {
    // Only distinct non-blank guest countries, upper-cased and sorted; this list takes no
    // criteria.
    return {QStringLiteral("SELECT DISTINCT UPPER(TRIM(HOS_PAIS)) FROM HOSPEDE WHERE "
                           "TRIM(HOS_PAIS) <> '' ORDER BY 1"),
            {}};
}

QStringList readColumn(qv::db::Connection& c, const Sql& sql) {
    // Every parameter is bound by name. Each row adds its first column as text, and no rows gives
    // an empty list.
    qv::db::Statement st(c, sql.text);
    for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
        st.bind(it.key(), it.value());
    QStringList out;
    while (st.step()) out << st.value(0).toString();
    return out;
}

TabLists readTabLists(qv::db::Connection& c, Kind kind, const std::function<bool()>& stop) {
    TabLists lists;
    // Billing records have no country, so their countries list stays empty.
    if (kind != Kind::Billing) lists.countries = readColumn(c, countryList());
    // The stop request is checked once, between the two reads. Stopping there returns only the
    // countries.
    if (stop && stop()) return lists;
    // The Criteria holds only the kind, so the states list is not narrowed by any criterion the
    // window has set.
    Criteria all;
    all.kind = kind;
    lists.states = readColumn(c, stateList(all));
    return lists;
}

}  // namespace qv::search
