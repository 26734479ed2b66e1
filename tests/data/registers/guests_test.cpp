// Guests and clients: one person under one code in HOSPEDE and ACADCLIE.
#include "RegFixture.h"

using namespace regtest;

class Hospedes : public Regras {
protected:
    // Appends a guest through the dataset and posts it, so the save runs through whatever hooks
    // TBHosp has on post. It fills name, sex, a fixed city and the state "SP", and leaves
    // HOS_CODHOSPEDE unset, so the tests rely on the post to assign the code.
    void novoHospede(const QString& nome, const char* sexo = "M") {
        dm.TBHosp.append();
        dm.TBHosp.field(u8("HOS_HOSPEDE")).setAsString(nome);
        dm.TBHosp.field(u8("HOS_SEXO")).setAsString(u8(sexo));
        dm.TBHosp.field(u8("HOS_CIDADE")).setAsString(u8("São José dos Campos"));
        dm.TBHosp.field(u8("HOS_ESTADO")).setAsString(u8("SP"));
        dm.TBHosp.post();
    }
    // Reads one ACADCLIE column for a client code. The column is spliced in as a double-quoted
    // identifier and the code is bound as a parameter. The default "000001" is the first code a
    // save gives. A code with no row is expected to read back as a null QVariant.
    QVariant cli(const char* column, const char* code = "000001") {
        return value(QStringLiteral("SELECT \"%1\" FROM ACADCLIE WHERE CODIGO = ?").arg(u8(column)),
                     {u8(code)});
    }
    // Same as cli but for HOSPEDE by HOS_CODHOSPEDE; here the column goes in unquoted.
    QVariant hosp(const char* column, const char* code = "000001") {
        return value(
            QStringLiteral("SELECT %1 FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?").arg(u8(column)),
            {u8(code)});
    }
};

TEST_F(Hospedes, FirstGuestGetsItsCodeDefaultsAndAClientTwin) {
    login();
    dm.TBHosp.open();
    // The apostrophe in the name must reach both the guest row and the client twin unchanged.
    novoHospede(u8("Maria D'Ávila"));

    // The code is read from the dataset after post, so the post writes the assigned code back into
    // the current record.
    EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000001"));
    EXPECT_EQ(hosp("HOS_DATACADASTRO").toString(), u8("2024-03-10"));
    EXPECT_DOUBLE_EQ(hosp("HOS_SALARIO").toDouble(), 0.0);
    EXPECT_EQ(hosp("HOS_PESJUR").toInt(), 0);
    // The twin takes the guest's code and mapped columns: HOS_SEXO "M" is stored as "Masculino",
    // and ICM_IPI defaults to "N".
    EXPECT_EQ(cli("NOME").toString(), u8("Maria D'Ávila"));
    EXPECT_EQ(cli("ICM_IPI").toString(), u8("N"));
    EXPECT_EQ(cli("SEXO").toString(), u8("Masculino"));
    EXPECT_EQ(cli("CIDADE").toString(), u8("São José dos Campos"));
    EXPECT_EQ(cli("UF").toString(), u8("SP"));
    EXPECT_EQ(cli("DATA_FICHA").toString(), u8("2024-03-10"));
    EXPECT_DOUBLE_EQ(cli("RENDA").toDouble(), 0.0);
    // Once post returns, the write transaction opened by the save must be closed.
    EXPECT_FALSE(dm.IBD.inTransaction());
    // Saved without the main window: no audit line for the guest.
    EXPECT_TRUE(log.isEmpty());

    // A later edit overwrites the twin's mapped columns, under the same code.
    dm.TBHosp.edit();
    // Changing sex to "F" and salary to 2500 must update the existing twin to "Feminino" and RENDA
    // 2500.0, not insert a second one; the count of 1 checks that.
    dm.TBHosp.field(u8("HOS_SEXO")).setAsString(u8("F"));
    dm.TBHosp.field(u8("HOS_SALARIO")).setAsFloat(2500);
    dm.TBHosp.post();
    EXPECT_EQ(cli("SEXO").toString(), u8("Feminino"));
    EXPECT_DOUBLE_EQ(cli("RENDA").toDouble(), 2500.0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 1);
}

// The reverse direction: a client saved without login gets code 000001 and produces a guest twin.
// "Feminino" maps back to "F", and the HTML in OBS_GERAL arrives in HOS_OUTROS as plain text, with
// tags removed, read as bytes.
TEST_F(Hospedes, ClientsPassTheirDataBackToTheGuest) {
    dm.TBCli.open();
    dm.TBCli.append();
    dm.TBCli.field(u8("NOME")).setAsString(u8("Joana"));
    dm.TBCli.field(u8("SEXO")).setAsString(u8("Feminino"));
    dm.TBCli.field(u8("OBS_GERAL"))
        .setAsString(u8("<html><body><p>Cliente <b>antiga</b></p></body></html>"));
    dm.TBCli.post();
    EXPECT_EQ(dm.TBCli.field(u8("CODIGO")).asString(), u8("000001"));
    EXPECT_EQ(dm.TBCli.field(u8("ICM_IPI")).asString(), u8("N"));
    EXPECT_EQ(hosp("HOS_HOSPEDE").toString(), u8("Joana"));
    EXPECT_EQ(hosp("HOS_SEXO").toString(), u8("F"));
    EXPECT_DOUBLE_EQ(hosp("HOS_SALARIO").toDouble(), 0.0);
    EXPECT_EQ(QString::fromUtf8(hosp("HOS_OUTROS").toByteArray()), u8("Cliente antiga"));
}

// The duplicate check ignores case: "josé" matches the stored "JOSÉ". The question quotes the name
// as typed.
TEST_F(Hospedes, DuplicateNameAsksAndNoWritesNothing) {
    guest("000001", "JOSÉ");
    client("000001", "JOSÉ");
    dm.TBHosp.open();
    const QString question = u8(
        "Já existe um hóspede cadastrado no sistema com o nome 'josé', você deseja criar um novo "
        "cadastro com este mesmo nome?");

    // Queues the answer the scripted host gives to the next message box.
    dialogs().answerMessage(qv::dlg::No);
    try {
        // A refused duplicate surfaces as a RequiredField error on HOS_HOSPEDE, because the name
        // is cleared before the post would assign a code.
        novoHospede(u8("josé"));
        FAIL() << "posted a refused duplicate";
    } catch (const qv::db::DbError& e) {
        EXPECT_EQ(e.kind(), qv::db::ErrorKind::RequiredField);
        // The name just cleared is the field named, never the code the post gives later.
        EXPECT_EQ(e.column(), u8("HOS_HOSPEDE"));
    }
    EXPECT_EQ(dialogs().messagesShown(), QStringList{question});
    // The record stays in insert mode with an empty name, so the user can retype or cancel;
    // nothing was written and no transaction is left open.
    EXPECT_EQ(dm.TBHosp.state(), qv::db::DataSetState::Insert);
    EXPECT_TRUE(dm.TBHosp.field(u8("HOS_HOSPEDE")).isNull());
    dm.TBHosp.cancel();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());

    // Answering Yes to the same question lets the duplicate through, making two guests.
    dialogs().answerMessage(qv::dlg::Yes);
    novoHospede(u8("josé"));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 2);

    // Editing a guest with a duplicate name asks nothing.
    dm.TBHosp.edit();
    dm.TBHosp.field(u8("HOS_HOSPEDE")).setAsString(u8("JOSÉ"));
    dm.TBHosp.post();
    // Two messages in all, the refused question and the accepted one; the edit to "JOSÉ" adds
    // none.
    EXPECT_EQ(dialogs().messagesShown().size(), 2);
}

// Codes 000001 to 000004 exist in both tables and 000005 only as a client. The new guest gets
// 000006, one past the highest code across both tables; numbering from HOSPEDE alone would give
// 000005 and overwrite the client-only twin.
TEST_F(Hospedes, GuestsAndClientsShareOneCodeSpace) {
    for (const char* c : {"000001", "000002", "000003", "000004"}) {
        guest(c, "Hóspede");
        client(c, "Hóspede");
    }
    client("000005", "Cliente Só");
    dm.TBHosp.open();
    novoHospede(u8("Novo"));
    EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000006"));
    EXPECT_EQ(cli("NOME", "000005").toString(), u8("Cliente Só"));
    EXPECT_EQ(cli("NOME", "000006").toString(), u8("Novo"));
    EXPECT_TRUE(hosp("HOS_HOSPEDE", "000005").isNull());
}

// With the company filter active on open, a new guest is saved as a legal person: HOS_PESJUR is 1
// and the twin's PESJUR is 1.
TEST_F(Hospedes, CompanyFilterMakesACompany) {
    dm.TBHosp.setFilter(DMRegisters::FiltroHospEmpresas);
    dm.TBHosp.setFiltered(true);
    dm.TBHosp.open();
    novoHospede(u8("ACME Ltda"));
    EXPECT_EQ(hosp("HOS_PESJUR").toInt(), 1);
    EXPECT_EQ(cli("PESJUR").toInt(), 1);
}

// A guest with a stay in room 101 cannot be deleted. The remove shows one informational message
// naming guest and room, then throws Abort with both tables untouched and no open transaction.
TEST_F(Hospedes, GuestInARoomCannotBeDeleted) {
    category("000001", "Luxo");
    room("000001", "101");
    guest("000001", "Carlos");
    client("000001", "Carlos");
    stay("000001", "000001", "000001");
    dm.TBHosp.open();
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBHosp.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Atualmente o hóspede Carlos está hospedado no quarto/apartamento "
                             "101, por este motivo, não "
                             "pode ter seu cadastro excluído no momento!")});
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Gives Carlos (000001) two reservations and three stays in room 101. Outro (000002) gets stay
// 000009 with Carlos as companion. Stay 000001 gets a bar row, and Carlos gets one payment row.
// These supply the counts in the delete questions.
class HospedesComHistorico : public Hospedes {
protected:
    void SetUp() override {
        Hospedes::SetUp();
        category("000001", "Luxo");
        room("000001", "101");
        guest("000001", "Carlos");
        client("000001", "Carlos");
        guest("000002", "Outro");
        client("000002", "Outro");
        reservation("000001", "000001", "000001");
        reservation("000002", "000001", "000001");
        for (const char* e : {"000001", "000002", "000003"})
            stay(e, "000001", "000001", "13:00:00");
        stay("000009", "000001", "000002", "13:00:00");  // another guest's stay stays
        // Counted as "1 registro(s) como acompanhante em hospedagem(ns)" for Carlos, although the
        // stay is Outro's.
        insert("ACOMPANHANTES",
               {{u8("ACO_CODENTRADA"), u8("000009")}, {u8("ACO_CODHOSPEDE"), u8("000001")}});
        // Tied to Carlos's stay 000001 only through BAR_CODENTRADA, so a Yes to the delete must
        // remove it with the stay.
        insert("BAR", {{u8("BAR_CONTROLE"), 1},
                       {u8("BAR_CODENTRADA"), u8("000001")},
                       {u8("BAR_CODPRODUTO"), u8("P1")}});
        // Makes "1 registro(s) do controle de pagamentos".
        insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")}});
    }
};

// The question counts the rows the cascade takes (three closed stays, two reservations), not
// the distinct codes that name the guest.
TEST_F(HospedesComHistorico, GuestSideCountsEveryRowAndYesRemovesEverythingWithTheTwin) {
    dm.TBHosp.open();
    dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), u8("000001"));
    const QString question =
        u8("Atualmente existe(m) 1 registro(s) como acompanhante em hospedagem(ns), 0 registro(s) "
           "como acompanhante em "
           "reserva(s), 0 registro(s) de cobrança(s), 1 registro(s) do controle de pagamentos, 3 "
           "registro(s) de "
           "fechamento(s) de hospedagem(ns) e 2 registro(s) de reserva(s) relacionado(s) ao "
           "hóspede Carlos. Não é "
           "possível excluir o cadastro deste hóspede sem também excluir os regitros de "
           "fechamentos, hospedagens, "
           "cobranças, pagamentos e reservas relacionados a ele! Você deseja excluir todos os "
           "registros "
           "relacionados?");

    // No leaves every row in place: all four stays remain and no transaction is left open.
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(dm.TBHosp.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{question});
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 4);
    EXPECT_FALSE(dm.IBD.inTransaction());

    // Yes: the cascade, then the client twin through its own rules (which find nothing left).
    dialogs().answerMessage(qv::dlg::Yes);
    // Yes runs the cascade, then deletes the client twin. No answers remaining means the twin's
    // own rules asked no second question.
    dm.TBHosp.remove();
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO = '000001'")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 0);
    // Only Outro's stay 000009 survives among the stays.
    EXPECT_EQ(value(u8("SELECT group_concat(ENT_CODENTRADA) FROM ENTRAHOSPEDE")).toString(),
              u8("000009"));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM BAR")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS")).toInt(), 0);
    // The single remaining client is Outro's twin.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Money received on what the delete would take refuses it, before any question, naming the
// amounts: Carlos's closed stay 000001 paid 150,00 and 000002 an advance line of 20,00 (170,00),
// his reservation 000001 paid 50,00, his payment rows 101,50 and 40,00 (141,50). Room 101 holds
// all of those stays and reservations and Outro's closed stay 000009 paid 30,00 (200,00); its
// payment rows are not the room's. Nothing is deleted.
TEST_F(HospedesComHistorico, MoneyReceivedRefusesTheGuestsOrTheRoomsDeleteNamingTheAmounts) {
    // Amounts for Carlos: stays 150 on 000001 plus a paid PAGPEND line of 20 on 000002 give
    // 170,00; reservation 000001 gives 50,00; payment rows 101,50 and 40,00 give 141,50. Room 101
    // adds Outro's 30 on stay 000009, giving 200,00, and counts no payment rows.
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 150 WHERE ENT_CODENTRADA = '000001'"));
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 30 WHERE ENT_CODENTRADA = '000009'"));
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000002")}, {u8("PAGO"), 1}, {u8("VALOR"), 20}});
    conn().exec(u8("UPDATE RESERVAS SET RES_ADIANTAMENTO = 50 WHERE RES_CODRESERVA = '000001'"));
    conn().exec(u8("UPDATE PAGAMENTOS SET ValorPago = 101.5 WHERE CodCli = '000001'"));
    insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")}, {u8("ValorPago"), 40}});
    // Builds the expected refusal. Amounts are written with a comma decimal and two places, so
    // 141.5 shows as "141,50".
    const auto refusal = [](const char* name, const char* stays, const char* reservations,
                            const char* payments) {
        return u8("Não é possível excluir o cadastro de '%1': com ele seriam excluídos valores "
                  "já recebidos, %2 em hospedagens encerradas, %3 em reservas e %4 no controle "
                  "de pagamentos. Nada foi excluído.")
            .arg(u8(name), u8(stays), u8(reservations), u8(payments));
    };
    // Guest, client and room are each located by code 000001; the same data must be refused from
    // all three tables.
    const struct {
        const char* name;
        qv::db::Dataset* table;
        const char* key;
        QString said;
    } cases[] = {
        {"guest", &dm.TBHosp, "HOS_CODHOSPEDE", refusal("Carlos", "170,00", "50,00", "141,50")},
        {"client", &dm.TBCli, "CODIGO", refusal("Carlos", "170,00", "50,00", "141,50")},
        {"room", &dm.TBApart, "APA_CODAPARTAMENTO", refusal("101", "200,00", "50,00", "0,00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shown messages so each case compares only its own.
        dialogs().clearShown();
        c.table->open();
        ASSERT_TRUE(c.table->locate(u8(c.key), u8("000001")));
        // A single Ok is queued; zero pending afterwards shows that the refusal consumed it and no
        // question followed.
        dialogs().answerMessage(qv::dlg::Ok);
        EXPECT_THROW(c.table->remove(), qv::db::Abort);
        EXPECT_EQ(dialogs().messagesShown(), QStringList{c.said});
        EXPECT_EQ(dialogs().pendingAnswers(), 0);  // no question was asked
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 4);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 2);
        // Two payment rows: the fixture's one, updated to 101.5, plus the 40 inserted above.
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS")).toInt(), 2);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 2);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 2);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM APARTAMENTO")).toInt(), 1);
        EXPECT_FALSE(dm.IBD.inTransaction());
        // Closed so the next case opens its own table cleanly.
        c.table->close();
    }
}

// A billing record of Carlos's without payment rows that holds 200,00 received: the guest's and
// the client's delete is refused naming it with the payments; a record whose rows hold nothing
// received (whatever its own column says) asks the usual question instead. Nothing is deleted.
TEST_F(HospedesComHistorico, ARecordWithoutRowsHoldingMoneyRefusesTheGuestsDelete) {
    // Only the billing record holds money here, so stays and reservations read 0,00 and the 200,00
    // comes from the record's ValorPago.
    const QString refused =
        u8("Não é possível excluir o cadastro de 'Carlos': com ele seriam excluídos valores já "
           "recebidos, 0,00 em hospedagens encerradas, 0,00 em reservas e 200,00 no controle de "
           "pagamentos. Nada foi excluído.");
    const struct {
        const char* name;
        qv::db::Dataset* table;
        const char* key;
        bool rows;  // the record has a payment row of its own, nothing paid on it
    } cases[] = {
        {"guest", &dm.TBHosp, "HOS_CODHOSPEDE", false},
        {"client", &dm.TBCli, "CODIGO", false},
        {"guest, the record's rows hold nothing", &dm.TBHosp, "HOS_CODHOSPEDE", true},
    };
    // One billing record for Carlos, with 200 billed and 200 paid.
    insert("COBRANCAS", {{u8("BOL_CODCLIENTE"), u8("000001")},
                         {u8("NomeSacado"), u8("Carlos")},
                         {u8("NossoNumero"), u8("7")},
                         {u8("ValorBoleto"), 200},
                         {u8("ValorPago"), 200}});
    // Reads back the record's key so a payment row can point at it through ChaveCobr.
    const QVariant record = value(u8("SELECT ChaveBoleto FROM COBRANCAS"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs only in the third case, after the first two. It adds a payment row on the record
        // with nothing paid, under client 000002, so Carlos's own payment count is unchanged. The
        // record's own ValorPago of 200 then no longer refuses the delete.
        if (c.rows)
            insert("PAGAMENTOS", {{u8("CodCli"), u8("000002")},
                                  {u8("ValorCobr"), 200},
                                  {u8("ValorPago"), 0},
                                  {u8("ChaveCobr"), record}});
        dialogs().clearShown();
        c.table->open();
        ASSERT_TRUE(c.table->locate(u8(c.key), u8("000001")));
        // The refusal needs Ok; the usual question is answered No.
        dialogs().answerMessage(c.rows ? qv::dlg::No : qv::dlg::Ok);
        EXPECT_THROW(c.table->remove(), qv::db::Abort);
        // Exactly one message in each case, whether refusal or question.
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        if (c.rows)  // the question, answered No
            EXPECT_TRUE(
                dialogs().messagesShown().first().contains(u8(", 1 registro(s) de cobrança(s), ")))
                << dialogs().messagesShown().first().toStdString();
        else
            EXPECT_EQ(dialogs().messagesShown().first(), refused);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM COBRANCAS")).toInt(), 1);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 2);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE")).toInt(), 2);
        EXPECT_FALSE(dm.IBD.inTransaction());
        c.table->close();
    }
}

// The client-side question starts at the billing count, with no companion counts, and No leaves
// both reservations in place.
TEST_F(HospedesComHistorico, ClientSideCountsEveryRow) {
    dm.TBCli.open();
    dm.TBCli.locate(u8("CODIGO"), u8("000001"));
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(dm.TBCli.remove(), qv::db::Abort);
    EXPECT_EQ(
        dialogs().messagesShown(),
        QStringList{u8(
            "Atualmente existe(m) 0 registro(s) de cobranca(s), 1 registro(s) do controle de "
            "pagamentos, "
            "3 registro(s) de fechamento(s) de hospedagem(ns) e 2 registro(s) de reserva(s) "
            "relacionado(s) ao hóspede Carlos. Não é possível excluir o cadastro deste hóspede sem "
            "também excluir os registros de fechamentos, hospedagens, cobranças, pagamentos e "
            "reservas "
            "relacionados a ele! Você deseja excluir todos os registros relacionados?")});
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 2);
}

// A guest who accompanied others: Yes to the question removes its companion rows in their stays
// and reservations, from the guest side and, through the guest twin, from the client side.
TEST_F(Hospedes, YesToTheDeleteRemovesTheCompanionRowsTheQuestionCounted) {
    // Runs once from the guest table and once from the client table. Each pass rebuilds the same
    // rows and wipes them at its end, so the second pass reuses the codes.
    for (const bool clientSide : {false, true}) {
        SCOPED_TRACE(clientSide ? "client side" : "guest side");
        // Companion rows are cleared at the start of each pass; the other tables are cleared at
        // the end.
        conn().exec(u8("DELETE FROM ACOMPANHANTES"));
        category("000001", "Luxo");
        room("000001", "101");
        for (const auto& [code, name] :
             {std::pair{"000001", "Carlos"}, {"000002", "Outro"}, {"000003", "Terceiro"}}) {
            guest(code, name);
            client(code, name);
        }
        // Stay 000009 and reservation 000005 belong to Outro. Carlos is a companion in both, and
        // Terceiro also in the stay.
        stay("000009", "000001", "000002");  // another guest's open stay
        reservation("000005", "000001", "000002");
        insert("ACOMPANHANTES",
               {{u8("ACO_CODENTRADA"), u8("000009")}, {u8("ACO_CODHOSPEDE"), u8("000001")}});
        insert("ACOMPANHANTES",
               {{u8("ACO_CODRESERVA"), u8("000005")}, {u8("ACO_CODHOSPEDE"), u8("000001")}});
        insert("ACOMPANHANTES",
               {{u8("ACO_CODENTRADA"), u8("000009")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});

        dialogs().clearShown();
        dialogs().answerMessage(qv::dlg::Yes);
        qv::db::Table& side = clientSide ? dm.TBCli : dm.TBHosp;
        side.open();
        ASSERT_TRUE(side.locate(clientSide ? u8("CODIGO") : u8("HOS_CODHOSPEDE"), u8("000001")));
        side.remove();
        side.close();

        // Even from the client table the single question opens with the companion counts, 1 in
        // stays and 1 in reservations.
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_TRUE(dialogs().messagesShown().front().startsWith(
            u8("Atualmente existe(m) 1 registro(s) como acompanhante em hospedagem(ns), 1 "
               "registro(s) como "
               "acompanhante em reserva(s),")));
        // Only Terceiro's companion row remains; the two that named Carlos are gone.
        EXPECT_EQ(value(u8("SELECT group_concat(ACO_CODHOSPEDE) FROM ACOMPANHANTES")).toString(),
                  u8("000003"));
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'")).toInt(),
                  0);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO = '000001'")).toInt(), 0);
        // The other guest's stay and reservation stay.
        EXPECT_EQ(
            value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000009'")).toInt(),
            1);
        EXPECT_EQ(
            value(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODRESERVA = '000005'")).toInt(), 1);
        EXPECT_FALSE(dm.IBD.inTransaction());
        // Wipes what this pass created so the next pass can insert the same codes again.
        for (const char* t :
             {"ENTRAHOSPEDE", "RESERVAS", "HOSPEDE", "ACADCLIE", "APARTAMENTO", "CATEGORIA"})
            conn().exec(u8("DELETE FROM ") + u8(t));
    }
}

namespace {

// The scripted host that also notes whether the database was write-locked when each message
// was shown.
class LockWatchHost : public qv::dlg::ScriptedDialogHost {
public:
    // One entry per message shown: whether a write transaction was open at that moment.
    std::vector<bool> locked;
    int message(const qv::dlg::MessageRequest& request) override {
        // hasDM() is checked first so a message shown while no data module exists records false
        // instead of calling DM().
        locked.push_back(hasDM() && DM().IBD.inTransaction());
        return ScriptedDialogHost::message(request);
    }
};

}  // namespace

// A text longer than its column, typed into a field or carried over by the twin copy, is cut
// between two characters and the user is told which field, by its label, once the write lock is
// given back.
TEST_F(Hospedes, OverWidthTextIsCutWholeAndTheUserIsToldWhichField) {
    // This single character takes two UTF-16 units in a QString, so longName is 39 + 2 + 9 = 50
    // units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString longName =
        QString(39, QLatin1Char('a')) + emoji + QString(9, QLatin1Char('b'));  // 50 units
    // Each case lists the side typed into, the field, the text, the twin column, what the twin
    // must hold, and the messages the user must see, in order.
    const struct {
        const char* what;
        bool fromGuest;
        const char* field;
        QString typed;
        const char* twinColumn;
        QString twinStored;
        QStringList told;
    } cases[] = {
        {"a state too long for the guest and then for the client",
         true,
         "HOS_ESTADO",
         u8("Santa Catarina"),
         "UF",
         u8("Sa"),
         {u8("O texto do campo \"Estado\" ultrapassava o tamanho do campo e foi encurtado para 10 "
             "caracteres."),
          u8("O texto do campo \"Estado\" foi encurtado para 2 caracteres ao ser copiado para o "
             "cadastro de "
             "clientes.")}},
        {"a client name whose emoji crosses the guest's width",
         false,
         "NOME",
         longName,
         "HOS_HOSPEDE",
         QString(39, QLatin1Char('a')),
         {u8("O texto do campo \"Nome\" foi encurtado para 40 caracteres ao ser copiado para o "
             "cadastro de "
             "hóspedes.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<LockWatchHost>();
        LockWatchHost& host = *owned;
        auto previous = qv::dlg::setHost(std::move(owned));
        // Queues one Ok per expected message, so pendingAnswers reaching 0 shows that every
        // expected message was shown.
        for (int i = 0; i < c.told.size(); ++i) host.answerMessage(qv::dlg::Ok);

        qv::db::Table& side = c.fromGuest ? dm.TBHosp : dm.TBCli;
        side.open();
        side.append();
        // The guest case needs a name to pass the required-field check; the client case's name is
        // the long text itself.
        side.field(c.fromGuest ? u8("HOS_HOSPEDE") : u8("NOME"))
            .setAsString(c.fromGuest ? u8("Rita") : longName);
        // "Santa Catarina", 14 characters, is cut to 10 in HOS_ESTADO, then to "Sa" when copied
        // into the 2-wide UF: two messages, both labelled "Estado".
        if (c.fromGuest) side.field(u8(c.field)).setAsString(c.typed);
        side.post();
        // The assigned code is read before close, while the posted record is still current.
        const QString code =
            side.field(c.fromGuest ? u8("HOS_CODHOSPEDE") : u8("CODIGO")).asString();
        side.close();

        // Reads the twin by the assigned code.
        const QString twin = c.fromGuest ? cli(c.twinColumn, code.toUtf8().constData()).toString()
                                         : hosp(c.twinColumn, code.toUtf8().constData()).toString();
        EXPECT_EQ(twin, c.twinStored);
        // The client name's emoji starts at unit 39, so a 40-unit cut would split it. The cut
        // stops at 39 'a's, yet the message still gives the column's 40.
        EXPECT_FALSE(twin.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(host.messagesShown(), c.told);
        // Messages name fields by their labels, never by column names.
        for (const QString& m : host.messagesShown())
            EXPECT_FALSE(m.contains(u8("HOS_")) || m.contains(u8("NOME")));
        // Every message must have been shown after the write lock was released.
        EXPECT_EQ(host.locked, std::vector<bool>(c.told.size(), false));
        EXPECT_EQ(host.pendingAnswers(), 0);
        // Restores the host that was in place before this case.
        qv::dlg::setHost(std::move(previous));
    }
}

// A trigger makes every insert into ACADCLIE fail. The guest's post must then throw and leave no
// guest row, no open transaction, and no record cached in the dataset.
TEST_F(Hospedes, AFailingTwinRollsTheWholeSaveBack) {
    conn().exec(
        u8("CREATE TRIGGER falha BEFORE INSERT ON ACADCLIE BEGIN SELECT RAISE(ABORT, 'disco "
           "cheio'); END"));
    dm.TBHosp.open();
    EXPECT_THROW(novoHospede(u8("Pedro")), qv::db::DbError);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
    // The dataset shows what the database holds.
    EXPECT_TRUE(dm.TBHosp.isEmpty());
}
