#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Part.h"
#include "ui/LangTable.h"
#include "ui/OptionLists.h"
#include "ui/Traduz.h"
#include "ui/UiEvents.h"

class QComboBox;
class QLabel;
class QStatusBar;
class QWidget;

// Named arguments of the shared dialogs: callers name them, so that no order can be mixed up.

struct GroupBoxArgs {
    QString key{};          // the option list of ListGroupBox
    int slot = 1;           // 1 stores the choice in GBDItem1, any other value in GBDItem2
    int initialIndex = 0;   // the choice selected when the dialog opens; out of range: none
    QList<int> disabled{};  // choices shown but not selectable (an initial one moves to the next)
};

struct InputEditArgs {
    QString caption{};
    QString prompt{};
    QString editMask{};    // classic edit mask ("!99/99/9999;1;_"); empty for none
    QChar passwordChar{};  // null for plain text
};

struct InputComboArgs {
    QString caption{};
    QString prompt{};
    QStringList items{};              // used when no combo box is lent
    QComboBox* comboClone = nullptr;  // an existing combo box shown in the dialog and given back
};

struct MessageBoxTimerArgs {
    QString message{};
    QString title{};
    int kind = mtConfirmation;
    TMsgDlgButtons buttons = mbYesNo;
    int seconds = 0;               // 0: no countdown
    bool showProgressBar = false;  // shows the countdown
    int defaultButton = mrNo;      // the focused button's result; also the countdown's answer
};

struct SelecionaDataArgs {
    bool first = true;  // the start date (else the end date, not before the start date)
    bool withTime = false;
    QDateTime startDate{};  // the start date an end date is checked against; invalid: DataFirst
};

struct PeriodoArgs {
    QDateTime data{};  // the first emission's date
    int periodo = 0;   // period code 0 to 7
    int emissoes = 1;  // the 1-based number of the emission
};

struct CompUiPrivate;

// Members of the operations form that belong to translation and the shared dialogs.
class CompUi : public qv::Part<CompUi> {
public:
    CompUi();
    virtual ~CompUi();

    // ---- translation ----

    // The one translation call: the text in the current interface language; in the base
    // language (or for a phrase not known yet) the text itself, registered when new.
    QString CadastraLang(const QString& text, int sourceLang = 28);
    // Texto written in language Campo; Assimilando is the field Assimilar in every call.
    QString CadastraLang(const QString& Texto, int Campo, bool Assimilando);

    int LangPadrao = 18;     // the interface language
    int Langpt = 28;         // the base language, Portuguese
    bool Assimilar = false;  // translate mode (set by the first language apply)
    int ComboIndex = 18;     // the target language of translate mode
    int LangRestore = 0;     // 18 while "Restaurar" applies English; else 0

    qv::ui::LangTable RegLang;     // the translation table
    qv::ui::PhraseLists ListLang;  // the phrase lists and ListLangPadrao
    bool LangNaoGravado = false;   // the table has changes not saved to lang.xls

    // lang.xls in the data folder, once a write of it begun by GravaLangEmSegundoPlano has ended.
    QString LangFileName() const;
    // Writes lang.xls and its cache from `rows` (the rows the workbook reads back as) on a worker;
    // whoever then asks for the workbook's name waits for the write, as does the end of this part.
    void GravaLangEmSegundoPlano(const QString& file, std::vector<qv::ui::LangRow> rows);
    void AguardaLangEmSegundoPlano() const;  // the write above ended, if one was begun
    // Replaces RegLang by the rows of a dictionary file; a file that cannot be read is reported
    // (problem message) and changes nothing.
    bool ImportaLang(const QString& fileName);
    void CarregaListLang();  // the phrase lists afresh from RegLang
    // Saves lang.xls from RegLang (the lists are rebuilt first); reports a failure.
    bool BtnLangGravarClick();
    // Registers what TraduzTexto collected (Resgata) and reloads ListLangPadrao.
    void ResgataCarregaLangListas(bool Resgata);
    bool GetFecharAgora() const;
    // The default dictionary (file store item 13).
    std::vector<qv::ui::LangRow> DicionarioPadrao() const;
    // Writes lang.xls from the default dictionary when it is missing; false when it cannot.
    bool GravaLangPadraoSeAusente();
    // The dictionary part of the language start-up: lang.xls written when missing, read into
    // RegLang, the lists built, ListLangPadrao loaded; nothing unsaved.
    bool CarregaLangArquivo();

    // ---- option and input dialogs ----

    TListGroupBox ListGroupBox;      // the option lists
    int GBDItem1 = 0, GBDItem2 = 0;  // the last choices of the option dialog (0-based)
    int GBDItem3 = 0, GBDItem4 = 0;  // day and month of the birthday dialog

    // The option dialog of a list; OK stores the choice in the slot asked and answers true;
    // Cancel answers false and stores nothing. OK stays disabled until something is chosen.
    bool GroupBoxDialog(const GroupBoxArgs& args);
    // True on OK, with value holding the text typed (at most 255 characters).
    bool InputEdit(const InputEditArgs& args, QString& value);
    // The text chosen; empty when cancelled.
    QString InputCombo(const InputComboArgs& args);
    // A message with a default button and an optional countdown that answers it.
    int MessageBoxTimer(const MessageBoxTimerArgs& args);
    // Closes and frees a hint window (the batch-printing hint).
    void LiberaHintWindow(QWidget* HintWindow);

    // ---- dates ----

    QDateTime DataFirst, DataLast;  // the interval last chosen; invalid: none yet
    // Asks the start and then the end date; only when both are answered with OK are DataFirst
    // and DataLast set and the answer true.
    bool SelecionaIntervaloDatas();
    QDateTime SelecionaData(const SelecionaDataArgs& args);  // invalid when cancelled
    bool SelecionaDiaMes(bool comDia);
    // The date of emission n of a series: periods 1 and 2 move by 7 and 15 days, 3 to 7 by 1, 2,
    // 3, 6 and 12 months (the day lowered to the month's last day); other codes change nothing.
    QDateTime RetornaDataPeriodo(const PeriodoArgs& args) const;
    // The period names of codes 0 to 7, translated.
    QStringList PeriodoNomes();

    // ---- currency and date formats ----

    QString CurrencySimbol;  // empty when never configured
    QString CurrencyPosic;   // "0" before the amount, "1" after; empty when never configured
    QString DataFormato = QStringLiteral("dd/MM/yyyy");

    static const QStringList& CurrencySymbols();  // the symbols offered
    static const QStringList& DateFormats();      // the date formats offered
    void CoinSimbolDateFormatWin(bool Coin);
    void AplicaFormatoMoeda(const QString& Formato = {});
    void AplicaFormatoData(const QString& Formato);
    // Two decimals, thousands separators and the configured symbol before ("0") or after it;
    // without a symbol, the platform's currency text.
    QString FormataMoeda(double Valor) const;

    // ---- notices ----

    void MsgNotRelat();
    void MsgNotList();
    void MsgNotOcup();
    void MsgNotItem();
    void MsgNotPreench();
    void MsgConcluido();
    void MSGNotFileExists(const QString& NomeArq);

    // ---- skins, calculator and hint line ----

    // The skin is a Qt style sheet for the whole program. Around reports it is taken off, so that
    // previews and printed pages show the plain look.
    struct TSkinData {
        QString fileName;
        QString styleSheet;
        bool active = false;
    } SkinData;
    QString AbrirSkinDialogDir;  // the folder the skin dialog opens in
    // Loads a style sheet file as the skin of the program. False (skin off) when it cannot be read.
    bool CarregaSkin(const QString& path);
    void DesativaSkins();   // before a report
    void AtivaSkins();      // after it
    void ConfigSkin();      // the command "Skins"
    void DescarregaSkin();  // the skin off, for good

    void MenuUtilCalc();  // the calculator
    std::optional<double> Calculadora(double value, QWidget* parent = nullptr);

    // The status bar that shows the hints (the main window's); panel, when given, is the
    // label that shows them, else the bar's message.
    void SetBarraDicas(QStatusBar* bar, QLabel* panel = nullptr);
    // What the hint line shows for a hint (the user line when it is empty).
    void ApplicationEventsShowHint(const QString& hint);

    // What the formats announce (the room board and the reports listen).
    qv::ui::UiEvents& uiEvents();

    // ---- actions another part installs (BotaoGrid, MenuRelatCategOPC, BaixarSkins, ...): code
    // below that part runs them by name; the buttons bound to them are enabled only while they
    // exist
    void RegistraAcao(const QString& name, std::function<void()> run);
    bool AcaoDisponivel(const QString& name) const;
    void ExecutaAcao(const QString& name);

private:
    void AtualizaRegLang(const QString& phrase);
    void MostraAviso(const char* name, const char* caption, const char* text);
    std::unique_ptr<CompUiPrivate> d;
};
