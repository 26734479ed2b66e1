#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/system/Part.h"
#include "ui/NamedWindows.h"
#include "windows/records/RecordSpecs.h"

class QDialog;
class QToolButton;
class QWidget;

namespace qv::db {
class Dataset;
class DataSource;
class Field;
}  // namespace qv::db
namespace qv::models {
class DbGrid;
}
namespace qv::records {
class TwwLookupDlg;
}
namespace qv::widgets {
class DbEdit;
class DbImage;
}  // namespace qv::widgets

struct CompRecordsPrivate;

// Members of the operations form: the lookup and record windows. Every window is a QDialog named
// after its component and run through the dialog host.
class CompRecords : public qv::Part<CompRecords>, public qv::ui::NamedWindows {
public:
    CompRecords();
    virtual ~CompRecords();
    CompRecords(const CompRecords&) = delete;
    CompRecords& operator=(const CompRecords&) = delete;

    // ---- lookup windows
    // Runs a lookup window (BuscCateg, BuscPacote, ...) over its dataset, which must be open; on
    // OK the dataset stays on the chosen record and the answer is true.
    bool ExecuteLookup(const QString& name) override;
    // The same with another caption (as shown, not translated); empty: the window's own.
    bool ExecuteLookup(const QString& name, const QString& caption);
    // The same for a lookup window described by the caller; prepare, when given, adjusts the
    // window before it is initialised and shown.
    bool ExecuteLookup(const qv::records::LookupSpec& def,
                       const std::function<void(qv::records::TwwLookupDlg&)>& prepare = {});
    const qv::records::LookupSpec* LookupSpecOf(const QString& name) const;
    const qv::records::LookupComboSpec* LookupComboSpecOf(const QString& name) const;
    // Adds a lookup combo of a part's record windows (or replaces the one of that name).
    void RegisterLookupCombo(const qv::records::LookupComboSpec& def);
    // Replaces the handler of a user button (1 or 2) of a lookup window or combo.
    void SetUserButton(const QString& lookup, int button, std::function<void()> onClick);
    // Changes the caption (as written) of a lookup or record window for its next runs.
    void SetCaption(const QString& window, const QString& caption);
    // Run on a lookup window after the shared initialisation (a part's own cell painter).
    void SetLookupInit(const QString& lookup, std::function<void(QDialog*)> init);

    // ---- record windows
    void RegisterRecordView(const qv::records::RecordViewSpec& def);
    const qv::records::RecordViewSpec* RecordViewSpecOf(const QString& name);
    // Every record window registered (the registers' included), by name.
    QStringList RecordViewNames();
    // The data source a registered record window shows; null when unknown.
    qv::db::DataSource* RecordViewSource(const QString& name);
    // Runs a record window over its data source (its dataset must be open). Returns the dialog
    // result.
    int ExecuteRecordView(const QString& name) override;
    // The same for a window without a registered layout: every visible field of the source.
    int ExecuteRecordView(const QString& name, const QString& caption, qv::db::DataSource* source);
    bool RecordViewOpen(const QString& name) const;
    // Run on a record window after the shared initialisation (a part's own controls and rules).
    void SetRecordViewInit(const QString& window, std::function<void(QDialog*)> init);
    // The label a record window gives a column of a table (as written, untranslated); empty when
    // no window shows it.
    QString RotuloJanela(const QString& tabela, const QString& campo) override;

    // ---- shared handlers of the lookup and record windows
    void BuscHospInitDialog(QDialog* Dialog);
    void LookupDlgActivate(QDialog* Dialog);
    void BotaoGridClick(QToolButton* button);
    void EditRegEntrBeforeCreateControl(QDialog* Form, qv::db::Field* curField, bool& Accept);
    void EditRegEntrInitDialog(QDialog* Form);
    void AjustaBotoesRecordView(QDialog* Form);
    void RecordViewDestroy(QDialog* Form);
    void EditRegEntrAfterCreateControl(QDialog* Form, qv::db::Field* curField, QWidget* Control);
    void EditRegBarAfterCreateControl(QDialog* Form, qv::db::Field* curField, QWidget* Control);
    // Grows a window with the main window when its screen fitting (Config/ResizeForms "0") is on.
    void CalculaTamanhoJanela(QWidget* Form);
    // After a "+" lookup of packages, payment methods or units: writes the chosen code into the
    // record being edited ("TBPacotes", "TBFPagto" or "TBUnidMed").
    void AssignLookUpCombo(const QString& Tabela);
    // The grid of the window the user works in (a search window's NJGrid, else the active lookup
    // window's grid); null when there is none, and then the callers must not run.
    qv::models::DbGrid* GetActiveGrid();
    qv::db::Dataset* GetActiveDataSet();
    // The open window of a class (by class or object name): for lookup windows the active one
    // first, otherwise the last one; null when none.
    QWidget* GetFormIndex(const QString& windowClass);
    // The first grid of a window; null when it has none.
    qv::models::DbGrid* GetGridIndex(QWidget* window);

    // ---- controls of the operations form lent to the record windows
    qv::widgets::DbEdit* PostalEdit(int n);  // DBEdit3 .. DBEdit13
    // The lookup button of postal-code edit n: the address of the code typed into the four
    // address fields of the edit's record (qv::utilities::PegaCEP, overwriting).
    bool DBEdit3ButtonClick(int n);
    qv::widgets::DbImage* DBImageLogo();
    qv::widgets::DbImage* DBImageFoto();
    // A control kept by the operations form to be lent (the front desk adds its own); null when
    // unknown. The controls are made when the first is asked for.
    QWidget* LentControl(const QString& name);
    void AddLentControl(const QString& name, QWidget* control, const QStringList& borrowers);
    // Run once when the lent controls are made: another part adds its own then.
    void AddLender(std::function<void()> makeControls);

    // ---- the Brazil-only fields
    // The regional currency: Config/MoedaRegional, else the system locale's symbol, else "R$".
    QString MoedaRegional() const;
    // CPF, identity, CNPJ, state registration, postal-code buttons: shown only with the currency
    // "R$" and the base language.
    bool CamposBrasileiros() const;
    bool IdiomaBase() const;

    // The docking of the stay windows (the front desk's EditRegFechEntrInitDialog), run by the
    // shared initialisation for the windows over the stay, closing, reservation, pending-item,
    // payment-method and product data sources.
    std::function<void(QDialog*)> EditRegFechEntrInitDialogHook;

private:
    std::unique_ptr<CompRecordsPrivate> d;
};
