// Members of the operations form for the database: scrambled texts, closing the database and the
// error handler's database messages.
#include <QRandomGenerator>
#include <cerrno>
#include <functional>

#include "DmFixture.h"
#include "data/CompErrors.h"

using namespace dmtest;

// Scrambling keeps the length and changes a string holding every value from 0 to 255, and applying
// it twice returns the input, so one call both scrambles and unscrambles.
TEST(EnDecryptString, EveryByteComesBackAndOnlyTheLowByteCounts) {
    TComponentes comp;
    QString all;
    // One character for each value 0 through 255, in order, so the round trip covers every
    // possible low byte and not just printable text.
    for (int b = 0; b < 256; ++b) all += QChar(char16_t(b));
    const QString scrambled = comp.EnDecryptString(all);
    EXPECT_EQ(scrambled.size(), all.size());
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(comp.EnDecryptString(scrambled), all);

    // Fifty random strings of 0 to 39 characters (bounded excludes 40) add varied lengths and
    // orders, including the empty string when the draw is 0. ASSERT stops at the first string that
    // fails to come back.
    auto* rng = QRandomGenerator::global();
    for (int n = 0; n < 50; ++n) {
        QString s;
        for (int i = int(rng->bounded(0, 40)); i > 0; --i)
            s += QChar(char16_t(rng->bounded(0, 256)));
        ASSERT_EQ(comp.EnDecryptString(comp.EnDecryptString(s)), s);
    }
    // 0x2134 and 0x34 share the low byte 0x34, so equal outputs show that the high byte of a
    // character takes no part in the result.
    EXPECT_EQ(comp.EnDecryptString(QString(QChar(char16_t(0x2134)))),
              comp.EnDecryptString(QString(QChar(char16_t(0x34)))));
    // An empty input gives an empty output rather than an error.
    EXPECT_TRUE(comp.EnDecryptString(QString()).isEmpty());

    // Once ListValid[0] no longer holds its value, even a one-character call throws DbError
    // instead of returning, so that list is checked when the call runs.
    comp.ListValid[0] = QStringLiteral("doze");
    EXPECT_THROW(comp.EnDecryptString(QStringLiteral("x")), qv::db::DbError);
}

TEST_F(DmTest, FechaBdRemovesThisWorkstationAndCloses) {
    start();
    // After FechaBD only 99999999 is left, so 0A1B2C3D is the row this fixture counts as its own
    // workstation; the second row shows that other workstations' rows stay.
    const QString insert = QStringLiteral(
        "INSERT INTO REDEUSERS (ComputerID, LastUpdate) VALUES (?, datetime('now'))");
    conn().exec(insert, {QStringLiteral("0A1B2C3D")});
    conn().exec(insert, {QStringLiteral("99999999")});
    // AvisaRede is set first so the test can see FechaBD clear it.
    comp.SetAvisaRede(true);

    comp.FechaBD();

    EXPECT_FALSE(comp.AvisaRede());
    EXPECT_FALSE(dm.IBD.connected());
    // dm.IBD is closed by now, so the check opens the file on a new connection with the fixture's
    // key. group_concat returns the remaining IDs as one string, which would hold a comma if more
    // than one row were left.
    auto c = qv::db::Connection::open(abs(), keyed());
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT group_concat(ComputerID) FROM REDEUSERS")).toString(),
        QStringLiteral("99999999"));
}

TEST_F(DmTest, DatabaseErrorsBecomeTheirUserMessages) {
    start();
    // A required field, by its display label.
    qv::db::MemTable t(QStringLiteral("Teste"));
    t.setFieldDefs({{QStringLiteral("NOME"), qv::db::DataType::String, 30, true}});
    t.defineField(QStringLiteral("NOME"))
        .setDisplayLabel(QStringLiteral("Nome do Cliente"))
        .setRequired(true);
    t.open();
    t.append();
    try {
        t.post();
        FAIL() << "posted without the required field";
    } catch (const qv::db::DbError& e) {
        SCOPED_TRACE(qPrintable(errorMessageFor(e)));
        EXPECT_EQ(errorMessageFor(e),
                  QStringLiteral("É obrigatório o preenchimento do campo \"Nome do Cliente\"."));
        // The dialog stub gets its OK answer before ApplicationEventsException shows the error;
        // afterwards exactly one message, the same text, must have been shown.
        dialogs().answerMessage(mrOk);
        comp.ApplicationEventsException(&dm, e);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{QStringLiteral(
                      "É obrigatório o preenchimento do campo \"Nome do Cliente\".")});
    }
    // The failed post leaves the appended record pending; cancel discards it.
    t.cancel();

    // messageOf returns errorMessageFor of the std::exception a write throws, or "(no error)" when
    // the write returns, so success and failure compare in the same EXPECT_EQ.
    auto messageOf = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const std::exception& e) {
            return errorMessageFor(e);
        }
        return QStringLiteral("(no error)");
    };
    // The engine's not-null error names the column as the open register labels it.
    dm.TBHosp.defineField(QStringLiteral("HOS_HOSPEDE"))
        .setDisplayLabel(QStringLiteral("Nome do Hóspede"));
    dm.TBHosp.open();
    const QVariantMap guest{{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000001")},
                            {QStringLiteral("HOS_HOSPEDE"), QVariant()}};
    EXPECT_EQ(messageOf([&] { insertRow(conn(), QStringLiteral("HOSPEDE"), guest); }),
              QStringLiteral("É obrigatório o preenchimento do campo \"Nome do Hóspede\"."));
    dm.TBHosp.close();
    auto addGuest = [&] {
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000001")}});
    };
    // The insert of 000001 above failed, so the first add succeeds; the second uses the same code
    // and gets the duplicate message.
    EXPECT_EQ(messageOf(addGuest), QStringLiteral("(no error)"));
    EXPECT_EQ(messageOf(addGuest), QStringLiteral("Não é permitida a duplicação de registros."));

    // A silent abort shows nothing.
    dialogs().clearShown();
    // The earlier messages are cleared so that shown() only reflects the Abort: its message is
    // empty and no dialog appears.
    EXPECT_TRUE(errorMessageFor(qv::db::Abort()).isEmpty());
    comp.ApplicationEventsException(&dm, qv::db::Abort());
    EXPECT_TRUE(dialogs().shown().empty());

    // A damaged file is not a message: it queues the repair.
    comp.ApplicationEventsException(
        &dm, qv::db::DbError(qv::db::ErrorKind::Corrupt, QStringLiteral("damaged"), 11));
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(dm.RepairQueued());
}

// The error messages name a field by its label (a field's own, else the one its record window
// shows), never by its column; without a label the sentence names no field. A full disk says so.
TEST_F(DmTest, ErrorMessagesNameFieldsByTheirLabelsOnly) {
    start();
    using qv::db::Connection;
    using qv::db::DbError;
    using qv::db::ErrorKind;
    // Each case pairs a trace name, an error and the exact expected message. In the first two, the
    // label equals the column name, which counts as no label: HOS_CIDADE still gets "Cidade" from
    // TBHosp's record window, while XYZ_CAMPO on table Teste gets the sentence without a field.
    // The rest come from Connection::makeError with the engine's text, which names table and
    // column. The last two use different codes, the second also an EFBIG errno, and give the same
    // full-disk message with dm.ArqABS.
    const struct {
        const char* what;
        DbError error;
        QString message;
    } cases[] = {
        {"required, labelled by the record window",
         DbError(ErrorKind::RequiredField, QStringLiteral("Field 'HOS_CIDADE' must have a value"))
             .withTarget(QStringLiteral("TBHosp"), QStringLiteral("HOS_CIDADE"))
             .withLabel(QStringLiteral("HOS_CIDADE")),
         QStringLiteral("É obrigatório o preenchimento do campo \"Cidade\".")},
        {"required, without any label",
         DbError(ErrorKind::RequiredField, QStringLiteral("Field 'XYZ_CAMPO' must have a value"))
             .withTarget(QStringLiteral("Teste"), QStringLiteral("XYZ_CAMPO"))
             .withLabel(QStringLiteral("XYZ_CAMPO")),
         QStringLiteral("Um campo obrigatório deste registro não foi preenchido.")},
        {"not null, labelled by the record window",
         Connection::makeError(19, 1299,
                               QStringLiteral("NOT NULL constraint failed: HOSPEDE.HOS_ESTADO")),
         QStringLiteral("É obrigatório o preenchimento do campo \"Estado\".")},
        {"unique, labelled",
         Connection::makeError(19, 2067,
                               QStringLiteral("UNIQUE constraint failed: HOSPEDE.HOS_CPF")),
         QStringLiteral(
             "Existe outro registro com as mesmas informações cadastradas no campo \"CPF\", estas "
             "informações não podem se repetir, por favor efetue a alteração.")},
        {"unique, without any label",
         Connection::makeError(19, 2067, QStringLiteral("UNIQUE constraint failed: REDEMSG.Slot")),
         QStringLiteral("Existe outro registro com as mesmas informações cadastradas, estas "
                        "informações não podem se "
                        "repetir, por favor efetue a alteração.")},
        {"a full disk", Connection::makeError(13, 13, QStringLiteral("database or disk is full")),
         QStringLiteral("O disco onde está o banco de dados '") + dm.ArqABS +
             QStringLiteral("' está cheio, libere espaço no disco e repita a operação!")},
        {"a write refused for lack of room",
         Connection::makeError(10, 778, QStringLiteral("disk I/O error"), {}, EFBIG),
         QStringLiteral("O disco onde está o banco de dados '") + dm.ArqABS +
             QStringLiteral("' está cheio, libere espaço no disco e repita a operação!")},
    };
    // SCOPED_TRACE names the case in any failure, so one loop checks the whole table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorMessageFor(c.error), c.message);
    }
}
