/*
 * Exercises the dataset layer over the fixture's database. Covered are Table, Query and MemTable
 * cursors, their events in the order the platform fires them, and field conversion and storage
 * rules. Further tests check the refusal of a row another writer changed, filters, calculated and
 * lookup fields, text cut at column width, and in-memory tables that index, reorder posted rows
 * and read on demand. Most tests change data through a dataset and then read the column through
 * db.connection() to see what was actually written. EventLog records handler names in firing
 * order, and take() hands back and clears what it has seen.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

#include "DbFixture.h"
#include "platform/db/DataSource.h"
#include "platform/dialogs/DialogHost.h"

using namespace qv::db;

namespace {

// Records the events of a dataset in the order they fire.
struct EventLog {
    QStringList events;
    // Replaces the dataset's event handlers with recorders, so any handler set before is lost; a
    // test that reassigns one handler must attach again to keep logging.
    void attach(Dataset& ds) {
        auto rec = [this](const char* name) {
            return [this, name](Dataset&) { events << QString::fromLatin1(name); };
        };
        ds.beforeInsert = rec("BeforeInsert");
        ds.onNewRecord = rec("NewRecord");
        ds.afterInsert = rec("AfterInsert");
        ds.beforeEdit = rec("BeforeEdit");
        ds.afterEdit = rec("AfterEdit");
        ds.beforePost = rec("BeforePost");
        ds.afterPost = rec("AfterPost");
        ds.beforeCancel = rec("BeforeCancel");
        ds.afterCancel = rec("AfterCancel");
        ds.beforeDelete = rec("BeforeDelete");
        ds.afterDelete = rec("AfterDelete");
        ds.beforeScroll = rec("BeforeScroll");
        ds.afterScroll = rec("AfterScroll");
    }
    // Returns the events since the last take, separated by spaces, and starts a fresh list.
    QString take() {
        const QString s = events.join(QLatin1Char(' '));
        events.clear();
        return s;
    }
};

}  // namespace

// Names with an apostrophe and accents are stored and queried unchanged. locate matches with or
// without case and by partial key, and lookup reads another row's value without moving the cursor.
TEST_F(DbTest, ApostrophesAndAccentsRoundTripAndLocate) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    for (const auto& [code, name] :
         {std::pair{"000001", "D'Ávila"}, {"000002", "José"}, {"000003", "Ana"}}) {
        t.append();
        t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QString::fromUtf8(code));
        t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QString::fromUtf8(name));
        t.post();
    }
    Query q(db, QStringLiteral("Qry0"));
    q.setSql(QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_HOSPEDE = :nome"));
    // Bound as a parameter, so the apostrophe needs no doubling.
    q.setParam(QStringLiteral("nome"), QStringLiteral("D'Ávila"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), QStringLiteral("000001"));

    LocateOptions ci;
    ci.caseInsensitive = true;
    EXPECT_TRUE(t.locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("d'ávila"), ci));
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), QStringLiteral("000001"));
    EXPECT_TRUE(t.locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("JOSÉ"), ci));
    EXPECT_EQ(t.field(QStringLiteral("HOS_HOSPEDE")).asString(), QStringLiteral("José"));
    EXPECT_FALSE(
        t.locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("JOSÉ")));  // case-sensitive
    ci.partialKey = true;
    EXPECT_TRUE(t.locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("an"), ci));
    // Only Ana matches "an" (D'Ávila and José do not), and it is the third row posted, so recNo
    // counts from 1.
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.lookup(QStringLiteral("HOS_CODHOSPEDE"), {QStringLiteral("000002")},
                       QStringLiteral("HOS_HOSPEDE"))
                  .toString(),
              QStringLiteral("José"));
    EXPECT_EQ(t.recNo(), 3) << "lookup must not move the cursor";
}

// Two databases on one file. A post of a row that another writer changed since it was read fails
// with RecordChanged, naming the dataset and a field the other writer changed, and leaves the
// dataset in Edit. A row deleted meanwhile fails with RecordDeleted on post and on delete.
TEST_F(DbTest, SecondWriterOfAChangedRowIsTold) {
    addGuests({{"000001", "Ana"}, {"000002", "Bia"}});
    Database db2;
    db2.setFileName(path);
    db2.setKey(kRawKey, true);
    db2.open();
    Table a(db, QStringLiteral("A"), QStringLiteral("HOSPEDE"));
    Table b(db2, QStringLiteral("B"), QStringLiteral("HOSPEDE"));
    a.open();
    b.open();

    a.edit();
    a.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana Maria"));
    b.edit();
    b.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana Paula"));
    a.post();
    try {
        b.post();
        FAIL() << "the second post overwrote the first";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordChanged);
        // The refusal names the field the other writer changed.
        EXPECT_EQ(e.table(), QStringLiteral("B"));
        EXPECT_EQ(e.column(), QStringLiteral("HOS_HOSPEDE"));
    }
    // The refused post keeps b editing, and a's value is what the file holds.
    EXPECT_EQ(b.state(), DataSetState::Edit);
    EXPECT_EQ(
        db.connection()
            .scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE='000001'"))
            .toString(),
        QStringLiteral("Ana Maria"));
    b.cancel();

    // Another field changed by the other writer: still refused, naming that field.
    b.refresh();
    a.first();
    b.first();
    a.edit();
    a.field(QStringLiteral("HOS_OBS")).setAsString(QStringLiteral("Olinda"));
    a.post();
    b.edit();
    b.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana Paula"));
    try {
        b.post();
        FAIL() << "a row another writer changed was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordChanged);
        EXPECT_EQ(e.column(), QStringLiteral("HOS_OBS"));
    }
    b.cancel();

    // Both move to the last row (Bia) and a deletes it under b.
    b.last();
    a.last();
    a.remove();
    b.edit();
    b.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Bianca"));
    try {
        b.post();
        FAIL() << "a deleted row was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordDeleted);
    }
    b.cancel();
    try {
        b.remove();
        FAIL() << "deleting a deleted row reported success";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordDeleted);
    }
}

// Append, post, edit with cancel and delete must fire their events in this order. A DataSource
// bound to the table gets updateData before BeforePost.
TEST_F(DbTest, EventsFireInThePlatformOrder) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    EventLog log;
    log.attach(t);
    t.open();
    // Discard the events fired by open.
    log.take();

    t.append();
    EXPECT_EQ(log.take(),
              QStringLiteral("BeforeInsert BeforeScroll NewRecord AfterInsert AfterScroll"));
    t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000001"));
    t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana"));
    QStringList order;
    DataSource src(&t);
    QObject::connect(&src, &DataSource::updateData, [&] { order << QStringLiteral("UpdateData"); });
    // Replacing these two handlers drops their logging, so the log is attached again after the
    // post.
    t.beforePost = [&](Dataset&) { order << QStringLiteral("BeforePost"); };
    t.afterPost = [&](Dataset&) { order << QStringLiteral("AfterPost"); };
    t.post();
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("UpdateData BeforePost AfterPost"));
    log.attach(t);

    t.edit();
    t.cancel();
    EXPECT_EQ(log.take(), QStringLiteral("BeforeEdit AfterEdit BeforeCancel AfterCancel"));
    t.remove();
    EXPECT_EQ(log.take(), QStringLiteral("BeforeDelete BeforeScroll AfterDelete AfterScroll"));
    // The only row was deleted.
    EXPECT_TRUE(t.isEmpty());
}

// abort() in BeforePost throws Abort, keeps the record in Edit with nothing written, and shows no
// dialog. The same post succeeds once the handler lets it through.
TEST_F(DbTest, AbortInBeforePostKeepsEditAndWritesNothing) {
    addGuests({{"000001", "Ana"}});
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    bool refuse = true;
    t.beforePost = [&](Dataset&) {
        if (refuse) qv::db::abort();
    };
    t.edit();
    t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Outra"));
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(t.state(), DataSetState::Edit);
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE")).toString(),
              QStringLiteral("Ana"));
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
    refuse = false;
    t.post();
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE")).toString(),
              QStringLiteral("Outra"));

    // Abort from the new-record handler leaves the dataset browsing.
    t.onNewRecord = [](Dataset&) { qv::db::abort(); };
    EXPECT_THROW(t.append(), Abort);
    EXPECT_EQ(t.state(), DataSetState::Browse);
}

// The handler upper-cases its own field, and its set inside the handler fires it again. The second
// call finds the text already upper-case and sets nothing, so the handler runs twice and stops.
TEST_F(DbTest, ChangeHandlerAssigningItsOwnFieldFiresAgainAndEnds) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    t.append();
    Field& name = t.field(QStringLiteral("HOS_HOSPEDE"));
    int calls = 0;
    name.onChange = [&](Field& f) {
        ++calls;
        const QString upper = f.asString().toUpper();
        if (f.asString() != upper) f.setAsString(upper);
    };
    name.setAsString(QStringLiteral("joão"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(name.asString(), QStringLiteral("JOÃO"));
}

// What a post writes: text cut to the column width, an empty string stored as NULL, a boolean as
// 1, a date as ISO text, and an amount typed with a thousands dot and a decimal comma stored as a
// number. The zero date reads back as no date, bad input throws while editing, and any set in
// Browse throws.
TEST_F(DbTest, FieldValuesFollowStorageRules) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    t.edit();  // empty: appends
    EXPECT_EQ(t.state(), DataSetState::Insert);
    EXPECT_FALSE(t.field(QStringLiteral("HOS_VIP")).asBoolean())
        << "column default applied to the new record";
    t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000001"));
    t.field(QStringLiteral("HOS_HOSPEDE"))
        .setAsString(QStringLiteral("Um nome com mais de vinte letras"));
    t.field(QStringLiteral("HOS_OBS")).setAsString(QString());
    t.field(QStringLiteral("HOS_VIP")).setAsBoolean(true);
    t.field(QStringLiteral("HOS_DATANASCIMENTO")).setAsDate(QDate(1980, 2, 29));
    t.field(QStringLiteral("HOS_DIARIA")).setAsString(QStringLiteral("1.234,50"));
    t.post();
    Connection& c = db.connection();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE")).toString(),
              QStringLiteral("Um nome com mais de "));
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT HOS_OBS FROM HOSPEDE")).isNull());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT HOS_VIP FROM HOSPEDE")).toLongLong(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT HOS_DATANASCIMENTO FROM HOSPEDE")).toString(),
              QStringLiteral("1980-02-29"));
    EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT HOS_DIARIA FROM HOSPEDE")).toDouble(), 1234.5);

    // The zero date is written through SQL, bypassing the field's conversion.
    c.exec(QStringLiteral("UPDATE HOSPEDE SET HOS_DATANASCIMENTO = '1899-12-30'"));
    t.refresh();
    EXPECT_TRUE(t.field(QStringLiteral("HOS_DATANASCIMENTO")).isNull())
        << "the zero date means no date";
    EXPECT_EQ(t.field(QStringLiteral("HOS_DATANASCIMENTO")).asString(), QString());

    t.edit();
    // Text that is no amount and a day that does not exist are refused at the set.
    EXPECT_THROW(t.field(QStringLiteral("HOS_DIARIA")).setAsString(QStringLiteral("abc")), DbError);
    EXPECT_THROW(
        t.field(QStringLiteral("HOS_DATANASCIMENTO")).setAsString(QStringLiteral("31/02/2020")),
        DbError);
    t.cancel();
    EXPECT_THROW(t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("x")), DbError)
        << "browse mode";
}

// The required check runs after BeforePost, so that handler could still fill the field. The error
// names the column and the display label given through defineField, and the record stays in
// Insert.
TEST_F(DbTest, RequiredFieldIsCheckedAfterBeforePost) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.defineField(QStringLiteral("HOS_HOSPEDE"))
        .setDisplayLabel(QStringLiteral("Nome"));  // declared: keeps NOT NULL
    t.open();
    t.append();
    t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000001"));
    bool beforePostRan = false;
    t.beforePost = [&](Dataset&) { beforePostRan = true; };
    try {
        t.post();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RequiredField);
        EXPECT_EQ(e.column(), QStringLiteral("HOS_HOSPEDE"));
        EXPECT_EQ(e.fieldLabel(), QStringLiteral("Nome"));
    }
    EXPECT_TRUE(beforePostRan);
    EXPECT_EQ(t.state(), DataSetState::Insert);
}

// Auto-increment keys follow insert order (Casal 1, Alfa 2, Bravo 3) and are read-only, a column
// default fills new rows, and the PCT_NOME index orders the cursor. Refresh keeps the current row,
// and a bookmark still leads back to it.
TEST_F(DbTest, AutoIncKeysDefaultsIndexOrderAndBookmarks) {
    Table t(db, QStringLiteral("TBPacotes"), QStringLiteral("PACOTES"));
    t.setIndexFieldNames(QStringLiteral("PCT_NOME"));
    t.open();
    for (const char* n : {"Casal", "Alfa", "Bravo"}) {
        t.append();
        t.field(QStringLiteral("PCT_NOME")).setAsString(QString::fromLatin1(n));
        t.post();
        EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QString::fromLatin1(n))
            << "cursor stays on the posted row";
    }
    EXPECT_TRUE(t.field(QStringLiteral("PCT_CODPACOTE")).readOnly());
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QStringLiteral("Alfa"));
    EXPECT_EQ(t.field(QStringLiteral("PCT_CODPACOTE")).asInteger(), 2);
    EXPECT_EQ(t.field(QStringLiteral("PCT_COBRVLREXTRA")).asInteger(), 0);
    t.next();
    const Bookmark bravo = t.bookmark();
    // Aaa sorts ahead of Alfa, so after the refresh Bravo is the third row.
    db.connection().exec(QStringLiteral("INSERT INTO PACOTES (PCT_NOME) VALUES ('Aaa')"));
    t.refresh();
    EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QStringLiteral("Bravo"))
        << "refresh keeps the current row";
    EXPECT_EQ(t.recNo(), 3);
    t.first();
    EXPECT_TRUE(t.bookmarkValid(bravo));
    t.gotoBookmark(bravo);
    EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QStringLiteral("Bravo"));

    // last() already sets eof and next() there keeps it; first() sets bof, and one step forward
    // clears both.
    t.last();
    EXPECT_TRUE(t.eof());
    t.next();
    EXPECT_TRUE(t.eof());
    t.first();
    EXPECT_TRUE(t.bof());
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_FALSE(t.eof());
}

// The setFilter text, with its ORDER BY, applies only while filtered. onFilterRecord then drops
// rows on refresh, and unfiltering brings back all three.
TEST_F(DbTest, FilterTextAndFilteredFlag) {
    db.connection().execScript(QStringLiteral(
        "INSERT INTO PACOTES (PCT_NOME, PCT_CODCATEGORIA) VALUES ('Zeta', '000001');"
        "INSERT INTO PACOTES (PCT_NOME, PCT_CODCATEGORIA) VALUES ('Beta', '000001');"
        "INSERT INTO PACOTES (PCT_NOME, PCT_CODCATEGORIA) VALUES ('Gama', '000002');"));
    Table t(db, QStringLiteral("TBPacotes"), QStringLiteral("PACOTES"));
    t.open();
    t.setFilter(QStringLiteral("PCT_CODCATEGORIA = ") + quoteLiteral(QStringLiteral("000001")) +
                QStringLiteral(" ORDER BY PCT_NOME"));
    EXPECT_EQ(t.recordCount(), 3) << "the filter applies only while filtered";
    t.setFiltered(true);
    // Category 000001 has Zeta and Beta; ordered by name, Beta comes first.
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QStringLiteral("Beta"));
    t.onFilterRecord = [](Dataset& d) {
        return d.field(QStringLiteral("PCT_NOME")).asString() != QStringLiteral("Beta");
    };
    t.refresh();
    ASSERT_EQ(t.recordCount(), 1);
    // Beta refused by onFilterRecord leaves only Zeta.
    EXPECT_EQ(t.field(QStringLiteral("PCT_NOME")).asString(), QStringLiteral("Zeta"));
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(quoteLiteral(QStringLiteral("Sant'Anna")), QStringLiteral("'Sant''Anna'"));
}

// A calculated field is recomputed by onCalcFields at open and on each change to a field it reads,
// and valueAt returns the value kept for its row. A lookup field reads HOS_HOSPEDE from the guests
// dataset for the row whose HOS_CODHOSPEDE equals RES_CODHOSPEDE.
TEST_F(DbTest, CalculatedAndLookupFields) {
    addGuests({{"000001", "Ana"}, {"000002", "Bia"}});
    db.connection().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_DIARIA = 100"));
    Table guests(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    guests.addCalcField(QStringLiteral("Dobro"), DataType::Float);
    guests.onCalcFields = [](Dataset& d) {
        d.field(QStringLiteral("Dobro"))
            .setAsFloat(d.field(QStringLiteral("HOS_DIARIA")).asFloat() * 2);
    };
    guests.open();
    // HOS_DIARIA is 100 for every guest, so twice it is 200.
    EXPECT_DOUBLE_EQ(guests.field(QStringLiteral("Dobro")).asFloat(), 200);
    guests.edit();
    guests.field(QStringLiteral("HOS_DIARIA")).setAsFloat(70);
    EXPECT_DOUBLE_EQ(guests.field(QStringLiteral("Dobro")).asFloat(), 140)
        << "recalculated on change";
    guests.post();
    // Row 0's kept value after the post: 140, not the 200 computed at open.
    EXPECT_DOUBLE_EQ(guests.valueAt(0, guests.field(QStringLiteral("Dobro"))).toDouble(), 140);

    db.connection().exec(QStringLiteral(
        "CREATE TABLE RES (RES_COD INTEGER PRIMARY KEY, RES_CODHOSPEDE VARCHAR(6))"));
    // RES_COD is filled by the INTEGER PRIMARY KEY, leaving one reservation, for guest 000002
    // (Bia).
    db.connection().exec(QStringLiteral("INSERT INTO RES (RES_CODHOSPEDE) VALUES ('000002')"));
    Table res(db, QStringLiteral("TBRes"), QStringLiteral("RES"));
    LookupDef def;
    def.lookupDataSet = &guests;
    def.keyFields = QStringLiteral("RES_CODHOSPEDE");
    def.lookupKeyFields = QStringLiteral("HOS_CODHOSPEDE");
    def.lookupResultField = QStringLiteral("HOS_HOSPEDE");
    res.addLookupField(QStringLiteral("NomeHospede"), DataType::String, 50, def);
    res.open();
    EXPECT_EQ(res.field(QStringLiteral("NomeHospede")).asString(), QStringLiteral("Bia"));
    EXPECT_EQ(res.field(QStringLiteral("NomeHospede")).editorKind(), EditorKind::Lookup);
}

// A query over one table can be edited and posts to that table. A join cannot be modified, and
// append on it throws. execSql runs each statement of its text with the named parameter bound.
TEST_F(DbTest, LiveQueryWritesItsTableAndJoinsAreReadOnly) {
    addGuests({{"000001", "Ana"}});
    Query q(db, QStringLiteral("QryPgm"));
    q.setSql(QStringLiteral("SELECT * FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"));
    q.setParams({QStringLiteral("000001")});
    q.open();
    q.edit();
    q.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana Lúcia"));
    q.post();
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE")).toString(),
              QStringLiteral("Ana Lúcia"));

    Query j(db, QStringLiteral("QryJoin"));
    j.setSql(QStringLiteral("SELECT * FROM HOSPEDE, PACOTES"));
    j.open();
    EXPECT_FALSE(j.canModify());
    EXPECT_THROW(j.append(), DbError);

    Query e(db, QStringLiteral("StrucSQL"));
    e.setSql(QStringLiteral("UPDATE HOSPEDE SET HOS_VIP = :v; DELETE FROM PACOTES"));
    e.setParam(QStringLiteral("v"), true);
    // 1, with the one guest updated and PACOTES already empty.
    EXPECT_EQ(e.execSql(), 1);
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT HOS_VIP FROM HOSPEDE")).toInt(), 1);
}

// Closing the database deactivates its Table, and the table cannot open again while the database
// stays closed.
TEST_F(DbTest, ClosingTheDatabaseClosesItsDatasets) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    db.close();
    EXPECT_FALSE(t.active());
    EXPECT_THROW(t.open(), DbError);
}

// loadFromDataSet copies the field definitions (size, type) and the rows in source order. An index
// added beforehand orders the rows once it is selected. Closing empties the copy and leaves the
// source as it was.
TEST(MemTable, CopiesStructureAndRowsOrdersByIndexAndEmptiesOnClose) {
    MemTable src(QStringLiteral("Src"));
    src.setFieldDefs({{QStringLiteral("APA_APARTAMENTO"), DataType::String, 10},
                      {QStringLiteral("APA_SHOWORDER"), DataType::Integer},
                      {QStringLiteral("APA_MANUTENCAO"), DataType::Boolean},
                      {QStringLiteral("ENT_DATAENTRADA"), DataType::Date}});
    src.open();
    const std::vector<std::tuple<QString, int, bool>> rooms = {{QStringLiteral("103"), 3, false},
                                                               {QStringLiteral("101"), 1, true},
                                                               {QStringLiteral("102"), 2, false}};
    for (const auto& [room, order, cleaning] : rooms) {
        src.append();
        src.field(QStringLiteral("APA_APARTAMENTO")).setAsString(room);
        src.field(QStringLiteral("APA_SHOWORDER")).setAsInteger(order);
        src.field(QStringLiteral("APA_MANUTENCAO")).setAsBoolean(cleaning);
        src.field(QStringLiteral("ENT_DATAENTRADA")).setAsDate(QDate(2026, 3, order));
        src.post();
    }

    MemTable board(QStringLiteral("MQryTBRecep"));
    board.addIndex(QStringLiteral("Ordem"), QStringLiteral("APA_SHOWORDER"));
    board.loadFromDataSet(src);
    ASSERT_EQ(board.recordCount(), 3);
    EXPECT_EQ(board.field(QStringLiteral("APA_APARTAMENTO")).size(), 10);
    EXPECT_EQ(board.field(QStringLiteral("APA_MANUTENCAO")).dataType(), DataType::Boolean);
    // Before the index is selected the rows stay in load order, so 103 is current.
    EXPECT_EQ(board.field(QStringLiteral("APA_APARTAMENTO")).asString(), QStringLiteral("103"));
    board.setIndexName(QStringLiteral("Ordem"));
    QStringList order;
    for (board.first(); !board.eof(); board.next())
        order << board.field(QStringLiteral("APA_APARTAMENTO")).asString();
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}));
    board.first();
    EXPECT_TRUE(board.field(QStringLiteral("APA_MANUTENCAO")).asBoolean());
    // 101 was loaded with order 1, so its date is day 1 and its flag is set.
    EXPECT_EQ(board.field(QStringLiteral("ENT_DATAENTRADA")).asDate(), QDate(2026, 3, 1));

    board.close();
    board.open();
    EXPECT_TRUE(board.isEmpty()) << "closing an in-memory table empties it";
    EXPECT_EQ(src.recordCount(), 3);
}

// Amounts as typed: an R$ prefix, dot thousands and comma decimals are accepted. With no comma, a
// dot followed by three digits reads as thousands (1.234 is 1234), and one followed by fewer reads
// as a decimal point (1.5). Both 1.23.4 and 1,2,3 are refused.
TEST_F(DbTest, AmountsAsTypedAtTheDesk) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    t.append();
    Field& f = t.field(QStringLiteral("HOS_DIARIA"));
    const std::vector<std::pair<const char*, double>> ok = {
        {"1.234,50", 1234.5}, {"R$ 1.234,50", 1234.5},        {"1.234", 1234},       {"1,5", 1.5},
        {"1.5", 1.5},         {"-2.000.000,01", -2000000.01}, {"0,083333", 0.083333}};
    for (const auto& [typed, value] : ok) {
        f.setAsString(QString::fromUtf8(typed));
        EXPECT_DOUBLE_EQ(f.asFloat(), value) << typed;
    }
    for (const char* bad : {"abc", "1.23.4", "1,2,3"})
        EXPECT_THROW(f.setAsString(QString::fromUtf8(bad)), DbError) << bad;
}

// fromStorage turns stored text into a typed value, null when the text is not a valid value of
// that type. toStorage gives the text written back: a DateTime's T becomes a space, a short time
// gains seconds, and a Date drops any time part.
TEST(FieldStorage, DatesAndTimesReadAndWriteTheirStoredText) {
    struct Case {
        DataType type;
        const char* stored;
        QVariant typed;       // null: no value
        const char* written;  // the stored form of typed ("" when none)
    };
    const QTime t1(14, 30, 15), t2(14, 30, 15, 250);
    const Case cases[] = {
        {DataType::Date, "2024-03-10", QDate(2024, 3, 10), "2024-03-10"},
        {DataType::Date, "2024-03-10 09:00:00", QDate(2024, 3, 10), "2024-03-10"},
        {DataType::Date, "1899-12-30", QVariant(), ""},  // the zero date
        {DataType::Date, "2024-02-30", QVariant(), ""},
        {DataType::Date, "10/03/2024", QVariant(), ""},
        {DataType::Time, "14:30:15", t1, "14:30:15"},
        {DataType::Time, "14:30", QTime(14, 30), "14:30:00"},
        {DataType::Time, "14:30:15.250", t2, "14:30:15.250"},
        {DataType::Time, "14:30:15.5", t1, "14:30:15"},  // milliseconds count with three digits
        {DataType::Time, "2024-03-10 14:30:15", t1, "14:30:15"},
        {DataType::Time, "25:00:00", QVariant(), ""},
        {DataType::DateTime, "2024-03-10 14:30:15", QDateTime(QDate(2024, 3, 10), t1),
         "2024-03-10 14:30:15"},
        {DataType::DateTime, "2024-03-10T14:30:15.250", QDateTime(QDate(2024, 3, 10), t2),
         "2024-03-10 14:30:15.250"},
        {DataType::DateTime, "2024-03-10", QDateTime(QDate(2024, 3, 10), QTime(0, 0)),
         "2024-03-10 00:00:00"},
    };
    // Each case is read from its stored text and written back from what was read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QVariant typed = Field::fromStorage(c.type, QString::fromLatin1(c.stored));
        EXPECT_EQ(typed, c.typed);
        const QVariant back = Field::toStorage(c.type, typed, 0);
        EXPECT_EQ(back.isNull() ? QString() : back.toString(), QString::fromLatin1(c.written));
    }
}

// Text longer than its column is cut between two characters, never inside a surrogate pair or a
// letter with its accent, and the dataset is told what was cut (only then).
TEST_F(DbTest, OverWidthTextIsCutBetweenCharactersAndTheDatasetIsTold) {
    const QString ascii19 = QStringLiteral("abcdefghijklmnopqrs");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    const QString accent = QStringLiteral("e") + QChar(0x0301);   // "é" as a letter and its mark
    // HOS_HOSPEDE holds 20 UTF-16 units. 19 letters plus the emoji's two make 21, so the emoji
    // goes out whole, while 18 plus two make exactly 20 and fit. Eleven emoji are 22 units, so ten
    // remain. The accent case is 21 units as well, and the letter is dropped together with its
    // mark.
    const struct {
        const char* what;
        QString typed;
        QString stored;
    } cases[] = {
        {"exactly the width", ascii19 + QStringLiteral("t"), ascii19 + QStringLiteral("t")},
        {"one letter over", ascii19 + QStringLiteral("tu"), ascii19 + QStringLiteral("t")},
        {"an emoji across the end", ascii19 + emoji, ascii19},
        {"an emoji just fitting", ascii19.left(18) + emoji, ascii19.left(18) + emoji},
        {"an accent across the end", ascii19 + accent, ascii19},
        {"only emoji", emoji.repeated(11), emoji.repeated(10)},
    };
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    QStringList told;
    // Called only when a value was cut, with the field and the whole text as given.
    t.onTextCut = [&](Field& f, const QString& whole) {
        told << f.fieldName() + QLatin1Char('=') + whole;
    };
    t.open();
    int n = 0;
    for (const auto& c : cases) {
        // setAsString and setValue must cut alike.
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (typed ? " (as text)" : " (as a value)"));
            told.clear();
            t.append();
            t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QString::number(++n));
            Field& nome = t.field(QStringLiteral("HOS_HOSPEDE"));
            if (typed)
                nome.setAsString(c.typed);
            else
                nome.setValue(c.typed);
            EXPECT_EQ(nome.asString(), c.stored);
            t.post();
            const QString back =
                db.connection()
                    .scalar(
                        QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                        {QString::number(n)})
                    .toString();
            EXPECT_EQ(back, c.stored);
            // The file holds no replacement character from half a surrogate pair.
            EXPECT_FALSE(back.contains(QChar::ReplacementCharacter));
            EXPECT_EQ(told, c.stored == c.typed
                                ? QStringList()
                                : QStringList{QStringLiteral("HOS_HOSPEDE=") + c.typed});
        }
    }
    EXPECT_EQ(qv::db::cutText(emoji, 1), QString())
        << "a character wider than the room is left out whole";
}

// The error events of a post and a delete come after the before-event, only when the write
// itself fails, and the error still reaches the caller.
TEST_F(DbTest, PostAndDeleteErrorEventsFollowAFailedWrite) {
    // The cases run in order on one table, each starting where the last left off. Case two cancels
    // the failed insert of case one. Case three gives case two's failed insert, still holding Bia,
    // a free code. Case five edits the row current after case four.
    addGuests({{"000001", "Ana"}});
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    QStringList events;
    t.beforePost = [&](Dataset&) { events << QStringLiteral("BeforePost"); };
    t.beforeDelete = [&](Dataset&) { events << QStringLiteral("BeforeDelete"); };
    t.onPostError = [&](Dataset&) { events << QStringLiteral("PostError"); };
    t.onDeleteError = [&](Dataset&) { events << QStringLiteral("DeleteError"); };
    t.open();
    const struct {
        const char* what;
        std::function<void()> act;
        QString events;
        bool fails;
    } cases[] = {
        {"required field",
         [&] {
             t.append();
             t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000002"));
             t.post();
         },
         QStringLiteral("BeforePost PostError"), true},
        {"duplicate key",
         [&] {
             t.cancel();
             t.append();
             t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000001"));
             t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Bia"));
             t.post();
         },
         QStringLiteral("BeforePost PostError"), true},
        {"a save that works",
         [&] {
             t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000003"));
             t.post();
         },
         QStringLiteral("BeforePost"), false},
        {"a row deleted meanwhile",
         [&] {
             // Deleted through SQL, the row is still in the dataset, so locate finds it and the
             // delete then fails.
             db.connection().exec(
                 QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000003'"));
             ASSERT_TRUE(t.locate(QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000003")));
             t.remove();
         },
         QStringLiteral("BeforeDelete DeleteError"), true},
        {"a before-post that aborts",
         [&] {
             // An abort is not a failed write: BeforePost fires and PostError does not, though the
             // call still counts as failed.
             t.beforePost = [&](Dataset&) {
                 events << QStringLiteral("BeforePost");
                 qv::db::abort();
             };
             t.edit();
             t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Outra"));
             t.post();
         },
         QStringLiteral("BeforePost"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        bool failed = false;
        try {
            // Any std::exception, DbError or Abort, marks the case as failed.
            c.act();
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(events.join(QLatin1Char(' ')), c.events);
    }
}

// A posted row moves where a sort of the whole table by its index would put it: the keys stay in
// order, the posted row stays current and rows with equal keys keep their order among themselves.
TEST(MemTable, APostedRowTakesItsPlaceInTheIndexOrder) {
    // Rows are appended, then re-keyed one at a time. After each post, check compares the table
    // with the rows as they stood before.
    MemTable t(QStringLiteral("Ordem"));
    t.setFieldDefs(
        {{QStringLiteral("K"), DataType::Integer}, {QStringLiteral("N"), DataType::String, 4}});
    t.setIndexFieldNames(QStringLiteral("K"));
    t.open();
    // Reads every row's K and N through valueAt in the table's current order; the posted row must
    // still be current afterwards.
    auto rows = [&t] {
        std::vector<std::pair<int, QString>> out;
        for (int r = 0; r < t.recordCount(); ++r)
            out.emplace_back(t.valueAt(r, t.field(QStringLiteral("K"))).toInt(),
                             t.valueAt(r, t.field(QStringLiteral("N"))).toString());
        return out;
    };
    // After a post the keys never decrease and the posted row is current. Any two other rows with
    // equal keys keep the order they had before.
    auto check = [&](const QString& current, const std::vector<std::pair<int, QString>>& before) {
        const auto after = rows();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 1; i < after.size(); ++i)
            EXPECT_LE(after[i - 1].first, after[i].first) << "keys out of order at " << i;
        EXPECT_EQ(t.field(QStringLiteral("N")).asString(), current) << "the posted row is current";
        // Equal keys: the others keep the order they had.
        for (size_t i = 0; i < after.size(); ++i)
            for (size_t j = i + 1; j < after.size(); ++j) {
                if (after[i].first != after[j].first || after[i].second == current ||
                    after[j].second == current)
                    continue;
                auto pos = [&before](const QString& n) {
                    return std::find_if(before.begin(), before.end(),
                                        [&n](const auto& r) { return r.second == n; }) -
                           before.begin();
                };
                EXPECT_LT(pos(after[i].second), pos(after[j].second))
                    << qPrintable(after[i].second) << " before " << qPrintable(after[j].second);
            }
    };
    const std::vector<std::pair<int, QString>> initial = {
        {3, QStringLiteral("a")}, {1, QStringLiteral("b")}, {2, QStringLiteral("c")},
        {2, QStringLiteral("d")}, {5, QStringLiteral("e")}, {2, QStringLiteral("f")}};
    for (const auto& [k, n] : initial) {
        auto before = rows();
        t.append();
        t.field(QStringLiteral("K")).setAsInteger(k);
        t.field(QStringLiteral("N")).setAsString(n);
        t.post();
        // A new row counts as last in before, so among equal keys it must land after the rows
        // already there.
        before.emplace_back(k, n);
        check(n, before);
    }
    struct Move {
        const char* row;
        int key;
    } moves[] = {{"e", 0}, {"a", 2}, {"b", 9}, {"c", 2}, {"f", 2}, {"d", -1}, {"e", 9}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.row);
        const QString name = QString::fromLatin1(m.row);
        ASSERT_TRUE(t.locate(QStringLiteral("N"), name));
        const auto before = rows();
        t.edit();
        t.field(QStringLiteral("K")).setAsInteger(m.key);
        t.post();
        check(name, before);
    }
    QStringList order;
    for (const auto& r : rows()) order << r.second;
    // Moved below its equals' first it goes before them, past their last after them.
    EXPECT_EQ(order.join(QString()), QStringLiteral("dcfaeb"));
}

// An in-memory table read on demand holds what one read whole holds: every row once, in the
// order they were loaded, through a filter, a locate past the first rows, a reload and an index.
TEST(MemTable, ReadOnDemandItHoldsEveryRowAsOneReadWhole) {
    // Rows are read into the table in windows as the cursor reaches them, yet it must answer as if
    // all were loaded.
    constexpr int kRows = 1000;  // ten first windows
    MemTable t(QStringLiteral("RegMap"));
    t.setReadOnDemand(true);
    t.setFieldDefs({{QStringLiteral("Codigo"), DataType::String, 6},
                    {QStringLiteral("Coluna"), DataType::Integer},
                    {QStringLiteral("Entrada"), DataType::DateTime}});
    const QDateTime at(QDate(2026, 3, 1), QTime(14, 30));
    // Builds kRows rows for a number of rooms: code i % rooms, column i / rooms + 2, one day per
    // row. They are sorted by code text, keeping each room's rows in order of i, and the returned
    // vector is what the table must show.
    const auto load = [&](int rooms) {
        std::vector<QVariantList> rows;
        for (int i = 0; i < kRows; ++i)  // room by room, each with its columns in turn
            rows.push_back({QString::number(i % rooms), i / rooms + 2, at.addDays(i)});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QVariantList& a, const QVariantList& b) {
                             return a[0].toString() < b[0].toString();
                         });
        t.loadRows(rows);
        return rows;
    };
    const std::vector<QVariantList> rows = load(10);
    // Right after loadRows only part of the rows has been read.
    EXPECT_LT(t.loadedCount(), kRows);
    int n = 0;
    for (t.first(); !t.eof(); t.next(), ++n) {
        ASSERT_LT(n, kRows);
        EXPECT_EQ(t.field(QStringLiteral("Codigo")).asString(), rows[size_t(n)][0].toString());
        EXPECT_EQ(t.field(QStringLiteral("Coluna")).asInteger(), rows[size_t(n)][1].toInt());
        EXPECT_EQ(t.field(QStringLiteral("Entrada")).asDateTime(), rows[size_t(n)][2].toDateTime());
    }
    // Walking to the end reads the rest, each row once and in load order.
    EXPECT_EQ(n, kRows);
    EXPECT_EQ(t.recordCount(), kRows);

    // The map's search: a room by filter, then its column.
    t.setFilter(QStringLiteral("Codigo = '7'"));
    t.setFiltered(true);
    // Code 7 has every tenth row: 100.
    EXPECT_EQ(t.recordCount(), kRows / 10);
    ASSERT_TRUE(
        t.locate(QStringLiteral("Coluna"), QStringLiteral("99"), LocateOptions{true, false}));
    // Column 99 means i / 10 = 97, and with i % 10 = 7 that is i = 977, so the entry lies 977 days
    // after at.
    EXPECT_EQ(t.field(QStringLiteral("Entrada")).asDateTime(), at.addDays(97 * 10 + 7));
    // Column 102 would need i of at least 1000, past the last row.
    EXPECT_FALSE(t.locate(QStringLiteral("Coluna"), QStringLiteral("102"), {}));
    t.setFiltered(false);

    // Loaded again with other rows: none of the earlier ones is left.
    load(4);
    // Four rooms now: the count is the same, and no row of the ten-room load is left.
    EXPECT_EQ(t.recordCount(), kRows);
    t.last();
    EXPECT_EQ(t.field(QStringLiteral("Codigo")).asString(), QStringLiteral("3"));
    // The last code is 3 and its last row is i = 999, column 999 / 4 + 2 = 251.
    EXPECT_EQ(t.field(QStringLiteral("Coluna")).asInteger(), (kRows - 1) / 4 + 2);

    // Ordered by an index, it is read whole in that order.
    t.setIndexFieldNames(QStringLiteral("Coluna"));
    // Setting an index reads every row before ordering them.
    EXPECT_EQ(t.loadedCount(), kRows);
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("Coluna")).asInteger(), 2);
    t.last();
    EXPECT_EQ(t.field(QStringLiteral("Coluna")).asInteger(), (kRows - 1) / 4 + 2);
}
