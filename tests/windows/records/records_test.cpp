// The lookup and record windows: layout rules, shared handlers, lent controls and pictures.
#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "data/registers/RegFixture.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "shell/Principal.h"
#include "support/net/StandIns.h"
#include "ui/LangTable.h"
#include "utilities/Camera.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/RecordView.h"

using namespace regtest;
using qv::records::Nav;
using qv::records::TwwRecordViewForm;

namespace {
// Looks the button up by object name among all of the dialog's descendants. Qt's findChild returns
// null when no child matches, and callers that click the result at once depend on the window
// building a button with that name.
QPushButton* button(QDialog& d, const char* name) {
    return d.findChild<QPushButton*>(u8(name));
}
}  // namespace

// Every test here, and every Fotos test, starts in the base language. Tests that need another
// language change LangPadrao or the dictionary settings after this SetUp has run.
class Janelas : public Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        comp.LangPadrao = comp.Langpt;  // the base language
    }
};

TEST_F(Janelas, NavigatorButtonsCarryTheirCaptionsAndSetTheWidth) {
    // The guest window: ten buttons, 10 x 85 + 22 = 872, held to 790.
    dm.TBHosp.open();
    dm.TBTipAtiv.open();
    int width = 0, buttons = 0;
    // The handler runs while the window is shown modally, so what it measures is copied into
    // locals. Returning Rejected answers the window as if it were cancelled.
    dialogs().onExec(u8("EditRegHosp"), [&](QDialog& d) {
        auto& form = static_cast<TwwRecordViewForm&>(d);
        buttons = form.visibleNavButtons();
        width = d.width();
        EXPECT_EQ(form.navigatorPanel()->height(), 55);
        EXPECT_TRUE(button(d, "nbProcurar")->isEnabled());  // the guest search window
        return int(QDialog::Rejected);
    });
    comp.ExecuteRecordView(u8("EditRegHosp"));
    EXPECT_EQ(buttons, 10);
    EXPECT_EQ(width, 790);

    // A window with five buttons is at least 5 x 85 + 22 wide.
    qv::records::RecordViewSpec five;
    five.name = u8("EditHistReg");
    five.caption = u8("Cadastro de Históricos");
    five.source = u8("DsTBHist");
    five.nav = {Nav::First, Nav::Prior, Nav::Next, Nav::Last, Nav::Search};
    five.fields = {qv::records::F("CODIGO", "Código")};
    comp.RegisterRecordView(five);
    dm.TBHist.open();
    QStringList captions, images;
    dialogs().onExec(u8("EditHistReg"), [&](QDialog& d) {
        width = d.width();
        for (QPushButton* b : static_cast<TwwRecordViewForm&>(d).navButtons()) {
            captions << b->text();
            images << b->property("imageIndex").toString();
        }
        return int(QDialog::Rejected);
    });
    comp.ExecuteRecordView(u8("EditHistReg"));
    EXPECT_GE(width, 447);
    EXPECT_LE(width, 790);
    EXPECT_EQ(captions, (QStringList{u8("Pri&meiro"), u8("&Anterior"), u8("Pró&ximo"),
                                     u8("Ú&ltimo"), u8("&Procurar")}));
    // The image index follows the button's kind, not its position: Search is the fifth button here
    // but carries image 9, while the first four carry 0 to 3.
    EXPECT_EQ(images, (QStringList{u8("0"), u8("1"), u8("2"), u8("3"), u8("9")}));
}

// On a record that is being appended, both the Usada editor and its label must be hidden. A stored
// reservation opened in edit mode must show the editor.
TEST_F(Janelas, ANewReservationHasNoUsadaControl) {
    dm.TBRes.open();
    dm.TBRes.append();
    bool hiddenNew = false, labelHiddenNew = false, shownEdit = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        QWidget* usada = qv::records::editorFor(d, u8("Usada"));
        EXPECT_NE(usada, nullptr);
        hiddenNew = usada && usada->isHidden();
        labelHiddenNew = qv::records::labelFor(d, u8("Usada"))->isHidden();
        return int(QDialog::Rejected);
    });
    comp.ExecuteRecordView(u8("EditResReg"), u8("Reservas"), &dm.DsTbRes);
    EXPECT_TRUE(hiddenNew);
    EXPECT_TRUE(labelHiddenNew);

    // The reservation is inserted straight into the database. Refresh lets the open dataset see
    // it, and edit puts that row into edit mode in place of the insert state the first half left.
    reservation("000001", "000001", "000001");
    dm.TBRes.refresh();
    dm.TBRes.edit();
    dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
        shownEdit = !qv::records::editorFor(d, u8("Usada"))->isHidden();
        // The edit is cancelled inside the handler, while the window is still open.
        dm.TBRes.cancel();
        return int(QDialog::Rejected);
    });
    comp.ExecuteRecordView(u8("EditResReg"), u8("Reservas"), &dm.DsTbRes);
    EXPECT_TRUE(shownEdit);
}

// Brazil-only fields and the postal-code buttons follow the regional currency and the language.
TEST_F(Janelas, BrazilOnlyFieldsFollowCurrencyAndLanguage) {
    dm.TBHosp.open();
    dm.TBTipAtiv.open();
    // One row per setting. Brazil is the expected visibility of the Brazil-only fields. The "R$ "
    // case expects the same as "R$", so a trailing space does not change the result. The case
    // ("R$", 18) expects false, so the currency alone is not enough.
    struct Case {
        const char* currency;
        int lang;
        bool brazil;
    };
    const Case cases[] = {
        {"R$", 28, true}, {"R$ ", 28, true}, {"US$", 28, false}, {"R$", 18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        comp.RegIniCtrl.writeString(u8("Config"), u8("MoedaRegional"), u8(c.currency));
        comp.LangPadrao = c.lang;
        QMap<QString, bool> visible;
        bool postalButton = false;
        // A field counts as visible only when neither its editor nor its label is hidden.
        // HOS_HOSPEDE is read as a control case that must stay visible in every case.
        dialogs().onExec(u8("EditRegHosp"), [&](QDialog& d) {
            for (const char* f : {"HOS_CPF", "HOS_IDENTIDADE", "HOS_CGC", "HOS_INSCRICAO",
                                  "HOS_REGISTROEBT", "HOS_HOSPEDE"}) {
                visible[u8(f)] = !qv::records::editorFor(d, u8(f))->isHidden() &&
                                 !qv::records::labelFor(d, u8(f))->isHidden();
            }
            auto* cep = d.findChild<QLineEdit*>(u8("DBEdit4"));
            EXPECT_NE(cep, nullptr);
            // The postal-code button is an action carried inside the line edit. Its expected
            // visibility depends only on the language: ("US$", 28) shows it, while ("R$", 18)
            // hides it.
            if (cep) postalButton = cep->findChild<QAction*>(u8("DBEdit4Button"))->isVisible();
            return int(QDialog::Rejected);
        });
        comp.ExecuteRecordView(u8("EditRegHosp"));
        for (const char* f :
             {"HOS_CPF", "HOS_IDENTIDADE", "HOS_CGC", "HOS_INSCRICAO", "HOS_REGISTROEBT"})
            EXPECT_EQ(visible.value(u8(f)), c.brazil) << f;
        EXPECT_TRUE(visible.value(u8("HOS_HOSPEDE")));
        EXPECT_EQ(postalButton, c.lang == 28);
        // The postal-code edit went back to the operations form.
        EXPECT_EQ(comp.PostalEdit(4)->parentWidget(), nullptr);
    }
    // The setting is cleared, yet MoedaRegional still returns a non-empty value, so an empty
    // stored value is not what it reports.
    comp.RegIniCtrl.writeString(u8("Config"), u8("MoedaRegional"), QString());
    EXPECT_FALSE(comp.MoedaRegional().isEmpty());
}

// The lookup must search on its first column, CAT_CATEGORIA. A rejected answer must put the query
// back on the record it stood on, and an accepted one must keep the record chosen in the window.
TEST_F(Janelas, LookupWindowSearchesOnTheFirstColumnAndRestoresOnCancel) {
    category("000001", "Luxo");
    category("000002", "Simples");
    category("000003", "Suíte");
    dm.QryCateg.open();
    dialogs().onExec(u8("BuscCateg"), [this](QDialog& d) {
        auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
        EXPECT_EQ(d.windowTitle(), u8("Selecione a Categoria"));
        EXPECT_EQ(dlg.columns().first().first, u8("CAT_CATEGORIA"));
        // QLineEdit::setText does not emit textEdited, so the signal is raised by hand. "su" must
        // land on "Suíte", code 000003, so the match ignores case.
        dlg.searchEdit()->setText(u8("su"));
        Q_EMIT dlg.searchEdit()->textEdited(u8("su"));
        EXPECT_EQ(dm.QryCateg.field(u8("CAT_CODCATEGORIA")).asString(), u8("000003"));
        EXPECT_EQ(dlg.userButton(1)->text(), u8("&Cadastro"));
        EXPECT_EQ(dlg.userButton(1)->toolTip(), u8("Exibe opções de cadastro"));
        EXPECT_EQ(dlg.userButton(2)->toolTip(), u8("Exibe opções de relatórios"));
        EXPECT_TRUE(dlg.userButton(2)->isEnabled());  // the category list report
        EXPECT_EQ(dlg.okButton()->toolTip(), u8("Conclui o procedimento e fecha a janela"));
        QToolButton* ib = dlg.indicatorButton();
        EXPECT_EQ(ib->objectName(), u8("wwDBGrid1IButton"));
        EXPECT_EQ(ib->toolTip(), u8("Para exportar ou filtrar a tabela, Clique aqui!"));
        EXPECT_TRUE(ib->isEnabled());  // the grid's export and filter
        EXPECT_EQ(dm.QryCateg.field(u8("CAT_CATEGORIA")).displayLabel(), u8("Categoria"));
        return int(QDialog::Rejected);
    });
    // The window was cancelled, so ExecuteLookup returns false and the query is back on 000001,
    // where it stood before the window opened.
    EXPECT_FALSE(comp.ExecuteLookup(u8("BuscCateg")));
    EXPECT_EQ(dm.QryCateg.field(u8("CAT_CODCATEGORIA")).asString(), u8("000001"));

    bool reportEnabled = false;
    // An action registered under the report menu's name, with nothing to do when triggered.
    comp.RegistraAcao(u8("MenuRelatCategOPC"), [] {});
    dialogs().onExec(u8("BuscCateg"), [&](QDialog& d) {
        reportEnabled = static_cast<qv::records::TwwLookupDlg&>(d).userButton(2)->isEnabled();
        dm.QryCateg.locate(u8("CAT_CODCATEGORIA"), u8("000002"));
        // Accepted after moving to 000002, so ExecuteLookup returns true and the query stays
        // there.
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(comp.ExecuteLookup(u8("BuscCateg")));
    EXPECT_TRUE(reportEnabled);
    EXPECT_EQ(dm.QryCateg.field(u8("CAT_CODCATEGORIA")).asString(), u8("000002"));
}

TEST_F(Janelas, LookupComboWritesTheChosenKey) {
    category("000001", "Luxo");
    category("000002", "Simples");
    room("000001", "101");
    dm.TBCateg.open();
    dm.QryCateg.open();
    dm.TBApart.open();
    dialogs().onExec(u8("EditApartReg"), [this](QDialog& d) {
        auto* combo = d.findChild<qv::records::TwwDBLookupCombo*>(u8("LookupComboCateg2"));
        EXPECT_NE(combo, nullptr);
        if (!combo) return int(QDialog::Rejected);
        EXPECT_EQ(combo->combo()->currentText(), u8("Luxo"));
        // A second handler for the lookup window that the combo opens, keyed by the combo's own
        // object name. Its user button reads "Cadastro" with no accelerator, unlike BuscCateg's
        // "&Cadastro".
        qvtest::dialogs().onExec(u8("LookupComboCateg2"), [this](QDialog& l) {
            EXPECT_EQ(l.windowTitle(), u8("Selecionar Categoria"));
            EXPECT_EQ(static_cast<qv::records::TwwLookupDlg&>(l).userButton(1)->text(),
                      u8("Cadastro"));
            dm.QryCateg.locate(u8("CAT_CODCATEGORIA"), u8("000002"));
            return int(QDialog::Accepted);
        });
        combo->button()->click();
        // The chosen key is already in the room record before OK is pressed. The OK click then
        // posts it, which the SELECT on APARTAMENTO confirms.
        EXPECT_EQ(dm.TBApart.field(u8("APA_CODCATEGORIA")).asString(), u8("000002"));
        button(d, "OKBtn")->click();
        return int(QDialog::Accepted);
    });
    comp.ExecuteRecordView(u8("EditApartReg"));
    EXPECT_EQ(value(u8("SELECT APA_CODCATEGORIA FROM APARTAMENTO")).toString(), u8("000002"));
}

TEST_F(Janelas, ValueListsShowOneTextAndStoreAnother) {
    dm.TBFPagto.open();
    dialogs().onExec(u8("EditFormPagtoReg"), [](QDialog& d) {
        button(d, "nbInsert")->click();
        // After Insert the new record's NOME is typed in. Choosing item 1 of the ARRED_SN list
        // must store "N", whatever text that item shows.
        qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("NOME")))->setText(u8("Cartão"));
        auto* arred =
            qobject_cast<qv::records::TValueListCombo*>(qv::records::editorFor(d, u8("ARRED_SN")));
        EXPECT_NE(arred, nullptr);
        if (arred) arred->setCurrentIndex(1);
        button(d, "OKBtn")->click();
        return int(QDialog::Accepted);
    });
    comp.ExecuteRecordView(u8("EditFormPagtoReg"));
    EXPECT_EQ(value(u8("SELECT ARRED_SN FROM ACADFPGT")).toString(), u8("N"));
}

// The client record 000001 is bound to the shared photo widget for each test.
class Fotos : public Janelas {
protected:
    // Writes a 640 x 480 solid image in the given format to a temporary path. The path is returned
    // so it can be answered to the file dialog.
    QString picture(const char* name, const char* format) {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = qvtest::tempPath(u8(name));
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    // Decodes the current client's FOTO bytes. An empty or undecodable field gives an empty size.
    QSize stored() {
        QImage img;
        img.loadFromData(dm.TBCli.field(u8("FOTO")).asBytes());
        return img.size();
    }
    void SetUp() override {
        Janelas::SetUp();
        client("000001", "Ana");
        dm.TBCli.open();
        comp.DBImageFoto()->setDataSource(&dm.DsTBCli);
        comp.DBImageFoto()->setDataField(u8("FOTO"));
    }
    // Unbinds the shared photo widget, so it no longer points at the client dataset after the
    // test.
    void TearDown() override { comp.DBImageFoto()->setDataSource(nullptr); }
};

// The photo's file dialog is titled in the language in use, from the dictionary the program
// carries: English reads "Open photo from file...".
TEST_F(Fotos, TheFileDialogIsTitledInTheLanguageInUse) {
    // Loads the program's dictionary and switches translation to English. The file dialog is
    // answered with no files, so only its caption is checked.
    comp.RegLang.assign(comp.DicionarioPadrao());
    comp.CarregaListLang();
    comp.Assimilar = true;
    comp.ComboIndex = qv::ui::kLangEn;
    dialogs().answerChoice(u8("SelImgOPC"), 0);
    dialogs().answerFiles({});  // the choice cancelled
    comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true);
    const auto files = dialogs().shownOfKind(u8("file"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().caption, u8("Open photo from file..."));
    if (dm.TBCli.isEditing()) dm.TBCli.cancel();
}

// The same loader stretches a BMP to 100 x 100 but stores a JPG at its own 640 x 480.
TEST_F(Fotos, BitmapsAreStretchedOtherPicturesKeepTheirSize) {
    dialogs().answerChoice(u8("SelImgOPC"), 0);
    dialogs().answerFiles({picture("foto.bmp", "BMP")});
    EXPECT_EQ(comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true),
              qvtest::tempPath(u8("foto.bmp")));
    EXPECT_EQ(stored(), QSize(100, 100));
    // Posted, so the second picture is chosen on a saved record.
    dm.TBCli.post();

    dialogs().answerChoice(u8("SelImgOPC"), 0);

    dialogs().answerFiles({picture("foto.jpg", "JPG")});
    comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true);
    EXPECT_EQ(stored(), QSize(640, 480));
    dm.TBCli.cancel();

    // No table and no stretching: a bitmap keeps its size (the main window's logo).
    QLabel label;
    dialogs().answerChoice(u8("SelImgOPC"), 0);
    dialogs().answerFiles({qvtest::tempPath(u8("foto.bmp"))});
    // With no table and stretching off, the bitmap reaches the label at 640 x 480. The first file
    // dialog of this test was titled in the base language that Janelas sets.
    comp.FotoClick(nullptr, &label, comp.AbrirFotoDialog, false);
    EXPECT_EQ(label.pixmap().size(), QSize(640, 480));
    const auto files = dialogs().shownOfKind(u8("file"));
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().caption, u8("Abrir foto do arquivo..."));
}

// A file that does not exist shows one message and leaves FOTO null, and so does a cancelled file
// dialog. In both cases the record is still in edit mode, so FotoClick puts it into edit before
// any picture is chosen.
TEST_F(Fotos, MissingFilesAndCancelLeaveThePicture) {
    dialogs().answerChoice(u8("SelImgOPC"), 0);
    dialogs().answerFiles({qvtest::tempPath(u8("nada.bmp"))});
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_TRUE(
        comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true).isEmpty());
    EXPECT_EQ(
        dialogs().messagesShown(),
        QStringList{u8("O arquivo ") + qvtest::tempPath(u8("nada.bmp")) + u8(" não existe!")});
    EXPECT_TRUE(dm.TBCli.field(u8("FOTO")).isNull());
    EXPECT_EQ(dm.TBCli.state(), qv::db::DataSetState::Edit);
    dm.TBCli.cancel();

    dialogs().answerChoice(u8("SelImgOPC"), 0);

    dialogs().answerFiles({});
    comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true);
    EXPECT_EQ(dm.TBCli.state(), qv::db::DataSetState::Edit);
    EXPECT_TRUE(dm.TBCli.field(u8("FOTO")).isNull());
}

// The camera's picture: always 100 x 100 into the record; a cancelled camera window or option
// list changes no picture, and the record stays in edit mode.
TEST_F(Fotos, TheCameraChoiceStoresTheCapturedPicture) {
    // Every camera source made during this test is a test pattern. Restaura's destructor puts back
    // the default maker even when an assertion ends the test early.
    qv::utilities::setCameraSourceMaker(
        [] { return std::make_unique<qv::utilities::TestPatternSource>(QStringList{u8("Cam")}); });
    struct Restaura {
        ~Restaura() { qv::utilities::setCameraSourceMaker({}); }
    } restaura;
    // Choice 1 is the camera. The capture window is rejected first, so FOTO stays null.
    dialogs().answerChoice(u8("SelImgOPC"), 1);
    dialogs().answerExec(u8("FormCapturaCAM"), QDialog::Rejected);
    EXPECT_TRUE(
        comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true).isEmpty());
    EXPECT_TRUE(dm.TBCli.field(u8("FOTO")).isNull());

    // No choice at all, as when the option list is cancelled.
    dialogs().answerChoice(u8("SelImgOPC"), std::nullopt);
    comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true);
    EXPECT_TRUE(dm.TBCli.field(u8("FOTO")).isNull());
    EXPECT_EQ(dm.TBCli.state(), qv::db::DataSetState::Edit);

    dialogs().answerChoice(u8("SelImgOPC"), 1);
    // Shows, freezes and captures, then returns whatever result those clicks gave the window.
    // FotoClick returns an empty path for the camera, and no file dialog is shown.
    dialogs().onExec(u8("FormCapturaCAM"), [](QDialog& d) {
        for (const char* b : {"CAMExibir", "CAMCongelar", "CAMCapturar"})
            d.findChild<QPushButton*>(QLatin1String(b))->click();
        return d.result();
    });
    EXPECT_TRUE(
        comp.FotoClick(&dm.TBCli, comp.DBImageFoto(), comp.AbrirFotoDialog, true).isEmpty());
    EXPECT_EQ(stored(), QSize(100, 100));
    EXPECT_TRUE(dialogs().shownOfKind(u8("file")).empty());
    dm.TBCli.cancel();
}

// The window grows only when a main window exists. From 400 x 300 it becomes 488 x 366, both sides
// times 1.22, with the item checked. Unchecking the item afterwards does not shrink it back.
TEST_F(Janelas, WindowsGrowWithAWideMainWindow) {
    QWidget form;
    form.resize(400, 300);
    comp.CalculaTamanhoJanela(&form);  // no main window: nothing
    EXPECT_EQ(form.size(), QSize(400, 300));

    THOTELJanelaMenuPrincipal main;
    main.resize(1024, 700);
    auto* item = main.findChild<QAction*>(u8("RedimensionarTelas"));
    ASSERT_NE(item, nullptr);
    item->setCheckable(true);
    item->setChecked(true);
    comp.CalculaTamanhoJanela(&form);
    EXPECT_EQ(form.size(), QSize(488, 366));
    item->setChecked(false);
    comp.CalculaTamanhoJanela(&form);
    EXPECT_EQ(form.size(), QSize(488, 366));
}

// Deleting the guest writes one line at level 1. The hooks route user-log lines into the fixture's
// log and supply the login and name.
TEST_F(Janelas, GuestDeleteWritesItsLineOnlyWithTheMainWindow) {
    login();
    guest("000001", "Carlos");
    client("000001", "Carlos");
    THOTELJanelaMenuPrincipal main;
    // The window brings its users component; the lines still name the fixture's user.
    comp.UserLogHook = [this](const QString& text, int level) {
        log << QString::number(level) + u8(":") + text;
    };
    comp.UserLoginHook = [] { return u8("joao"); };
    comp.UserNameHook = [] { return u8("João Silva"); };
    dm.TBHosp.open();
    dm.TBHosp.remove();
    EXPECT_EQ(
        log,
        QStringList{
            u8("1:Foi excluído o cadastro do(a) hóspede: Carlos, referente ao código de registro: "
               "000001") +
            suffix()});
}

// AssignLookUpCombo copies the payment method that TBFPagto stands on, 000002, into the open stay,
// which it puts into edit mode, and into the payment row. Both are cancelled afterwards, so
// nothing is posted.
TEST_F(Janelas, ChosenPaymentMethodGoesIntoTheStayAndThePaymentRow) {
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("A")}});
    insert("ACADFPGT", {{u8("CODIGO"), u8("000002")}, {u8("NOME"), u8("B")}});
    stay("000001", "000001", "000001");
    insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")}});
    dm.TBEntr.open();
    dm.TBFPagto.open();
    dm.TBFPagto.locate(u8("CODIGO"), u8("000002"));
    dm.QryPgm.setSql(u8("SELECT * FROM PAGAMENTOS"));
    dm.QryPgm.open();
    comp.AssignLookUpCombo(u8("TBFPagto"));
    EXPECT_EQ(dm.TBEntr.state(), qv::db::DataSetState::Edit);
    EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODFPAGTO")).asString(), u8("000002"));
    EXPECT_EQ(dm.QryPgm.field(u8("CodFPagto")).asString(), u8("000002"));
    dm.TBEntr.cancel();
    dm.QryPgm.cancel();
}

// The postal-code button of the guest window fills the guest's address from the service.
TEST_F(Janelas, ThePostalCodeButtonFillsTheRecordsAddress) {
    const qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    qvtest::HttpStandIn servidor(true, id);
    servidor.routes[u8("/cep")] = {
        200, "OK\nAvenida Paulista - lado par\nBela Vista\nS\xC3\xA3o Paulo\nSP\n", {}, -1};
    comp.WriteSetting(u8("Config"), u8("CAArquivo"), qvtest::writeCaFile(id, qvtest::dataDir()));
    comp.WriteSetting(u8("Config"), u8("EnderecoCEP"), servidor.base() + u8("/cep"));
    comp.LangPadrao = comp.Langpt;
    guest("000001", "Ana");
    dm.TBHosp.open();
    QStringList endereco;
    dialogs().onExec(u8("EditRegHosp"), [&](QDialog& d) {
        auto* cep = d.findChild<QLineEdit*>(u8("DBEdit4"));
        if (!cep) return int(QDialog::Rejected);
        dm.TBHosp.edit();
        cep->setText(u8("01310-100"));
        cep->findChild<QAction*>(u8("DBEdit4Button"))->trigger();
        for (const char* f : {"HOS_ENDERECO", "HOS_BAIRRO", "HOS_CIDADE", "HOS_ESTADO"})
            endereco << dm.TBHosp.field(u8(f)).asString();
        dm.TBHosp.cancel();
        return int(QDialog::Rejected);
    });
    comp.ExecuteRecordView(u8("EditRegHosp"));
    // A single request, with the hyphen taken out of "01310-100". The street is stored without its
    // " - lado par" tail.
    ASSERT_EQ(servidor.requests.size(), 1u);
    EXPECT_EQ(servidor.requests[0].query, u8("cep=01310100"));
    EXPECT_EQ(endereco,
              (QStringList{u8("Avenida Paulista"), u8("Bela Vista"), u8("São Paulo"), u8("SP")}));
}
