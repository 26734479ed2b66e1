#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/Part.h"

class QPrinter;

namespace qv::db {
class Dataset;
}
namespace qv::models {
class DbGrid;
}
namespace qv::report {
class BandContext;
class Designer;
struct Document;
}  // namespace qv::report

// Members of the operations form that belong to the reports: printing a document or opening its
// designer (LoadDoc), the layout files and the Layouts menu, the print settings, the stay
// reports, the period dialog and the free report designer.
class CompReports : public qv::Part<CompReports> {
public:
    CompReports();
    virtual ~CompReports();
    CompReports(const CompReports&) = delete;
    CompReports& operator=(const CompReports&) = delete;

    // ---- layout documents
    QString DocName;              // the document printed or edited last
    bool LayoutAlterado = false;  // a layout was opened, saved or switched in the designer
    // Prints the document of a designer on the device of the print settings, or (preview) opens
    // the designer. The document's normal layout file is written once, and its default
    // personalised layout loaded when there is one.
    void LoadDoc(const QString& designer, bool preview);
    // The designer's close, open and save commands, and the two items of its Layouts menu.
    void DocClose(qv::report::Designer& designer);
    void OpenDoc(qv::report::Designer& designer);
    // Saves to the layout's file; the normal file and a file without a folder are never written
    // over: the name is asked instead (saveAs always asks it).
    void SaveDoc(qv::report::Designer& designer, bool saveAs = false);
    void DocNormalClick(qv::report::Designer& designer);
    void DocPersonalClick(qv::report::Designer& designer);
    // "Impressão": where the reports go (preview, printer, PDF file).
    void PrintConfigExecute();

    QString DocsFolder() const;                       // the data folder's "Docs"
    QString ArquivoNormal(const QString& doc) const;  // Docs + the document + ".dft"
    QString ArquivoPDF() const;                       // "Report.pdf" in the data folder
    QString ArquivoConfigDesigner() const;            // "QuarvelPrt.ini" in the config folder
    // Where printing goes; null: the system's default printer.
    QPrinter* DefaultPrinter = nullptr;

    // ---- stay reports
    void MenuRelatGeralRecepOPCExecute();
    // The stay reports of the board's room.
    void RelatGeralRecepOPC();
    // The same for the stay named by its key, whatever dataset is open (the check-out's reports
    // of the stay it closed).
    void RelatGeralRecepOPC(const QString& entrada);
    // How many times the stay reports were asked for in this run.
    int RelatGeralRecepOPCCalls = 0;
    // "Relatórios" of the closings list.
    void BuscFechEntrUserButton2Click();
    void NotHospCobrExecute();
    void NotHospCobrPendExecute();
    // The bill of a closed stay or of a row of the multi-room window; the mode is in GBDItem1.
    // In a batch (several rows ticked, RegSelect the row's place) a stay without a bill is kept
    // for the batch's one message and the others print.
    void NotHospCobrFechExecute();
    // One bill of a batch: the first row starts it, the last sends the bills gathered to the
    // device of the print settings as one document.
    void ImprimeNotasLote(const QString& report, qv::models::DbGrid* grid, int last, int current);
    // The end of a batch: one message names the stays it found without a bill, then the bills
    // gathered go to the device. Nothing of the batch is kept.
    void FechaLote();
    // Forgets what a batch gathered (its start, and an end that did not print).
    void DescartaLote();
    QWidget* MostraHintWindow(QWidget* window, const QString& text);
    void FichHospExecute();
    void FichHospFechExecute();
    void NotLigExecute();
    void NotBarExecute();
    void NotAcreDescExecute();
    void NotPagPendExecute();
    void NotPagAdiantExecute();
    bool ProcessaNotSQLExecute();
    // The empty-board question (the front desk's when it is installed).
    void MsgTBRecep();

    // ---- band computations (attached by the report form)
    // The bill's stay amount, quantity and rate by the stay's kind of calculation.
    static void ppSummaryBand7BeforePrint(qv::report::BandContext& ctx);
    // The room of the stay lists (render parameter "ApartamentoContexto").
    static void ppHeaderBand10BeforePrint(qv::report::BandContext& ctx);
    // The unit of a consumption line on the coupon.
    static void ppDetailBand43BeforePrint(qv::report::BandContext& ctx);
    // The hotel's tax numbers: captions blank outside Portuguese; hidden unless the currency is
    // the real.
    static void RegraCGCIE(qv::report::BandContext& ctx);

    QPointer<QWidget> WinMultApart;                   // the multi-room window, while it exists
    QPointer<qv::models::DbGrid> WinMultApartDBGrid;  // its grid
    int RegSelect = 0;                                // the row of a job being printed
    std::unique_ptr<qv::report::Document> NotasLote;  // the bills of a batch so far
    QStringList NotasAusentes;  // its stays found without a bill, as "'guest' / 'room'"

    // ---- the hotel's lists (each: gate, option list, query, empty -> notice, print)
    // Reception: daily control, occupied rooms, the day's and the shift's movement, availability.
    void MenuRelatCtrlDiarioOPCExecute();
    void MenuRelatApartOcupOPCExecute();
    void MenuRelatMovDiaOPCExecute();
    void MenuRelatMovTurnoOPCExecute();
    // The departures of [inicio, fim] (a shift: to the minute; a day period: by dates) with the
    // option of PrintMovDiaOPC, the calls and consumption total and the rooms occupied now.
    void RelatMovimento(bool turno, const QDateTime& inicio, const QDateTime& fim, int opcao);
    void MenuRelatApartDispoOPCExecute();
    // The rooms busy in a period to the minute (the front desk's rule, installed by the shell).
    std::function<QSet<QString>(const QDateTime&, const QDateTime&)> QuartosOcupados;
    // Guests: the list (modo 7 to 10: birthdays of GBDItem3/GBDItem4; any other: the list
    // options), birthdays, the guest lookup's reports, the search windows, history and labels.
    void MenuRelatHospOPCExecute(int modo = -1);
    void MenuRelatAniverOPCExecute();
    void BuscHospUserButton2Click();
    void SelFichHistHospExecute();
    void MenuRelatEtiqExecute();
    void MenuRelatHistHospOPCExecute();
    void MenuRelatEtiqCliExecute();
    // Registers and stock.
    void MenuRelatApartOPCExecute();
    void MenuRelatCategOPCExecute();
    void MenuRelatProdOPCExecute();
    void MenuRelatMovProdOPCExecute();
    void BuscMercUserButton2Click();
    void MenuRelatLigOPCExecute();
    void MenuRelatBarOPCExecute();
    // Reservations: the list and the card of the reservation current in the reservations window.
    void MenuRelatResOPCExecute();
    void FichResExecute(int modo);
    // The amount in words while the currency is the real; empty otherwise.
    static QString ValorExtensoMoeda(double valor);

    // ---- band computations of the lists (attached by the report form)
    static void CtrlDiarioInicio(qv::report::BandContext& ctx);
    static void ppDetailBand1BeforePrint(qv::report::BandContext& ctx);
    static void CtrlDiarioFormaPagto(qv::report::BandContext& ctx);
    static void ppDetailBand6BeforePrint(qv::report::BandContext& ctx);
    static void ppDetailBand20BeforePrint(qv::report::BandContext& ctx);
    static void ppDetailBand29BeforePrint(qv::report::BandContext& ctx);
    static void ppDetailBand13BeforePrint(qv::report::BandContext& ctx);
    static void RBListProdBeforePrint(qv::report::BandContext& ctx);
    static void ParametrosTexto(qv::report::BandContext& ctx);
    static void ppDetailBand79BeforePrint(qv::report::BandContext& ctx);
    static void ppDetailBand80BeforePrint(qv::report::BandContext& ctx);

    // ---- period
    // "Intervalo de Tempo": the period record MDateTime (open) edited; true on OK.
    bool DateTimeDialog();

    // ---- free report designer
    void EditRelatExecute();
    void FiltrarRegClick();

private:
    // The Layouts menu shows which layout the designer holds; what the report keeps when the
    // designer closes with changes not saved.
    void MarcaLayout(qv::report::Designer& designer);
    void Limpo(qv::report::Designer& designer);
    // The free designer's data set of an option of PrintEditRelatOPC, as the reports' own copy.
    qv::db::Dataset* DadosEditor(int option, bool forFilter, QString* pipeline);
    // LoadDoc's steps before printing: the normal file written once, the personalised layout.
    void PreparaDoc(const QString& report);
    void Imprime(const QString& report);
    // Sends a document to the device of the print settings: preview, printer or PDF.
    void Envia(const qv::report::Document& doc);
    // The multi-room row whose bill is printed: "'guest' / 'room'".
    QString EstadiaDoLote() const;
    // The option list's choice as the line of the list (lines emptied are skipped when shown).
    int LinhaEscolhida(const QString& key, int shown) const;
    // Empties the lines of options whose actions are not installed.
    void OcultaOpcoes(const QString& key, const std::vector<std::pair<int, const char*>>& lines);
    // Offers the invoicing-system export as the list's last choice; that choice's line index.
    int OfereceFiscal(const QString& key);
    void RunAction(const char* name);
    // The charge notes and the pending bill of an option of the stay lists; false for another.
    bool NotaDaEstadia(int i);
    void Notas(const std::function<bool()>& sql, qv::db::Dataset& data, const QString& designer,
               int printIndex);
    // The lists' common end: hotel record, skins off, print or design, skins on.
    void ImprimeLista(const QString& designer, bool preview);
    void RegistraListas();
    struct State;
    std::unique_ptr<State> d;
};
