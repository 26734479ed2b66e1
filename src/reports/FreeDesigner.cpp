// The free report designer over the data sets of the program, the record list of its "Filtrar
// registros", and the period dialog.
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "data/DMData.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Designer.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/TypedDialog.h"
#include "reports/CompReports.h"
#include "reports/CompReportsPrivate.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "ui/CompUi.h"
#include "ui/DialogParts.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/LookupDialog.h"

using qv::ui::lang;

namespace {

DMData& dm() {
    return qv::part<DMData>();
}

// The data sets of the free designer (PrintEditRelatOPC): pipeline, and the data module's table
// or query behind it.
struct DadoEditor {
    // Each entry sets exactly one of table and query; DadosEditor picks its branch by table.
    const char* pipeline;
    const char* table;             // a table of the database ...
    qv::db::Query DMData::*query;  // ... or a query of the data module
};
// Indexed by the item chosen in the PrintEditRelatOPC group box, so the order must match that
// dialog's options.
const DadoEditor kDados[] = {
    {"DBEmpresa", "EMPRESA", nullptr},           {"DBHosp", "HOSPEDE", nullptr},
    {"DBListCateg", nullptr, &DMData::QryCateg}, {"DBListApart", nullptr, &DMData::QryApart},
    {"DBListProd", nullptr, &DMData::QryProd},   {"DBBar", nullptr, &DMData::QryBar},
    {"DBLig", nullptr, &DMData::QryLig},         {"DBRes", nullptr, &DMData::QryRes},
    {"DBCtrlDiario", nullptr, &DMData::QryEntr},
};

// The period record in a dialog: two dates and two times; OK writes them into the record.
class PeriodoDialog : public qv::widgets::TypedDialog {
public:
    // Builds four editors in a two-column grid, then loads them from MDateTime, which must already
    // be open.
    PeriodoDialog() {
        setObjectName(QStringLiteral("DateTimeDialog"));
        setWindowTitle(lang("Intervalo de Tempo"));
        auto* grid = new QGridLayout;
        const auto data = [this](const char* name) {
            auto* e = new qv::widgets::DateEdit(this);
            e->setObjectName(QLatin1String(name));
            e->setCalendarPopup(true);  // in the date format every window reads
            return e;
        };
        const auto hora = [this](const char* name) {
            auto* e = new qv::widgets::TimeEdit(this);
            e->setObjectName(QLatin1String(name));
            // Minutes only, like the record's times.
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            return e;
        };
        DataInicial = data("DataInicial");
        HoraInicial = hora("HoraInicial");
        DataFinal = data("DataFinal");
        HoraFinal = hora("HoraFinal");
        grid->addWidget(new QLabel(lang("Data Inicial"), this), 0, 0);
        grid->addWidget(new QLabel(lang("Hora"), this), 0, 1);
        grid->addWidget(DataInicial, 1, 0);
        grid->addWidget(HoraInicial, 1, 1);
        grid->addWidget(new QLabel(lang("Data Final"), this), 2, 0);
        grid->addWidget(new QLabel(lang("Hora"), this), 2, 1);
        grid->addWidget(DataFinal, 3, 0);
        grid->addWidget(HoraFinal, 3, 1);
        auto* main = new QVBoxLayout(this);
        main->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOkCancel(*this, row);
        main->addLayout(row);
        carrega();
    }

    // The editors from the record.
    void carrega() {
        const qv::db::MemTable& m = dm().MDateTime;
        DataInicial->setDate(m.field(QStringLiteral("DataInicial")).asDate());
        HoraInicial->setTime(m.field(QStringLiteral("HoraInicial")).asTime());
        DataFinal->setDate(m.field(QStringLiteral("DataFinal")).asDate());
        HoraFinal->setTime(m.field(QStringLiteral("HoraFinal")).asTime());
    }

    // OK, once the date or time being typed has ended (TypedDialog): the period stored.
    bool acceptTyped() override {
        // An Abort on an earlier attempt leaves the record in edit, so edit is called only when
        // needed.
        qv::db::MemTable& m = dm().MDateTime;
        if (!m.isEditing()) m.edit();
        m.field(QStringLiteral("DataInicial")).setAsDate(DataInicial->date());
        m.field(QStringLiteral("HoraInicial")).setAsTime(HoraInicial->time());
        m.field(QStringLiteral("DataFinal")).setAsDate(DataFinal->date());
        m.field(QStringLiteral("HoraFinal")).setAsTime(HoraFinal->time());
        // DSMDateTimeUpdateData runs before post so an end before the start never reaches the
        // record; post then runs MDateTimeBeforePost.
        try {
            qv::part<DMReports>().DSMDateTimeUpdateData();
            m.post();
            // Set only once the post succeeded.
            Gravado = true;
        } catch (const qv::db::Abort&) {
            // The end was before the start: the dialog stays open with the end corrected.
            carrega();
            return false;
        }
        return true;
    }

    QDateEdit *DataInicial, *DataFinal;
    QTimeEdit *HoraInicial, *HoraFinal;
    // DateTimeDialog counts the dialog as done only when this is true, not on Accepted alone.
    bool Gravado = false;
};

}  // namespace

// Opening a closed record runs MDateTimeAfterOpen, so the dialog starts from today to tomorrow at
// this minute; true only when OK stored the period.
bool CompReports::DateTimeDialog() {
    qv::db::MemTable& m = dm().MDateTime;
    if (!m.active()) m.open();
    PeriodoDialog dialog;
    const int result = qv::dlg::host().exec(dialog);
    return result == QDialog::Accepted && dialog.Gravado;
}

// The option is clamped into the table: -1 gives DBEmpresa and 20 gives DBCtrlDiario. forFilter
// picks the Filtro pair, so the record list and the designer never rebind each other's data set;
// pipeline, when given, receives the entry's name.
qv::db::Dataset* CompReports::DadosEditor(int option, bool forFilter, QString* pipeline) {
    const DadoEditor& e = kDados[std::clamp(option, 0, int(std::size(kDados)) - 1)];
    DMReports& r = qv::part<DMReports>();
    qv::db::Table& tabela = forFilter ? r.FiltroTabela : r.PersTabela;
    qv::db::MemTable& copia = forFilter ? r.FiltroCopia : r.PersCopia;
    if (pipeline) *pipeline = QLatin1String(e.pipeline);
    if (e.table) {
        // Closed first so the table name can change; the same Table object is reused for every
        // choice.
        tabela.close();
        tabela.setTableName(QLatin1String(e.table));
        tabela.open();  // its fields for the designer; rows are read as they are shown
        return &tabela;
    }
    // A query: its rows as the last report left them, copied; a closed query gives its columns.
    qv::db::Query& q = dm().*(e.query);
    copia.close();
    if (q.active()) {
        copia.loadFromDataSet(q);
    } else {
        qv::db::Query estrutura(dm().IBD, QStringLiteral("EstruturaEditor"));
        estrutura.setRequestLive(false);
        // Wrapping the query's text as SELECT * FROM (...) LIMIT 0 yields its columns without
        // reading rows.
        estrutura.setSql(QStringLiteral("SELECT * FROM (") + q.sql() + QStringLiteral(") LIMIT 0"));
        try {
            estrutura.open();
            copia.copyStructure(estrutura);
        } catch (const qv::db::DbError&) {
            // A text that cannot open leaves the copy with no fields, and such a copy is returned
            // closed.
            copia.setFieldDefs({});
        }
    }
    if (!copia.active() && !copia.fieldDefs().empty()) copia.open();
    return &copia;
}

// Runs in order: access gate, warning, choice of data set, then the designer; each refusal ends it
// with nothing changed.
void CompReports::EditRelatExecute() {
    if (!qv::part<qv::ui::OperationGate>().PassaGate(
            QStringLiteral("EditorRelatorios"),
            QStringLiteral("Acessou o ítem \"Editor de Relatórios\" no menu \"Utilitários\" o "
                           "usuário: ")))
        return;
    MessageDlgArgs aviso;
    aviso.msg = lang(
        "Atenção, este recurso permite criar relatórios personalizados e deve ser "
        "utilizado somente por usuários avançados, deseja continuar?");
    aviso.kind = mtConfirmation;
    aviso.buttons = mbYesNo;
    aviso.objectName = QStringLiteral("EditRelatAviso");
    if (MessageDlgTraduz(aviso) != mrYes) return;
    CompUi& ui = qv::part<CompUi>();
    if (!ui.GroupBoxDialog({.key = QStringLiteral("PrintEditRelatOPC"), .slot = 1})) return;
    TListReport& lr = qv::part<TListReport>();
    // Without a Pers document there is nothing to design.
    TListReport::Documento* doc = lr.Doc(QStringLiteral("Pers"));
    if (!doc) return;
    // The chosen item lands in GBDItem1; a negative item is taken as 0, the first data set.
    lr.PersDados = DadosEditor(std::max(0, ui.GBDItem1), false, &lr.PersPipeline);
    // The report's main pipeline follows the chosen data set.
    doc->layout.report.pipeline = lr.PersPipeline;
    DocName = QStringLiteral("Pers");
    qv::report::PipelineSet pipes;
    lr.Pipelines(DocName, pipes);
    // Skins stay off while the designer runs; the Skins destructor turns them on again on every
    // way out of this method, exceptions included.
    ui.DesativaSkins();
    struct Skins {
        ~Skins() { qv::part<CompUi>().AtivaSkins(); }
    } skins;
    qv::report::Designer window(doc->layout, doc->fileName, lr.Hooks(DocName, &pipes));
    // FiltrarRegClick reads this pointer to know the designer is open; it is cleared as soon as
    // the window closes.
    d->persAberto = &window;
    qv::dlg::host().exec(window);
    d->persAberto = nullptr;
    if (!window.modified()) {
        doc->layout = window.layout();
        doc->fileName = window.fileName();
    }
}

// A new data set is picked only while the designer is open and active and the user confirms a
// choice; otherwise the last filter data set is reused, and with none yet nothing opens.
void CompReports::FiltrarRegClick() {
    CompUi& ui = qv::part<CompUi>();
    if (d->persAberto && d->persAberto->isActiveWindow() &&
        ui.GroupBoxDialog({.key = QStringLiteral("PrintEditRelatOPC"), .slot = 1}))
        d->filtro = DadosEditor(std::max(0, ui.GBDItem1), true, nullptr);
    if (!d->filtro) return;
    // Opened here in case DadosEditor returned it closed.
    if (!d->filtro->active()) d->filtro->open();
    // The list's two buttons run the FiltrarTable and BotaoGrid actions by name through CompUi.
    qv::records::TwwLookupDlg lista(
        QStringLiteral("BuscRegRelatEdit"), lang("Registros encontrados..."), d->filtro,
        {QStringLiteral("&Filtrar"),
         [] { qv::part<CompUi>().ExecutaAcao(QStringLiteral("FiltrarTable")); },
         QStringLiteral("FiltrarTable")},
        {QStringLiteral("&Relatórios"),
         [] { qv::part<CompUi>().ExecutaAcao(QStringLiteral("BotaoGrid")); },
         QStringLiteral("BotaoGrid")},
        {}, true);
    qv::dlg::host().exec(lista);
}
