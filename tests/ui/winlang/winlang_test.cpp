#include <gtest/gtest.h>

#include <zlib.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtEndian>
#include <memory>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/DbComboBox.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/MainWindowStandIn.h"
#include "support/TestEnv.h"
#include "ui/LangCache.h"
#include "ui/LangTable.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"

using qv::ui::kLangEn;
using qv::ui::kLangPt;
using qv::ui::LangRow;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

LangRow row(const char* pt, const char* en) {
    LangRow r;
    r.text[std::size_t(kLangPt)] = u8(pt);
    r.text[std::size_t(kLangEn)] = u8(en);
    r.Traduzido = true;
    return r;
}

// The phrases of the test window.
std::vector<LangRow> testRows() {
    return {row("Cadastro de Hóspedes", "Guest Register"),
            row("Nome do Hóspede", "Guest name"),
            row("&Salvar", "&Save"),
            row("Salva o registro", "Saves the record"),
            row("Ativo", "Active"),
            row("Livre", "Free"),
            row("Ocupado", "Occupied"),
            row("Reservado", "Reserved"),
            row("Dados", "Data"),
            row("Endereço", "Address"),
            row("Arquivo", "File"),
            row("Sair", "Exit"),
            row("Código", "Code"),
            row("Nome", "Name"),
            row("Opções", "Options"),
            row("Situação", "Status")};
}

// A window with a text of every kind the capture re-texts, and data values it must leave alone.
struct TestWindow {
    QWidget w;
    QLabel* label;
    QPushButton* button;
    QCheckBox* check;
    QComboBox* combo;
    QTabWidget* tabs;
    QMenu* menu;
    QAction* sair;
    QTableWidget* table;
    QGroupBox* group;
    QLineEdit* edit;
    QComboBox* dataCombo;
    QLabel* dataLabel;
    qv::db::MemTable rooms{QStringLiteral("Rooms")};
    qv::widgets::DbLookupCombo* lookup;

    TestWindow() {
        w.setWindowTitle(u8("Cadastro de Hóspedes"));
        auto* layout = new QVBoxLayout(&w);
        auto* bar = new QMenuBar(&w);
        layout->setMenuBar(bar);
        menu = bar->addMenu(QStringLiteral("Arquivo"));
        sair = menu->addAction(QStringLiteral("Sair"));
        label = new QLabel(u8("Nome do Hóspede"), &w);
        button = new QPushButton(QStringLiteral("&Salvar"), &w);
        button->setToolTip(QStringLiteral("Salva o registro"));
        check = new QCheckBox(QStringLiteral("Ativo"), &w);
        combo = new QComboBox(&w);
        combo->addItems(
            {QStringLiteral("Livre"), QStringLiteral("Ocupado\tO"), QStringLiteral("Reservado")});
        combo->setCurrentIndex(1);
        tabs = new QTabWidget(&w);
        tabs->addTab(new QWidget, QStringLiteral("Dados"));
        tabs->addTab(new QWidget, u8("Endereço"));
        table = new QTableWidget(2, 2, &w);
        table->setHorizontalHeaderLabels({u8("Código"), QStringLiteral("Nome")});
        table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Ana Lima")));
        group = new QGroupBox(u8("Opções"), &w);
        auto* inGroup = new QVBoxLayout(group);
        edit = new QLineEdit(u8("João da Silva"), group);
        inGroup->addWidget(edit);
        dataCombo = new QComboBox(&w);
        dataCombo->addItems({QStringLiteral("Maria Souza"), QStringLiteral("Carlos Pereira")});
        dataCombo->setCurrentIndex(1);
        qv::ui::markDataValues(dataCombo);
        dataLabel = new QLabel(QStringLiteral("Pedro Alves"), &w);
        qv::ui::markDataValues(dataLabel);
        // A combo filled from a dataset is data without being marked.
        rooms.setFieldDefs({{QStringLiteral("COD"), qv::db::DataType::String, 6},
                            {QStringLiteral("NOME"), qv::db::DataType::String, 30}});
        rooms.open();
        rooms.append();
        rooms.field(QStringLiteral("COD")).setAsString(QStringLiteral("1"));
        rooms.field(QStringLiteral("NOME")).setAsString(QStringLiteral("Suite Azul"));
        rooms.post();
        lookup = new qv::widgets::DbLookupCombo(&w);
        lookup->setLookupDataSet(&rooms);
        lookup->setKeyField(QStringLiteral("COD"));
        lookup->setListField(QStringLiteral("NOME"));
        for (QWidget* x : std::initializer_list<QWidget*>{label, button, check, combo, tabs, table,
                                                          group, dataCombo, dataLabel, lookup})
            layout->addWidget(x);
    }

    QStringList texts() const {
        return {w.windowTitle(),
                label->text(),
                button->text(),
                button->toolTip(),
                check->text(),
                combo->itemText(0),
                combo->itemText(1),
                combo->itemText(2),
                tabs->tabText(0),
                tabs->tabText(1),
                menu->title(),
                sair->text(),
                table->horizontalHeaderItem(0)->text(),
                table->horizontalHeaderItem(1)->text(),
                group->title()};
    }

    QStringList dataValues() const {
        return {
            edit->text(),      dataCombo->itemText(0),    dataCombo->itemText(1),
            dataLabel->text(), table->item(0, 1)->text(), lookup->itemText(lookup->count() - 1)};
    }
};

const QStringList kPortuguese = {u8("Cadastro de Hóspedes"),
                                 u8("Nome do Hóspede"),
                                 QStringLiteral("&Salvar"),
                                 QStringLiteral("Salva o registro"),
                                 QStringLiteral("Ativo"),
                                 QStringLiteral("Livre"),
                                 QStringLiteral("Ocupado\tO"),
                                 QStringLiteral("Reservado"),
                                 QStringLiteral("Dados"),
                                 u8("Endereço"),
                                 QStringLiteral("Arquivo"),
                                 QStringLiteral("Sair"),
                                 u8("Código"),
                                 QStringLiteral("Nome"),
                                 u8("Opções")};
const QStringList kEnglish = {QStringLiteral("Guest Register"), QStringLiteral("Guest name"),
                              QStringLiteral("&Save"),          QStringLiteral("Saves the record"),
                              QStringLiteral("Active"),         QStringLiteral("Free"),
                              QStringLiteral("Occupied\tO"),    QStringLiteral("Reserved"),
                              QStringLiteral("Data"),           QStringLiteral("Address"),
                              QStringLiteral("File"),           QStringLiteral("Exit"),
                              QStringLiteral("Code"),           QStringLiteral("Name"),
                              QStringLiteral("Options")};
const QStringList kDataValues = {
    u8("João da Silva"),           QStringLiteral("Maria Souza"), QStringLiteral("Carlos Pereira"),
    QStringLiteral("Pedro Alves"), QStringLiteral("Ana Lima"),    QStringLiteral("Suite Azul")};

// The main window's parts the language code works with.
struct FakeMainWindow {
    qvtest::MainWindowStandIn w;
    QAction* emissao;
    QMenu* cobrancas;
    QToolButton* captButLang;
    QToolButton* captButRest;
    QPushButton* bitBtn19;
    QPushButton* bitBtn20;
    QLabel* hospedes;
    QComboBox* estado;
    QLabel* usuario;
    int refreshes = 0;

    FakeMainWindow() {
        w.setObjectName(QStringLiteral("HOTELJanelaMenuPrincipal"));
        w.setWindowTitle(QStringLiteral("Quarvel - Quarvel"));
        cobrancas = w.menuBar()->addMenu(u8("Cobranças"));
        cobrancas->setObjectName(QStringLiteral("Cobrancas"));
        emissao = cobrancas->addAction(QStringLiteral("Boletos"));
        emissao->setObjectName(QStringLiteral("EmissaoCobrancas"));
        auto* corner = new QWidget(&w);
        auto* cornerLayout = new QHBoxLayout(corner);
        captButLang = new QToolButton(corner);
        captButLang->setObjectName(QStringLiteral("CaptButLang"));
        captButRest = new QToolButton(corner);
        captButRest->setObjectName(QStringLiteral("CaptButRest"));
        captButRest->hide();
        cornerLayout->addWidget(captButLang);
        cornerLayout->addWidget(captButRest);
        w.menuBar()->setCornerWidget(corner);
        auto* central = new QWidget(&w);
        auto* layout = new QVBoxLayout(central);
        bitBtn19 = new QPushButton(QStringLiteral("Atualizar"), central);
        bitBtn19->setObjectName(QStringLiteral("BitBtn19"));
        QObject::connect(bitBtn19, &QPushButton::clicked, [this] { ++refreshes; });
        bitBtn20 = new QPushButton(central);
        bitBtn20->setObjectName(QStringLiteral("BitBtn20"));
        hospedes = new QLabel(u8("Hóspedes"), central);
        estado = new QComboBox(central);
        estado->setObjectName(QStringLiteral("ComboBoxEstado1"));
        for (QWidget* x : std::initializer_list<QWidget*>{bitBtn19, bitBtn20, hospedes, estado})
            layout->addWidget(x);
        w.setCentralWidget(central);
        usuario = new QLabel(QStringLiteral("Usuário: joaquim"), w.statusBar());
        w.statusBar()->addWidget(usuario);
        using Named = qv::ui::MainWindowLink::Named;
        w.parts = {{Named::RefreshButton, bitBtn19},
                   {Named::LanguageButton, captButLang},
                   {Named::LanguageRestoreButton, captButRest},
                   {Named::BillingMenu, cobrancas},
                   {Named::BillingButton, bitBtn20},
                   {Named::BillingIssueItem, emissao}};
        w.show();
    }
};

class WinLang : public ::testing::Test {
protected:
    std::unique_ptr<TComponentes> comp;

    void SetUp() override { novo(); }

    // A new operations form (the one before is gone first: there is one at a time).
    void novo() {
        comp.reset();
        comp = std::make_unique<TComponentes>();
        comp->InstaladorAtivo = false;
    }

    // A new run of the program: a new operations form and its language start-up.
    void reinicia() {
        novo();
        comp->InicializaLang();
    }

    // lang.xls of the current version in the data folder, and the saved language.
    void dicionario(const std::vector<LangRow>& rows, const QString& lang) {
        qv::ui::LangTable table;
        table.assign(rows);
        ASSERT_TRUE(qv::ui::writeLangFile(comp->LangFileName(), table));
        comp->WriteSetting(QStringLiteral("Config"), QStringLiteral("NewLang"),
                           QStringLiteral("106"));
        comp->WriteSetting(QStringLiteral("Config"), QStringLiteral("Lang"), lang);
    }

    void aplica(int lang) {
        comp->ComboBoxLang2->setCurrentIndex(lang);
        comp->BtnLangAplicarClick();
    }

    QString configLang() const { return comp->ConfigText(QStringLiteral("Lang")); }

    QStringList registered() const {
        QStringList out;
        for (const LangRow& r : comp->RegLang.rows()) out << r.text[std::size_t(kLangPt)];
        return out;
    }
};

}  // namespace

// Captured in the base language every design-time text is registered and none of the data
// values; English re-texts the open window at once, Portuguese brings it back, the combo keeps
// its chosen entry throughout.
TEST_F(WinLang, AWindowGoesToEnglishAndBackAndDataValuesAreNeverTouched) {
    std::vector<LangRow> rows = testRows();
    rows.erase(rows.begin() + 1);  // "Nome do Hóspede" is not in the dictionary yet
    dicionario(rows, QStringLiteral("28"));
    comp->InicializaLang();
    ASSERT_FALSE(comp->Assimilar);  // Portuguese: collect mode
    ASSERT_EQ(comp->LangPadrao, kLangPt);

    TestWindow t;
    auto* mono = new QLabel(QStringLiteral("101"), &t.w);
    QFont courier(QStringLiteral("Courier New"), 9);
    courier.setStyleHint(QFont::TypeWriter);
    mono->setFont(courier);
    t.w.show();
    comp->CapturaTextosJanela(&t.w);
    EXPECT_EQ(t.texts(), kPortuguese);
    EXPECT_EQ(t.label->font().family(), QStringLiteral("Arial"));  // the standard font
    EXPECT_EQ(t.label->font().pointSize(), 10);
    EXPECT_EQ(mono->font().family(), QStringLiteral("Courier New"));  // monospace is kept
    EXPECT_EQ(mono->font().pointSize(), 9);
    EXPECT_TRUE(registered().contains(u8("Nome do Hóspede")));
    for (const QString& value : kDataValues)
        EXPECT_FALSE(registered().contains(value)) << value.toStdString();
    EXPECT_TRUE(comp->LangNaoGravado);
    const int rowsAfterCollect = comp->RegLang.rowCount();

    aplica(kLangEn);
    QStringList english = kEnglish;
    english[1] = u8("Nome do Hóspede");  // registered without English: as written
    EXPECT_EQ(t.texts(), english);
    EXPECT_EQ(t.combo->currentIndex(), 1);
    EXPECT_EQ(t.dataValues(), kDataValues);
    EXPECT_EQ(t.dataCombo->currentIndex(), 1);
    EXPECT_EQ(configLang(), QStringLiteral("18"));

    aplica(kLangPt);
    EXPECT_EQ(t.texts(), kPortuguese);
    EXPECT_EQ(t.combo->currentIndex(), 1);
    EXPECT_EQ(t.dataValues(), kDataValues);
    EXPECT_EQ(configLang(), QStringLiteral("28"));

    aplica(kLangEn);  // and once more: nothing is lost on the way
    EXPECT_EQ(t.texts(), english);
    EXPECT_EQ(comp->RegLang.rowCount(), rowsAfterCollect);     // translate mode registers nothing
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());  // no main window: no message
}

// A text a window gets from its code after a capture is taken afresh at the next one; a text
// shown in the window's language is found in that language.
TEST_F(WinLang, TextsSetByCodeInTheCurrentLanguageAreFoundInIt) {
    dicionario(testRows(), QStringLiteral("18"));
    comp->InicializaLang();
    ASSERT_EQ(comp->LangPadrao, kLangEn);
    TestWindow t;
    t.w.show();
    t.label->setText(QStringLiteral("Status"));  // built in English by its code
    comp->CapturaTextosJanela(&t.w);
    EXPECT_EQ(t.texts().mid(2), kEnglish.mid(2));
    EXPECT_EQ(t.label->text(), QStringLiteral("Status"));
    aplica(kLangPt);
    EXPECT_EQ(t.label->text(), u8("Situação"));
    t.label->setText(QStringLiteral("Ativo"));  // the code changes it meanwhile
    aplica(kLangEn);
    EXPECT_EQ(t.label->text(), QStringLiteral("Active"));
}

// A caption whose accelerator sits inside the word is registered as written in collect mode, goes
// to English by the phrase without the accelerator and back to Portuguese as written, also when
// the window's code built it in English.
TEST_F(WinLang, ACaptionWithAnAcceleratorInsideTheWordIsFoundWithoutIt) {
    dicionario({row("Reservas", "Reservations"), row("Próximo", "Next")}, QStringLiteral("28"));
    comp->InicializaLang();
    QWidget w;
    w.setWindowTitle(QStringLiteral("Janela de Reservas"));
    auto* reservas = new QPushButton(QStringLiteral("Reser&vas"), &w);
    w.show();
    comp->CapturaTextosJanela(&w);
    EXPECT_TRUE(registered().contains(QStringLiteral("Reser&vas")));
    EXPECT_TRUE(registered().contains(QStringLiteral("Janela de Reservas")));

    aplica(kLangEn);
    EXPECT_EQ(reservas->text(), QStringLiteral("Reser&vations"));
    auto* proximo = new QPushButton(comp->CadastraLang(u8("Pró&ximo")), &w);
    EXPECT_EQ(proximo->text(), QStringLiteral("Ne&xt"));
    aplica(kLangPt);
    EXPECT_EQ(reservas->text(), QStringLiteral("Reser&vas"));
    EXPECT_EQ(proximo->text(), u8("Pró&ximo"));
}

// A menu item's hint that repeats its caption (as the code set it) follows the caption into every
// language; a hint of its own is re-texted as a text of its own.
TEST_F(WinLang, AMenuItemHintThatRepeatsItsCaptionFollowsIt) {
    dicionario(testRows(), QStringLiteral("18"));
    comp->InicializaLang();
    QWidget w;
    auto* sair = new QAction(comp->CadastraLang(QStringLiteral("Sair")), &w);
    sair->setToolTip(sair->text());
    auto* salvar = new QAction(comp->CadastraLang(QStringLiteral("&Salvar")), &w);
    salvar->setToolTip(comp->CadastraLang(QStringLiteral("Salva o registro")));
    w.show();
    comp->CapturaTextosJanela(&w);
    struct Case {
        int lang;
        const char *sair, *salvar;
    };
    for (const Case& c :
         {Case{kLangPt, "Sair", "Salva o registro"}, Case{kLangEn, "Exit", "Saves the record"},
          Case{kLangPt, "Sair", "Salva o registro"}}) {
        aplica(c.lang);
        EXPECT_EQ(sair->toolTip(), u8(c.sair)) << c.lang;
        EXPECT_EQ(salvar->toolTip(), u8(c.salvar)) << c.lang;
    }
}

// A clean machine starts in English with the carried dictionary, and the date names of the
// formats follow the language.
TEST_F(WinLang, ACleanMachineStartsInEnglishFromTheDefaultDictionary) {
    comp->InicializaLang();
    EXPECT_EQ(comp->LangPadrao, kLangEn);
    EXPECT_TRUE(comp->Assimilar);
    EXPECT_EQ(comp->ComboIndex, kLangEn);
    EXPECT_EQ(configLang(), QStringLiteral("18"));
    EXPECT_EQ(comp->ConfigText(QStringLiteral("NewLang")), QStringLiteral("106"));
    EXPECT_TRUE(QFileInfo::exists(comp->LangFileName()));
    EXPECT_EQ(comp->RegLang.rowCount(), int(comp->DicionarioPadrao().size()));
    EXPECT_FALSE(comp->LangNaoGravado);
    EXPECT_EQ(comp->ComboBoxLang2->currentIndex(), kLangEn);
    EXPECT_EQ(comp->ComboBoxLang2->itemText(kLangEn), QStringLiteral("English"));
    EXPECT_EQ(comp->ComboBoxLang2->itemText(kLangPt), QStringLiteral("Portuguese"));
    EXPECT_EQ(comp->BtnLangAplicar->text(), QStringLiteral("&Apply"));

    QWidget w;
    w.setWindowTitle(QStringLiteral("Reservas"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), &w);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &w);
    w.show();
    comp->CapturaTextosJanela(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Reservations"));
    EXPECT_EQ(cancelar->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(box->button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));

    const qv::fmt::FormatSettings& fs = qv::fmt::current();
    EXPECT_EQ(fs.longMonthNames.value(0), QStringLiteral("January"));
    EXPECT_EQ(fs.shortMonthNames.value(4), QStringLiteral("May"));
    EXPECT_EQ(fs.longDayNames.value(6), QStringLiteral("Saturday"));
    EXPECT_EQ(fs.shortDayNames.value(0), QStringLiteral("Sun"));
    const QDate sunday(2025, 1, 5);
    EXPECT_EQ(qv::fmt::formatDateTime(fs.longDateFormat, sunday),
              QStringLiteral("Sunday, 5 of January of 2025"));
    EXPECT_EQ(qv::fmt::formatDateTime(QStringLiteral("ddd mmm"), sunday),
              QStringLiteral("Sun Jan"));
}

// Portuguese chosen in the main window's language dialog re-texts the open windows at once, is
// remembered at the next start (in collect mode) and shows the restore button; restoring goes
// back to English.
TEST_F(WinLang, PortugueseIsAppliedAtOnceAndRememberedAtTheNextStart) {
    comp->InicializaLang();
    FakeMainWindow m;
    comp->CapturaTextosPrincipal(&m.w);
    comp->AtualizaBotoesLangPrincipal();
    EXPECT_EQ(m.hospedes->text(), QStringLiteral("Guests"));
    EXPECT_EQ(m.w.windowTitle(), QStringLiteral("Quarvel"));  // the name once
    EXPECT_TRUE(m.captButRest->isHidden());
    EXPECT_EQ(m.captButLang->icon().cacheKey(), comp->ListaBandeiras(kLangEn).cacheKey());

    auto& d = qvtest::dialogs();
    d.onExec(QStringLiteral("InputCombo"), [](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxLang2"));
        if (!combo) return int(QDialog::Rejected);
        combo->setCurrentIndex(kLangPt);
        return int(QDialog::Accepted);
    });
    d.answerMessage(mrOk);
    ASSERT_TRUE(comp->SelecionaLang());
    EXPECT_EQ(m.hospedes->text(), u8("Hóspedes"));
    EXPECT_EQ(m.usuario->text(), QStringLiteral("Usuário: joaquim"));  // the status bar is data
    EXPECT_FALSE(m.captButRest->isHidden());
    EXPECT_EQ(m.captButLang->icon().cacheKey(), comp->ListaBandeiras(kLangPt).cacheKey());
    EXPECT_EQ(m.refreshes, 1);  // the room board is rebuilt
    ASSERT_EQ(d.messagesShown().size(), 1);
    EXPECT_EQ(d.messagesShown()[0], u8("É preciso reabrir este programa para que a linguagem "
                                       "selecionada seja completamente assimilada!"));
    EXPECT_EQ(configLang(), QStringLiteral("28"));
    EXPECT_EQ(qv::fmt::current().longMonthNames.value(0), QStringLiteral("janeiro"));
    // Portuguese chosen again: the language in use needs no reopening, so nothing is said.
    ASSERT_TRUE(comp->SelecionaLang());
    EXPECT_EQ(d.messagesShown().size(), 1);
    EXPECT_EQ(comp->LangPadrao, kLangPt);

    reinicia();
    EXPECT_EQ(comp->LangPadrao, kLangPt);
    EXPECT_FALSE(comp->Assimilar);
    EXPECT_EQ(comp->ComboBoxLang2->currentIndex(), kLangPt);
    EXPECT_EQ(qv::fmt::current().longDayNames.value(0), QStringLiteral("domingo"));
    EXPECT_EQ(qv::fmt::current().shortMonthNames.value(2), u8("mar"));
    EXPECT_EQ(qv::fmt::formatDateTime(qv::fmt::current().longDateFormat, QDate(2025, 1, 5)),
              QStringLiteral("domingo, 5 de janeiro de 2025"));

    comp->CapturaTextosPrincipal(&m.w);
    comp->AtualizaBotoesLangPrincipal();
    EXPECT_FALSE(m.captButRest->isHidden());
    d.answerMessage(mrOk);
    comp->BtnLangRestaurarClick();
    EXPECT_EQ(comp->LangPadrao, kLangEn);
    EXPECT_EQ(comp->ComboIndex, kLangEn);
    EXPECT_EQ(comp->LangRestore, 0);
    EXPECT_EQ(m.hospedes->text(), QStringLiteral("Guests"));
    EXPECT_TRUE(m.captButRest->isHidden());
    EXPECT_FALSE(comp->BtnLangRestaurar->isEnabled());
    EXPECT_EQ(comp->ComboBoxLang2->currentIndex(), kLangEn);
    EXPECT_EQ(m.captButLang->icon().cacheKey(), comp->ListaBandeiras(kLangEn).cacheKey());
    EXPECT_EQ(configLang(), QStringLiteral("18"));
}

// The restore button shows exactly while the language is not English, however it was reached.
TEST_F(WinLang, TheRestoreButtonShowsExactlyOutsideEnglish) {
    FakeMainWindow m;
    comp->CapturaTextosPrincipal(&m.w);  // starts the language: English, quietly
    EXPECT_TRUE(comp->LangIniciado);
    EXPECT_EQ(comp->LangPadrao, kLangEn);
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
    EXPECT_EQ(m.refreshes, 0);
    comp->AtualizaBotoesLangPrincipal();
    auto& d = qvtest::dialogs();
    for (int lang : {kLangPt, 6, kLangEn, 42, kLangEn}) {
        d.answerMessage(mrOk);
        aplica(lang);
        EXPECT_EQ(m.captButRest->isHidden(), lang == kLangEn) << lang;
        EXPECT_EQ(comp->BtnLangRestaurar->isEnabled(), lang != kLangEn) << lang;
        EXPECT_EQ(comp->LangPadrao, lang);
    }
    // Cancelling the language dialog changes nothing, the combo included.
    d.onExec(QStringLiteral("InputCombo"), [](QDialog& dialog) {
        if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxLang2")))
            combo->setCurrentIndex(6);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(comp->SelecionaLang());
    EXPECT_EQ(comp->ComboBoxLang2->currentIndex(), kLangEn);
    EXPECT_EQ(comp->LangPadrao, kLangEn);
    EXPECT_TRUE(m.captButRest->isHidden());
}

// Arabic lays the windows out right to left, at once and at the next start; any other language
// left to right.
TEST_F(WinLang, ArabicLaysTheWindowsOutRightToLeft) {
    const int arabic = qv::ui::langIndex("ar");
    ASSERT_GE(arabic, 0);
    FakeMainWindow m;
    comp->CapturaTextosPrincipal(&m.w);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    auto& d = qvtest::dialogs();
    for (int lang : {arabic, kLangPt, arabic, kLangEn, arabic}) {
        d.answerMessage(mrOk);
        aplica(lang);
        EXPECT_EQ(QGuiApplication::layoutDirection(),
                  lang == arabic ? Qt::RightToLeft : Qt::LeftToRight)
            << lang;
        EXPECT_EQ(m.w.layoutDirection(), QGuiApplication::layoutDirection()) << lang;
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    reinicia();
    EXPECT_EQ(comp->LangPadrao, arabic);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// The dictionary version stamp: an older or missing stamp replaces the user's dictionary with
// the carried one and goes back to English; the current stamp keeps it.
TEST_F(WinLang, AnOlderDictionaryIsReplacedAndTheCurrentOneKept) {
    struct Case {
        const char* stamp;  // nullptr: absent
        bool kept;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"105", false}, Case{"106", true}}) {
        novo();
        dicionario({row("Salvar", "Save mine")}, QStringLiteral("6"));
        if (c.stamp)
            comp->WriteSetting(QStringLiteral("Config"), QStringLiteral("NewLang"),
                               QString::fromLatin1(c.stamp));
        else
            comp->RegIniCtrl.deleteKey(QStringLiteral("Config"), QStringLiteral("NewLang"));
        reinicia();
        const std::string what = c.stamp ? c.stamp : "absent";
        EXPECT_EQ(comp->ConfigText(QStringLiteral("NewLang")), QStringLiteral("106")) << what;
        if (c.kept) {
            EXPECT_EQ(comp->RegLang.rowCount(), 1) << what;
            EXPECT_EQ(comp->LangPadrao, 6) << what;
            EXPECT_EQ(configLang(), QStringLiteral("6")) << what;
        } else {
            EXPECT_EQ(comp->RegLang.rowCount(), int(comp->DicionarioPadrao().size())) << what;
            EXPECT_EQ(comp->LangPadrao, kLangEn) << what;
            EXPECT_EQ(configLang(), QStringLiteral("18")) << what;
        }
    }
}

// A dictionary that cannot be used leaves the program in Portuguese, silently, and the saved
// language is tried again at the next start; so does a saved language out of range.
TEST_F(WinLang, AnUnusableDictionaryFallsBackToPortuguese) {
    const auto onlyTitle = [this] {
        dicionario({row("Quarvel", "Quarvel")}, QStringLiteral("18"));
    };
    const auto unreadable = [this] {
        dicionario({}, QStringLiteral("18"));
        QFile f(comp->LangFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Portuguese\tEnglish\n");
    };
    for (const auto& make : {std::function<void()>(onlyTitle), std::function<void()>(unreadable)}) {
        novo();
        make();
        reinicia();
        EXPECT_EQ(comp->LangPadrao, kLangPt);
        EXPECT_FALSE(comp->Assimilar);
        EXPECT_EQ(configLang(), QStringLiteral("18"));
        EXPECT_EQ(comp->ComboBoxLang2->currentIndex(), kLangPt);
        EXPECT_EQ(qv::fmt::current().longMonthNames.value(0), QStringLiteral("janeiro"));
    }
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());

    novo();
    dicionario(testRows(), QStringLiteral("77"));
    reinicia();
    EXPECT_EQ(comp->LangPadrao, kLangEn);
}

// Installer mode reads the dictionary from the temporary folder; the save still goes to the data
// folder.
TEST_F(WinLang, InstallerModeReadsTheDictionaryFromTheTemporaryFolder) {
    comp->InstaladorAtivo = true;
    const QString temp = comp->LangArquivoInicio();
    EXPECT_NE(temp, comp->LangFileName());
    EXPECT_TRUE(QFileInfo::exists(temp));
    comp->InicializaLang();
    EXPECT_EQ(comp->RegLang.rowCount(), int(comp->DicionarioPadrao().size()));
    EXPECT_FALSE(QFileInfo::exists(comp->LangFileName()));
    ASSERT_TRUE(comp->BtnLangGravarClick());
    EXPECT_TRUE(QFileInfo::exists(comp->LangFileName()));
}

// The platform's standard dialog texts read Portuguese while the program does, and go back to
// the platform's own in another language.
TEST_F(WinLang, PlatformDialogTextsFollowPortuguese) {
    dicionario(testRows(), QStringLiteral("28"));
    comp->InicializaLang();
    QDialog dialog;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No |
                                         QDialogButtonBox::Cancel | QDialogButtonBox::Ok,
                                     &dialog);
    dialog.show();
    comp->CapturaTextosJanela(&dialog);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(box->button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(box->button(QDialogButtonBox::No)->text(), u8("&Não"));
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("&OK"));
    aplica(kLangEn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(box->button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));
    EXPECT_NE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancelar"));
}

// NotBrLang: the billing wording, menu item and option lines, the total edits and the state
// combos, by language and by the billing right.
TEST_F(WinLang, BrazilOnlyFeaturesFollowTheLanguageAndTheBillingRight) {
    ASSERT_TRUE(comp->CarregaLangArquivo());
    FakeMainWindow m;
    QWidget record;
    auto* total = new QLineEdit(&record);
    total->setObjectName(QStringLiteral("EditValor35"));
    record.show();
    m.estado->addItem(QStringLiteral("SP"));

    struct Case {
        int lang;
        bool right;
        const char* hint;
        const char* line;  // of every billing option line
        bool emissaoVisible;
        bool stateList;
    };
    const Case cases[] = {
        {kLangPt, true, "Emitir Boleto, Carnê ou Recibo", "Emitir Boleto, Carnê ou Recibo", true,
         true},
        {kLangEn, true, "Issue Payment Booklet or Receipt", "Emitir Carnê ou Recibo", false, false},
        {kLangPt, false, nullptr, "", true, true},
        {6, false, nullptr, "", true, false},
    };
    for (const Case& c : cases) {
        comp->LangPadrao = c.lang;
        comp->Assimilar = true;
        comp->ComboIndex = c.lang;
        m.emissao->setVisible(true);
        m.bitBtn20->setToolTip(QString());
        m.cobrancas->menuAction()->setEnabled(c.right);
        comp->NotBrLang();
        EXPECT_EQ(comp->NotBrCobranca, c.right) << c.lang;
        EXPECT_EQ(total->isEnabled(), c.right) << c.lang;
        EXPECT_EQ(m.bitBtn20->toolTip(), c.hint ? u8(c.hint) : QString()) << c.lang;
        EXPECT_EQ(comp->ListGroupBox.lines(QStringLiteral("PrintFechOPC")).value(22), u8(c.line));
        EXPECT_EQ(comp->ListGroupBox.lines(QStringLiteral("PrintListResOPC")).value(8), u8(c.line));
        EXPECT_EQ(comp->ListGroupBox.lines(QStringLiteral("PrintRecepOPC")).value(19), u8(c.line));
        EXPECT_EQ(m.emissao->isVisible(), c.emissaoVisible) << c.lang;
        EXPECT_EQ(m.estado->isEditable(), !c.stateList) << c.lang;
        EXPECT_EQ(m.estado->count(), c.stateList ? 27 : 0) << c.lang;
        EXPECT_EQ(m.estado->currentText(), QStringLiteral("SP")) << c.lang;  // the value stays
    }
}

// The data module's labels: tables, queries and MMultEntr are re-texted from the language they
// are written in; other in-memory tables keep theirs.
TEST_F(WinLang, TheDataModuleLabelsFollowTheLanguage) {
    dicionario(testRows(), QStringLiteral("28"));
    comp->InicializaLang();
    TDM dm;
    dm.MMultEntr.open();
    dm.RegMap.open();
    dm.MMultEntr.field(QStringLiteral("Situacao")).setDisplayLabel(u8("Situação"));
    const QString before = dm.MMultEntr.field(QStringLiteral("ENT_CODENTRADA")).displayLabel();
    ASSERT_EQ(dm.RegMap.field(QStringLiteral("LNome")).displayLabel(), QStringLiteral("Nome"));

    comp->CapturaTextosModulo(&dm.Datasets, kLangPt);  // collect mode: field names are registered
    EXPECT_TRUE(registered().contains(before));

    comp->Assimilar = true;
    comp->ComboIndex = kLangEn;
    comp->CapturaTextosModulo(&dm.Datasets, kLangPt);
    EXPECT_EQ(dm.MMultEntr.field(QStringLiteral("Situacao")).displayLabel(),
              QStringLiteral("Status"));
    EXPECT_EQ(dm.RegMap.field(QStringLiteral("LNome")).displayLabel(), QStringLiteral("Nome"));
    comp->LangPadrao = kLangEn;
    comp->ComboIndex = kLangPt;
    comp->CapturaTextosModulo(&dm.Datasets, kLangEn);
    EXPECT_EQ(dm.MMultEntr.field(QStringLiteral("Situacao")).displayLabel(), u8("Situação"));
    comp->CapturaTextosModulo(nullptr, kLangEn);  // no module: nothing to do
}

namespace {

bool sameRows(const std::vector<LangRow>& a, const std::vector<LangRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Traduzido != b[i].Traduzido || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

// A data folder's first start takes the carried dictionary as its workbook reads back and
// writes the workbook and its cache beside the start: the next start reads that cache as it is
// and holds the same rows.
TEST_F(WinLang, AFirstStartHoldsTheCarriedDictionaryAsTheWorkbookWrittenBesideItReadsBack) {
    const QString cache = qv::ui::langCacheFile();
    comp->InicializaLang();
    const std::vector<LangRow> first = comp->RegLang.rows();
    ASSERT_GT(first.size(), 250u);
    const auto fromFile = qv::ui::readLangFile(comp->LangFileName());  // once the write ended
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_TRUE(sameRows(first, *fromFile));
    QFile written(cache);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();

    reinicia();
    EXPECT_TRUE(sameRows(comp->RegLang.rows(), first));
    QFile again(cache);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);  // read, not written again
}

// A start reads the dictionary through its cache in the data folder; a cache that is missing,
// made from an earlier dictionary (of another size or of the same size) or damaged gives the same
// rows and texts as the dictionary itself, and is written again.
TEST_F(WinLang, TheDictionarysCacheStaleMissingOrDamagedShowsWhatTheDictionaryHolds) {
    std::vector<LangRow> later = testRows();
    later[5].text[std::size_t(kLangEn)] = QStringLiteral("Void");  // "Livre", as long as "Free"
    std::vector<LangRow> longer = later;
    longer.push_back(row("Ocupação", "Occupancy"));
    const QString cache = qv::ui::langCacheFile();
    // The cache's bytes changed at `at` (or cut there), its closing checksum (CRC-32) made to
    // match again when `summed`.
    const auto rewrite = [&](qsizetype at, const QByteArray& bytes, bool cut, bool summed) {
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        ASSERT_GT(all.size(), at + 4);
        all = cut ? all.left(at) : all.replace(at, bytes.size(), bytes);
        if (summed) {
            all.chop(4);
            const uLong sum =
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(all.constData()),
                      uInt(all.size()));
            char le[4];
            qToLittleEndian(quint32(sum), le);
            all.append(le, 4);
        }
        f.resize(0);
        f.seek(0);
        f.write(all);
    };
    const struct {
        const char* name;
        std::vector<LangRow> now;  // the dictionary at the second start
        std::function<void()> spoil;
    } cases[] = {
        {"missing", testRows(), [&] { ASSERT_TRUE(QFile::remove(cache)); }},
        {"stale, the dictionary grew", longer, [&] { dicionario(longer, QStringLiteral("18")); }},
        {"stale, the same size", later, [&] { dicionario(later, QStringLiteral("18")); }},
        {"a byte of a phrase changed", testRows(), [&] { rewrite(200, "#", false, false); }},
        {"cut short", testRows(), [&] { rewrite(120, {}, true, false); }},
        {"empty", testRows(), [&] { rewrite(0, {}, true, false); }},
        // 60 header bytes, then the first row's flag and its first phrase's length (4 bytes each).
        {"a length past the end, checksum kept", testRows(),
         [&] { rewrite(64, "\xff\xff\xff\x7f", false, true); }},
        {"a length just past the end, checksum kept", testRows(),
         [&] { rewrite(64, QByteArray("\x00\x00\x01\x00", 4), false, true); }},
        {"a flag that is no flag, checksum kept", testRows(),
         [&] { rewrite(60, "\x07", false, true); }},
        {"a row count past the rows, checksum kept", testRows(),
         [&] { rewrite(56, "\xff\xff\x00\x00", false, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        novo();
        QFile::remove(cache);
        dicionario(testRows(), QStringLiteral("18"));
        reinicia();
        ASSERT_TRUE(QFileInfo::exists(cache));
        c.spoil();
        QFile spoilt(cache);
        const QByteArray before = spoilt.open(QIODevice::ReadOnly) ? spoilt.readAll() : "";
        spoilt.close();

        reinicia();
        const auto fromFile = qv::ui::readLangFile(comp->LangFileName());
        ASSERT_TRUE(fromFile.has_value());
        EXPECT_TRUE(sameRows(comp->RegLang.rows(), *fromFile));
        EXPECT_EQ(comp->LangPadrao, kLangEn);
        for (const LangRow& r : c.now)
            EXPECT_EQ(comp->CadastraLang(r.text[std::size_t(kLangPt)], kLangPt, true),
                      r.text[std::size_t(kLangEn)]);

        QFile again(cache);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_NE(again.readAll(), before);  // written again
        EXPECT_EQ(again.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
}

// A start from a sound cache leaves it as it is and answers every language's phrases from it as
// the dictionary holds them (cells empty, full, in the last column); the table's rows, asked for
// or added to, are the dictionary's too.
TEST_F(WinLang, ASoundCacheAnswersEveryLanguageAsTheDictionaryHoldsIt) {
    using qv::ui::kLangColumns;
    std::vector<LangRow> rows = testRows();
    for (int r = 0; r < 6; ++r) {
        LangRow extra;
        extra.Traduzido = r % 2 == 0;
        for (int l = 0; l < kLangColumns; ++l)
            if ((r + l) % 3 != 0)
                extra.text[std::size_t(l)] = QStringLiteral("%1 %2 ")
                                                 .arg(QString::fromLatin1(qv::ui::langInfo(l).code))
                                                 .arg(r)
                                                 .repeated(1 + (r * l) % 7);
        extra.text[std::size_t(kLangPt)] = QStringLiteral("Frase %1").arg(r);
        rows.push_back(extra);
    }
    rows.back().text[std::size_t(kLangEn)] = QString(qv::ui::kPhraseLength, QChar(0x00e9));
    const QString cache = qv::ui::langCacheFile();
    QFile::remove(cache);
    dicionario(rows, QStringLiteral("18"));
    reinicia();
    QFile written(cache);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();

    reinicia();
    QFile again(cache);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);  // read, not written again
    const auto fromFile = qv::ui::readLangFile(comp->LangFileName());
    ASSERT_TRUE(fromFile.has_value());
    const int n = int(fromFile->size());
    ASSERT_EQ(comp->RegLang.rowCount(), n);
    for (int l = 0; l < qv::ui::kLangLists; ++l)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(comp->ListLang.phrase(l, i), (*fromFile)[std::size_t(i)].text[std::size_t(l)])
                << "language " << l << ", row " << i;
    EXPECT_EQ(comp->CadastraLang(u8("Frase 5"), kLangPt, true), rows.back().text[kLangEn]);
    EXPECT_TRUE(sameRows(comp->RegLang.rows(), *fromFile));

    comp->Assimilar = false;
    comp->CadastraLang(u8("Uma frase nova"), kLangPt);
    ASSERT_EQ(comp->RegLang.rowCount(), n + 1);
    EXPECT_EQ(comp->RegLang.row(n).text[std::size_t(kLangPt)], u8("Uma frase nova"));
    EXPECT_TRUE(
        sameRows({comp->RegLang.rows().begin(), comp->RegLang.rows().begin() + n}, *fromFile));
    EXPECT_EQ(comp->ListLang.phrase(kLangPt, n), u8("Uma frase nova"));
}

// Qt's own texts (its file dialog here) follow the interface language: Brazilian Portuguese at
// a start in Portuguese, German after a switch, Qt's English for a language Debian ships no Qt
// translation of (Swahili), and German again: each switch loads the language's own file.
TEST_F(WinLang, QtsOwnTextsFollowTheInterfaceLanguage) {
    const char* const source = "Look in:";
    const auto qtText = [&] { return QCoreApplication::translate("QFileDialog", source); };
    const auto shipped = [&](const QString& code) {
        QTranslator t;
        EXPECT_TRUE(t.load(QLocale(code), QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            << "Qt's translation of " << code.toStdString() << " (qt6-translations-l10n)";
        return t.translate("QFileDialog", source);
    };
    const QString portuguese = shipped(QStringLiteral("pt_BR"));
    const QString german = shipped(QStringLiteral("de"));
    ASSERT_FALSE(portuguese.isEmpty());
    ASSERT_FALSE(german.isEmpty());
    ASSERT_NE(portuguese, german);

    dicionario(testRows(), QStringLiteral("28"));
    comp->InicializaLang();
    EXPECT_EQ(qtText(), portuguese);
    EXPECT_TRUE(comp->QtTranslationFile().endsWith(QStringLiteral("qt_pt_BR.qm")))
        << comp->QtTranslationFile().toStdString();
    const struct {
        const char* code;
        QString text;
        const char* file;  // empty: none
    } steps[] = {{"de", german, "qt_de.qm"}, {"sw", u8(source), ""}, {"de", german, "qt_de.qm"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.code);
        aplica(qv::ui::langIndex(s.code));
        EXPECT_EQ(qtText(), s.text);
        EXPECT_EQ(QFileInfo(comp->QtTranslationFile()).fileName(), QLatin1String(s.file));
    }
}

// A word of two senses shown in Portuguese ("Entrada" for the stock's entry and for the guest's
// arrival) goes to each sense's translation at a switch and comes back as the word: the item made
// from the stock's phrase remembers it.
TEST_F(WinLang, EachSenseOfAShownWordFollowsASwitchToItsOwnTranslation) {
    std::vector<LangRow> rows = testRows();
    rows.push_back(row("Entrada", "Arrival"));
    rows.push_back(row("Entrada|estoque", "Stock In"));
    dicionario(rows, QStringLiteral("28"));
    comp->InicializaLang();
    ASSERT_EQ(comp->LangPadrao, kLangPt);
    QWidget w;
    auto* combo = new QComboBox(&w);
    combo->addItems({qv::ui::lang(u8("Entrada|estoque")), qv::ui::lang(u8("Entrada"))});
    qv::ui::rememberBase(combo, QStringLiteral("item:0"), u8("Entrada|estoque"),
                         combo->itemText(0));
    auto* label = new QLabel(qv::ui::lang(u8("Entrada")), &w);
    w.show();  // a switch re-texts the open windows
    comp->CapturaTextosJanela(&w);
    const auto shown = [&] {
        return QStringList{combo->itemText(0), combo->itemText(1), label->text()};
    };
    EXPECT_EQ(shown(), (QStringList{u8("Entrada"), u8("Entrada"), u8("Entrada")}));
    aplica(kLangEn);
    EXPECT_EQ(shown(), (QStringList{u8("Stock In"), u8("Arrival"), u8("Arrival")}));
    aplica(kLangPt);
    EXPECT_EQ(shown(), (QStringList{u8("Entrada"), u8("Entrada"), u8("Entrada")}));
    aplica(kLangEn);
    EXPECT_EQ(shown(), (QStringList{u8("Stock In"), u8("Arrival"), u8("Arrival")}));
}
