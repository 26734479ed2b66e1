// The reservation actions: reserve from the board and from the list, the reservations list with
// its order and colours, the companions window, the guest combos' picker.
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <functional>

#include "ResFixture.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbComboBox.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordView.h"

using namespace restest;

namespace {

class Acoes : public Reservas {
protected:
    // Each guest search answers with the next of these codes.
    std::deque<QString> escolhas;

    void SetUp() override {
        Reservas::SetUp();
        guest("000003", "Carlos");
        dialogs().onExec(u8("TBuscWin"), [this](QDialog& d) {
            if (escolhas.empty()) return int(QDialog::Rejected);
            const QString code = escolhas.front();
            escolhas.pop_front();
            EXPECT_TRUE(static_cast<qv::search::TBuscWin&>(d).gridDataSet()->locate(
                u8("HOS_CODHOSPEDE"), code));
            return int(QDialog::Accepted);
        });
    }

    static QPushButton* userButton(QDialog& d, int n) {
        auto* dlg = qobject_cast<qv::records::TwwLookupDlg*>(&d);
        return dlg ? dlg->userButton(n) : nullptr;
    }
    // The codes of the rows of a lookup window, in order.
    static QStringList codes(QDialog& d, const char* column) {
        auto* dlg = qobject_cast<qv::records::TwwLookupDlg*>(&d);
        QStringList out;
        if (!dlg) return out;
        qv::models::DatasetModel* m = dlg->grid()->datasetModel();
        while (m->canFetchMore({})) m->fetchMore({});
        const int col = m->columnOf(u8(column));
        for (int row = 0; row < m->rowCount(); ++row) out << m->index(row, col).data().toString();
        return out;
    }
    // The background the list paints for a row.
    static QColor background(QDialog& d, int row) {
        auto* dlg = qobject_cast<qv::records::TwwLookupDlg*>(&d);
        QImage img(40, 12, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.initFrom(dlg->grid());
        opt.rect = img.rect();
        opt.state &= ~QStyle::State_Selected;
        dlg->grid()->itemDelegate()->paint(&p, opt, dlg->grid()->model()->index(row, 0));
        p.end();
        // The colour of most pixels: the text drawn over it covers less, whatever the font.
        QHash<QRgb, int> count;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++count[img.pixel(x, y)];
        QRgb most = 0;
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() > count.value(most)) most = it.key();
        return QColor(most);
    }
};

}  // namespace

// From the board a new reservation of the selected room takes the dates last chosen in the
// period dialog; it is shown without navigator and saved from the window, also when no period
// was chosen yet.
TEST_F(Acoes, ReserveFromTheBoardTakesThePeriodDialogsDates) {
    const struct {
        const char* name;
        QDateTime first, last;
    } cases[] = {
        {"no period chosen yet", {}, {}},
        {"a period chosen", QDateTime(QDate(2026, 4, 20), QTime(0, 0)),
         QDateTime(QDate(2026, 4, 22), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM RESERVAS"));
        comp.DataFirst = c.first;
        comp.DataLast = c.last;
        board("000002");
        bool shown = false;
        dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
            shown = true;
            qv::db::Dataset& r = dm.TBRes;
            EXPECT_EQ(r.state(), qv::db::DataSetState::Insert);
            EXPECT_EQ(r.field(u8("RES_CODAPARTAMENTO")).asString(), u8("000002"));
            if (c.first.isValid()) {
                EXPECT_EQ(r.field(u8("RES_DATAENTRADA")).asDate(), c.first.date());
                EXPECT_EQ(r.field(u8("RES_DATASAIDA")).asDate(), c.last.date());
            }
            EXPECT_EQ(d.findChild<QPushButton*>(u8("nbPost")), nullptr);
            set(r, {{"RES_CODHOSPEDE", u8("000001")},
                    {"RES_CODFPAGTO", u8("000001")},
                    {"RES_CODPACOTE", familia},
                    {"RES_DATAENTRADA", QDate(2026, 5, 1)},
                    {"RES_HORAENTRADA", QTime(14, 0)},
                    {"RES_DATASAIDA", QDate(2026, 5, 3)},
                    {"RES_HORAPREVISAO", QTime(12, 0)}});
            return int(QDialog::Accepted);
        });
        front().ReservarExecute();
        EXPECT_TRUE(shown);
        EXPECT_EQ(reservations(), 1);
        EXPECT_EQ(value(u8("SELECT RES_CODAPARTAMENTO || '/' || RES_CODHOSPEDE FROM RESERVAS"))
                      .toString(),
                  u8("000002/000001"));
        EXPECT_FALSE(dm.TBRes.active());
        EXPECT_TRUE(
            log.contains(u8("0:Acessou o botão \"Reservar\" o usuário: joao nome: "
                            "João Silva")))
            << log.join(u8("|")).toStdString();
    }
}

// A reservation saved from its window that clashes (with another reservation, with an open
// stay, with one another desk booked between the validation and the save's lock): the clash is
// the one message of the save, no required field and no picker after it, nothing is written and
// no transaction is left. The same window then saves a period that is free.
TEST_F(Acoes, AClashIsTheOneMessageOfTheWindowsSave) {
    booked("000001", "000001", "000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
           QTime(12, 0));
    savedStay("000001", "000002", "000002");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-19', ENT_HORAENTRADA = '15:00:00',"
           " ENT_PREVISAO = '2026-04-22', ENT_HORAPREVISAO = '11:00:00'"));
    auto other = dm.IBD.openSibling();
    const QString reservado =
        u8("Impossível realizar esta operação pois existe um registro de reserva deste apartamento "
           "programado para o período de ");
    const struct {
        const char* name;
        const char* room;
        QDate d1, d2;
        std::function<void()> meanwhile;  // between the validation and the save's lock
        QString message;
    } cases[] = {
        {"another reservation", "000001", QDate(2026, 4, 19), QDate(2026, 4, 21), nullptr,
         reservado + u8("14:00 de 20/04/2026 até 12:00 de 22/04/2026!")},
        {"an open stay", "000002", QDate(2026, 4, 20), QDate(2026, 4, 23), nullptr,
         u8("Impossível realizar esta operação pois este apartamento esta ocupado no período de "
            "15:00 de 19/04/2026 até 11:00 de 22/04/2026!")},
        {"booked meanwhile by another desk", "000001", QDate(2026, 4, 25), QDate(2026, 4, 27),
         [&] {
             dmtest::insertRow(*other, u8("RESERVAS"),
                               {{u8("RES_CODRESERVA"), u8("000009")},
                                {u8("RES_CODAPARTAMENTO"), u8("000001")},
                                {u8("RES_CODHOSPEDE"), u8("000002")},
                                {u8("RES_CODFPAGTO"), u8("000001")},
                                {u8("RES_DATAENTRADA"), u8("2026-04-26")},
                                {u8("RES_HORAENTRADA"), u8("14:00:00")},
                                {u8("RES_DATASAIDA"), u8("2026-04-28")},
                                {u8("RES_HORAPREVISAO"), u8("12:00:00")}});
         },
         reservado + u8("14:00 de 26/04/2026 até 12:00 de 28/04/2026!")},
    };
    const auto reserve = [&](const char* room, QDate d1, QDate d2) {
        board(room);
        dialogs().onExec(u8("EditResReg"), [&, d1, d2](QDialog&) {
            set(dm.TBRes, {{"RES_CODHOSPEDE", u8("000001")},
                           {"RES_CODFPAGTO", u8("000001")},
                           {"RES_CODPACOTE", familia},
                           {"RES_DATAENTRADA", d1},
                           {"RES_HORAENTRADA", QTime(14, 0)},
                           {"RES_DATASAIDA", d2},
                           {"RES_HORAPREVISAO", QTime(12, 0)}});
            return int(QDialog::Accepted);
        });
        front().ReservarExecute();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        const qint64 before = reservations();
        desk().BeforeReservationLock = c.meanwhile;
        dialogs().answerMessage(mrOk);
        reserve(c.room, c.d1, c.d2);
        desk().BeforeReservationLock = nullptr;
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_EQ(reservations(), before + (c.meanwhile ? 1 : 0));
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODHOSPEDE = '000001'")), 0);
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    dialogs().clearShown();
    reserve("000001", QDate(2026, 5, 4), QDate(2026, 5, 6));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODHOSPEDE = '000001'")), 1);
}

// The list: newest code first, a reservation whose package was deleted left out; not used
// #00EC00, cancelled #FF9B9B (used or not), used #D5FFFF; "Reserva Ativa?" reads "Sim" or "Não"
// with no check box. "&Cadastro" opens the highlighted reservation with the navigator.
TEST_F(Acoes, TheReservationsListItsOrderColoursAndCadastro) {
    for (const char* code : {"000001", "000002", "000003", "000004", "000005"})
        booked(code, "000001", "000001", QDate(2026, 5, 1), QTime(14, 0), QDate(2026, 5, 2),
               QTime(12, 0));
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 1, Usada = 1 WHERE RES_CODRESERVA = '000001'"));
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 0, Usada = 1 WHERE RES_CODRESERVA = '000002'"));
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 0, Usada = 0 WHERE RES_CODRESERVA = '000003'"));
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 1, Usada = 0 WHERE RES_CODRESERVA = '000004'"));
    conn().exec(u8("UPDATE RESERVAS SET RES_CODPACOTE = 999 WHERE RES_CODRESERVA = '000005'"));
    board();
    bool editou = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        editou = true;
        EXPECT_EQ(dm.TBRes.field(u8("RES_CODRESERVA")).asString(), u8("000003"));
        EXPECT_NE(d.findChild<QPushButton*>(u8("nbPost")), nullptr);
        if (dm.TBRes.isEditing()) dialogs().answerMessage(mrYes);  // closing counts as cancel
        return int(QDialog::Rejected);
    });
    bool listou = false;
    dialogs().onExec(u8("BuscRes"), [&](QDialog& d) {
        listou = true;
        EXPECT_EQ(codes(d, "RES_CODRESERVA"),
                  (QStringList{u8("000004"), u8("000003"), u8("000002"), u8("000001")}));
        const QColor expected[] = {QColor(0x00, 0xEC, 0x00), QColor(0xFF, 0x9B, 0x9B),
                                   QColor(0xFF, 0x9B, 0x9B), QColor(0xD5, 0xFF, 0xFF)};
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(background(d, row), expected[row]) << "row " << row;
        EXPECT_EQ(codes(d, "Ativa"), (QStringList{u8("Sim"), u8("Não"), u8("Não"), u8("Sim")}));
        qv::models::DatasetModel* m =
            qobject_cast<qv::records::TwwLookupDlg*>(&d)->grid()->datasetModel();
        EXPECT_FALSE(m->index(0, m->columnOf(u8("Ativa"))).data(Qt::CheckStateRole).isValid());
        EXPECT_EQ(m->headerData(m->columnOf(u8("Ativa")), Qt::Horizontal).toString(),
                  u8("Reserva Ativa?"));
        EXPECT_TRUE(dm.QryRes.locate(u8("RES_CODRESERVA"), u8("000003")));
        userButton(d, 1)->click();
        return int(QDialog::Rejected);
    });
    front().ReservasExecute();
    EXPECT_TRUE(listou);
    EXPECT_TRUE(editou);
    for (const QString& m : messages()) EXPECT_FALSE(m.startsWith(u8("Foi encontrado o erro")));
    EXPECT_FALSE(dm.QryRes.active());
    EXPECT_FALSE(dm.TBRes.active());
}

// A list longer than its first page opens on the newest reservations only; scrolled to its end
// it shows every reservation once, newest first, each row coloured by its own state.
TEST_F(Acoes, TheReservationsListOpensOnItsFirstPageAndScrolledShowsEveryRow) {
    constexpr int kMany = 130;  // more than the first page
    QStringList all;
    for (int n = 1; n <= kMany; ++n) {
        const QString code = QString::number(n).rightJustified(6, QLatin1Char('0'));
        booked(code.toUtf8().constData(), "000001", "000001", QDate(2026, 5, 1), QTime(14, 0),
               QDate(2026, 5, 2), QTime(12, 0));
        all.prepend(code);
    }
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 0 WHERE CAST(RES_CODRESERVA AS INTEGER) % 3 = 0"));
    board();
    bool listou = false;
    dialogs().onExec(u8("BuscRes"), [&](QDialog& d) {
        listou = true;
        qv::models::DatasetModel* m =
            qobject_cast<qv::records::TwwLookupDlg*>(&d)->grid()->datasetModel();
        EXPECT_TRUE(dm.QryRes.hasMore());
        EXPECT_LT(m->rowCount(), kMany);
        EXPECT_EQ(codes(d, "RES_CODRESERVA"), all);  // scrolled to the end
        for (const int row : {0, 1, kMany - 3, kMany - 1}) {
            const bool ativa = all[row].toInt() % 3 != 0;
            EXPECT_EQ(background(d, row),
                      ativa ? QColor(0x00, 0xEC, 0x00) : QColor(0xFF, 0x9B, 0x9B))
                << "row " << row;
        }
        EXPECT_TRUE(dm.QryRes.locate(u8("RES_CODRESERVA"), u8("000002")));
        EXPECT_EQ(dm.QryRes.recNo(), kMany - 1);
        return int(QDialog::Rejected);
    });
    front().ReservasExecute();
    EXPECT_TRUE(listou);
}

// The companions of a reservation being created: the main guest is not added, a companion added
// twice is one row under the provisional key, and its audit lines name the code the reservation
// will receive; "&Excluir" removes it, and on an empty list says so. Abandoning the reservation
// leaves no companion.
TEST_F(Acoes, CompanionsOfANewReservation) {
    qv::db::Dataset& r =
        newReservation("000001", QDate(2026, 5, 1), QTime(14, 0), QDate(2026, 5, 2), QTime(12, 0));
    const QString key = desk().linkCode(qv::frontdesk::StayTwin::Reserva);
    escolhas = {u8("000001"), u8("000003"), u8("000003")};
    dialogs().onExec(u8("BuscAcomp"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u8("Acompanhante(s) de Ana"));
        for (int i = 0; i < 3; ++i) userButton(d, 1)->click();
        EXPECT_EQ(companions(), 1);
        EXPECT_EQ(value(u8("SELECT ACO_CODRESERVA || '/' || ACO_CODHOSPEDE FROM ACOMPANHANTES"))
                      .toString(),
                  key + u8("/000003"));
        const QString codes = u8(" com código de registro de entrada: '', código de registro de "
                                 "reserva: '000001' e código de registro de hóspede: '000003'") +
                              suffix();
        EXPECT_TRUE(log.contains(
            u8("1:Gravações foram efetuadas no cadastro de \"Acompanhantes\"") + codes))
            << log.join(u8("|")).toStdString();
        userButton(d, 2)->click();
        EXPECT_EQ(companions(), 0);
        EXPECT_TRUE(log.contains(u8("1:Foi excluído o cadastro de \"Acompanhantes\"") + codes));
        userButton(d, 2)->click();
        return int(QDialog::Rejected);
    });
    dialogs().answerMessage(mrOk);  // the empty list
    front().DockHospButtonClick(u8("EditResReg"));
    EXPECT_EQ(messages(), QStringList{u8("A lista esta vazia!")});
    escolhas = {u8("000003")};
    dialogs().onExec(u8("BuscAcomp"), [&](QDialog& d) {
        userButton(d, 1)->click();
        return int(QDialog::Rejected);
    });
    front().DockHospButtonClick(u8("EditResReg"));
    EXPECT_EQ(companions(), 1);
    r.cancel();
    EXPECT_EQ(companions(), 0);
}

// The reservation window's guest combo: Esc does nothing; any other key, like its button, opens
// the guest search, whose choice is the reservation's guest. Without a main guest the
// companions button opens the same search.
TEST_F(Acoes, TheGuestCombosPicker) {
    board("000002");
    bool shown = false;  // the window's checks ran to their end
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        qv::db::Dataset& r = dm.TBRes;
        auto* combo = d.findChild<qv::records::TwwDBLookupCombo*>(u8("LookupComboHosp5"));
        EXPECT_NE(combo, nullptr);
        if (!combo) return int(QDialog::Rejected);
        const auto searches = [this] { return dialogs().shownOfKind(u8("window")).size(); };
        const auto before = searches();
        // Esc is left to the window (it closes it).
        EXPECT_FALSE(combo->def().onKey(27));
        EXPECT_EQ(searches(), before);
        EXPECT_TRUE(r.field(u8("RES_CODHOSPEDE")).isNull());
        escolhas = {u8("000003")};
        QTest::keyClick(combo->combo(), Qt::Key_B);
        EXPECT_EQ(r.field(u8("RES_CODHOSPEDE")).asString(), u8("000003"));
        escolhas = {u8("000002")};
        combo->button()->click();
        EXPECT_EQ(r.field(u8("RES_CODHOSPEDE")).asString(), u8("000002"));
        r.field(u8("RES_CODHOSPEDE")).clear();
        escolhas = {u8("000001")};
        front().DockHospButtonClick(u8("EditResReg"));
        EXPECT_EQ(r.field(u8("RES_CODHOSPEDE")).asString(), u8("000001"));
        EXPECT_EQ(searches(), before + 3);
        EXPECT_EQ(companions(), 0);
        dialogs().answerMessage(mrYes);  // the changes abandoned
        shown = true;
        return int(QDialog::Rejected);
    });
    front().ReservarExecute();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages().endsWith(u8("Deseja cancelar as alterações efetuadas no registro?")))
        << messages().join(u8("|")).toStdString();
    EXPECT_EQ(reservations(), 0);
}

// A companion added from each record window is linked to that window's record: a new stay by
// its provisional key, a closing by its code; the caption names the record's guest.
TEST_F(Acoes, CompanionsFollowTheRecordOfTheirWindow) {
    savedStay("000007", "000002", "000002");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = '2026-04-05', ENT_HORASAIDA = "
           "'08:00:00' WHERE ENT_CODENTRADA = '000007'"));
    const struct {
        const char* name;
        const char* window;
        const char* caption;
    } cases[] = {
        {"check-in", "EditRegEntr", "Acompanhante(s) de Ana"},
        {"check-out", "EditRegFechEntr", "Acompanhante(s) de Bruno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ACOMPANHANTES"));
        QString expected;
        if (u8(c.window) == u8("EditRegEntr")) {
            newStay("000001", "000001");
            expected = desk().linkCode(qv::frontdesk::StayTwin::Entrada);
            EXPECT_TRUE(expected.startsWith(u8("~")));
        } else {
            dm.TBFechEntr.open();
            ASSERT_TRUE(dm.TBFechEntr.locate(u8("ENT_CODENTRADA"), u8("000007")));
            expected = u8("000007");
        }
        escolhas = {u8("000003")};
        QString caption;
        dialogs().onExec(u8("BuscAcomp"), [&](QDialog& d) {
            caption = d.windowTitle();
            userButton(d, 1)->click();
            return int(QDialog::Rejected);
        });
        front().DockHospButtonClick(u8(c.window));
        EXPECT_EQ(caption, u8(c.caption));
        EXPECT_EQ(value(u8("SELECT COALESCE(ACO_CODENTRADA, '') || '/' || COALESCE(ACO_CODRESERVA, "
                           "'') || '/' || ACO_CODHOSPEDE FROM ACOMPANHANTES"))
                      .toString(),
                  expected + u8("//000003"));
        if (dm.TBEntr.active()) {
            dm.TBEntr.cancel();
            dm.TBEntr.close();
        }
        if (dm.TBFechEntr.active()) dm.TBFechEntr.close();
    }
}

// The billing record's guest combo: the search starts on the guest of the open closing, else of
// the open stay, else of the open reservation, else of the stay of the occupied room selected on
// the board, and looks for the name typed in the combo; the guest chosen gives the payer name,
// a cancelled search leaves it.
TEST_F(Acoes, TheBillingRecordsGuestCombo) {
    savedStay("000001", "000001", "000002");
    stay("000002", "000002", "000003", "11:00:00", familia);
    reservation("000001", "000002", "000001", familia);
    const struct {
        const char* name;
        qv::db::Dataset* open;
        const char* key;
        const char* code;
        const char* room;
        const char* typed;
        const char* start;
        std::optional<QString> chosen;
        const char* payer;
    } cases[] = {
        {"closing", &dm.TBFechEntr, "ENT_CODENTRADA", "000002", "000001", "", "000003",
         u8("000001"), "Ana"},
        {"stay", &dm.TBEntr, "ENT_CODENTRADA", "000001", "000002", "", "000002", u8("000003"),
         "Carlos"},
        {"reservation", &dm.TBRes, "RES_CODRESERVA", "000001", "000002", "", "000001", std::nullopt,
         "Carlos"},
        {"board", nullptr, nullptr, nullptr, "000001", "", "000002", u8("000002"), "Bruno"},
        {"typed name", nullptr, nullptr, nullptr, "000002", "Car", "000003", u8("000001"), "Ana"},
    };
    searchSetting("SearchHosp", 1);  // the simplified search: its lookup "BuscHosp"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board(c.room);
        if (c.open) {
            c.open->open();
            ASSERT_TRUE(c.open->locate(u8(c.key), u8(c.code)));
        }
        QString start;
        dialogs().onExec(u8("BuscHosp"), [&](QDialog&) {
            start = dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString();
            if (!c.chosen) return int(QDialog::Rejected);
            EXPECT_TRUE(dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), *c.chosen));
            return int(QDialog::Accepted);
        });
        front().LookupComboHosp4ButtonClick(u8("LookupComboHosp6"), u8(c.typed));
        EXPECT_EQ(start, u8(c.start));
        EXPECT_EQ(front().NomeSacado, u8(c.payer));
        if (c.open) c.open->close();
    }
}
