// The multi-room window: its controls made in code, the list's button states and colours, the
// selection commands, adding rooms, and the commands that save, undo and cancel rows.
#include "frontdesk/multiroom/CompMultiRoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <optional>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/MoneySpinBox.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/forms/FormShell.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordSpecs.h"
#include "windows/registers/CompRegisters.h"

using qv::db::Bookmark;
using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using namespace qv::frontdesk::multiroom;

namespace {

// Shorthand for the shared DMData part. Every dataset this window touches (MMultEntr, QryApart,
// TBFPagto, TBHosp and the rest) is reached through it.
DMData& dm() {
    return qv::part<DMData>();
}
// Shorthand for the OperationGate part, which this window uses for the logoff test, menu
// permissions, inner doors and the user log lines.
qv::ui::OperationGate& gate() {
    return qv::part<qv::ui::OperationGate>();
}

// Wraps a text in single quotes, so that q("101") gives '101'. The failure lines and confirmation
// questions quote guest and room names with it, which keeps names with spaces readable.
QString q(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A row's refusal in the list of rows not written: 'guest' / 'room': why.
QString rowFailure(const QString& guest, const QString& room, const QString& why) {
    // For example, rowFailure("G", "101", "busy") gives 'G' / '101': busy, one line of the warning
    // that validate shows.
    return q(guest) + QStringLiteral(" / ") + q(room) + QStringLiteral(": ") + why;
}

// Reads a column of the current record as trimmed text. It gives an empty string when the field is
// missing or blank, and callers treat that empty text as "no code", for example a stay not yet
// written.
QString text(const Dataset& ds, const char* column) {
    const qv::db::Field* f = ds.findField(QLatin1String(column));
    return f ? f->asString().trimmed() : QString();
}

// Converts the program clock into an Instant: the Julian day number plus the milliseconds since
// midnight. validate, undo and the check-out rows in addRooms all pass this to the row rules as
// "now".
Instant nowInstant() {
    const QDateTime now = qv::sys::Clock::now();
    return {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
}

// A date or time that instantOf cannot read becomes a default Instant instead of an empty
// optional. The result is cut to the minute, so row comparisons ignore seconds.
Instant minuteOf(const QVariant& date, const QVariant& time) {
    return instantOf(date, time).value_or(Instant{}).toMinute();
}

// The translated names of the four calculation types.
QStringList calcNames() {
    QStringList names;
    for (int i = 0; i < 4; ++i) names << lang(calcTypeName(i));
    return names;
}

// Runs a handler the way commands run: an error reaches the user, an abort stays silent.
void comando(const std::function<void()>& body) {
    try {
        body();
    } catch (const qv::db::Abort&) {
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
    }
}

// The widest a grid column grows to show its texts whole.
constexpr int kWidestColumn = 480;

// Both arrays are indexed by int(m_mode), so their order must follow Mode: check-in, reservation,
// check-out. kModeItem holds the menu item whose permission MultApart tests and names when it
// refuses.
const char* const kModeCaption[] = {"Checkin Múltiplo", "Reserva Múltipla", "Checkout Múltiplo"};
const char* const kModeItem[] = {"CheckinMultiplo", "ReservaMultipla", "CheckoutMultiplo"};

}  // namespace

// A row and where it lives, through a command.
struct CompMultiRoom::Work {
    Bookmark bookmark = 0;
    Row row;
    QString guest, room;  // names shown
    bool done = false;
    bool reread = false;  // refused, the row holding what the file holds now
};

CompMultiRoom::CompMultiRoom() : Part(this) {}
CompMultiRoom::~CompMultiRoom() = default;

// Returns null when CompReports is absent, when no window has been built, or after MultApart has
// cleared the pointer. The qobject_cast also gives null if the stored widget is not a
// TWinMultApart. The button binding and AtivaBtnsMarks test this before touching any control.
qv::windows::TWinMultApart* CompMultiRoom::window() const {
    if (!qv::hasPart<CompReports>()) return nullptr;
    return qobject_cast<qv::windows::TWinMultApart*>(qv::part<CompReports>().WinMultApart.data());
}

// Gives null under the same conditions as window(). MultApart clears the stored grid when the
// window closes.
qv::models::DbGrid* CompMultiRoom::grid() const {
    return qv::hasPart<CompReports>() ? qv::part<CompReports>().WinMultApartDBGrid.data() : nullptr;
}

QString CompMultiRoom::caption() const {
    // Indexes kModeCaption by the mode and translates the result. The window title and every
    // access log line use this.
    return lang(QString::fromUtf8(kModeCaption[int(m_mode)]));
}

// Builds the user-log line naming the button, the window's caption for the current mode, and the
// logged-in user's login and name. The payment-method command, undo and printing log it at level 0
// before they act.
QString CompMultiRoom::accessLine(const QString& button) const {
    return lang(QStringLiteral("Acessou o botão ")) + QLatin1Char('"') + lang(button) +
           QLatin1Char('"') + lang(QStringLiteral(" na tela de ")) + QLatin1Char('"') + caption() +
           QLatin1Char('"') + lang(QStringLiteral(" o usuário: ")) + gate().UserLogin() +
           lang(QStringLiteral(" nome: ")) + gate().UserName();
}

// ------------------------------------------------------------------------------------------
// opening

void CompMultiRoom::MultApart(const QString& TipoOp) {
    // Any TipoOp other than "Reserva" or "Checkout", an empty one included, opens the window in
    // check-in mode.
    if (TipoOp == QLatin1String("Reserva"))
        m_mode = Mode::Reservation;
    else if (TipoOp == QLatin1String("Checkout"))
        m_mode = Mode::CheckOut;
    else
        m_mode = Mode::CheckIn;
    // The whole opening runs as a command, so a database error while opening the datasets is
    // reported and the window is never shown.
    comando([this] {
        if (!gate().TestLogoff()) return;
        // A menu item the user may not use is refused by name and the window does not open.
        if (!gate().MenuItemEnabled(QString::fromUtf8(kModeItem[int(m_mode)]))) {
            gate().UserNotAut(QString::fromUtf8(kModeItem[int(m_mode)]));
            return;
        }
        DMData& data = dm();
        // TBHosp is opened through this scope, and QryApart, TBFPagto and TBPacotes are added to
        // the same scope below. The scope lives until the lambda ends, which is after the modal
        // exec and the clean-up.
        qv::db::OpenScope open({&data.TBHosp}, qv::db::OpenScope::Mode::Restore);
        // With no guest registered there is nothing to add. The user is offered the guest register
        // when allowed, shown MsgNotList otherwise, and the window does not open.
        if (data.TBHosp.isEmpty()) {
            if (gate().MenuItemEnabled(QStringLiteral("Hospede1"))) {
                if (MessageDlgTraduz(
                        lang(QStringLiteral("É necessário cadastrar hóspedes antes de começar a "
                                            "controlar hospedagens! Deseja cadastrar hóspedes "
                                            "agora?")),
                        mtConfirmation, mbYesNo) == mrYes)
                    qv::part<CompRegisters>().HospedesExecute();
            } else {
                qv::part<CompUi>().MsgNotList();
            }
            return;
        }
        // If the board test fails, QryTBRecep is closed and reopened once and the test is
        // repeated. Only a second failure shows MsgTBRecep and stops the opening.
        if (!qv::part<DMFrontDesk>().boardRoom()) {
            dm().FechaAbre(dm().QryTBRecep);
            if (!qv::part<DMFrontDesk>().boardRoom()) {
                qv::part<CompFrontDesk>().MsgTBRecepExecute();
                return;
            }
        }
        // The room list's text goes back when the window goes: the check-in, check-out and
        // reservation windows show their room through it.
        const QString roomsSql = data.QryApart.sql();
        // The guard runs when the lambda is left, also through an exception, so QryApart's earlier
        // SQL comes back even after a failure. clearParams drops the :g parameter that addRooms
        // sets in check-out mode.
        const auto roomsBack = qScopeGuard([&data, roomsSql] {
            data.QryApart.close();
            data.QryApart.setSql(roomsSql);
            data.QryApart.clearParams();
        });
        // In check-out mode QryApart is left alone here, because addRooms replaces it for each
        // chosen guest. Check-in lists only rooms whose situation is not 'OCUPADO'. A reservation
        // lists every room with its category.
        if (m_mode != Mode::CheckOut) {
            data.QryApart.close();
            data.QryApart.setSql(
                QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE CAT_CODCATEGORIA ="
                               " APA_CODCATEGORIA") +
                (m_mode == Mode::CheckIn ? QStringLiteral(" AND APA_SITUACAO <> 'OCUPADO'")
                                         : QString()));
            open.open(&data.QryApart);
        }
        open.open(&data.TBFPagto);
        open.open(&data.TBPacotes);
        // Closing, unfiltering and reopening resets the in-memory list for this session. m_kept is
        // cleared with it because its keys are bookmarks of that list, which would be meaningless
        // in a fresh one.
        data.MMultEntr.close();
        data.MMultEntr.setFiltered(false);
        data.MMultEntr.open();
        m_kept.clear();
        // From here on every post of MMultEntr first runs MMultEntrBeforePost, which can abort the
        // post. The hook is removed after the window closes.
        data.MMultEntr.beforePost = [this](Dataset&) { MMultEntrBeforePost(); };

        // The order matters. build creates the window and the grid. CalculaTamanhoJanela needs
        // that window. AtivaBtnsMarks returns early without both. exec blocks until the window
        // closes.
        build();
        qv::part<CompRecords>().CalculaTamanhoJanela(window());
        AtivaBtnsMarks();
        qv::dlg::host().exec(*window());

        // After it closes: the window goes, the board follows the file, the list is dropped.
        delete window();
        qv::part<CompReports>().WinMultApart = nullptr;
        qv::part<CompReports>().WinMultApartDBGrid = nullptr;
        data.MMultEntr.beforePost = nullptr;
        // A pending edit is dropped before MMultEntr closes. QryTBRecep is closed and reopened at
        // the end so the board reflects what the session wrote.
        if (data.MMultEntr.isEditing()) data.MMultEntr.cancel();
        data.MMultEntr.close();
        m_kept.clear();
        data.QryApart.close();
        dm().FechaAbre(dm().QryTBRecep);
    });
}

namespace {

// A panel command button: caption and hint translated, the object name set, a fixed 130 by 30 size
// and a bold 10-point font.
QPushButton* commandButton(QWidget* parent, const char* name, const char* caption,
                           const char* hint) {
    auto* b = new QPushButton(lang(QString::fromUtf8(caption)), parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(lang(QString::fromUtf8(hint)));
    b->setFixedSize(130, 30);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(10);
    b->setFont(f);
    return b;
}

QLabel* label(QWidget* parent, const char* text) {
    return new QLabel(lang(QString::fromUtf8(text)), parent);
}

// The advance of new rows typed and shown in the program's number format ("1.234,50"), read as
// every amount editor reads one.
class AmountSpin : public qv::widgets::MoneySpinBox {
public:
    using qv::widgets::MoneySpinBox::MoneySpinBox;

protected:
    // Only the displayed text is overridden, using the ",0.00" format. Reading typed text stays
    // with MoneySpinBox.
    QString textFromValue(double value) const override {
        return qv::fmt::formatFloat(QStringLiteral(",0.00"), value);
    }
};

// The date editors of the window: the program's date editor, in the format every window reads.
QDateEdit* dateEditor(const QDate& date, QWidget* parent) {
    // The date editors accept years 1900 to 2100 only.
    auto* d = new qv::widgets::DateEdit(date, parent);
    d->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    return d;
}

QTimeEdit* timeEditor(const QTime& time, QWidget* parent) {
    auto* t = new qv::widgets::TimeEdit(time, parent);
    // Times are shown as hours and minutes. addRooms also drops the seconds before storing a time.
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

// These three tests choose the in-cell editor in cellEditor and how cellEditorData and cellCommit
// treat it. They compare exact field names.
bool isDate(const QString& field) {
    return field == QLatin1String("ENT_DATAENTRADA") || field == QLatin1String("ENT_PREVISAO");
}
bool isTime(const QString& field) {
    return field == QLatin1String("ENT_HORAENTRADA") || field == QLatin1String("ENT_HORAPREVISAO");
}
bool isAmount(const QString& field) {
    return field == QLatin1String("ENT_TOTALGERAL") || field == QLatin1String("ENT_TOTALPAGO");
}

// A departure before the arrival, told naming both as the window shows them.
void tellDepartureBeforeArrival(const QDateTime& exit, const QDateTime& entry) {
    // The message uses CompUi's DataFormato with hours and minutes appended. The object name lets
    // the dialog be told apart from other warnings.
    const QString format = qv::part<CompUi>().DataFormato + QStringLiteral(" HH:mm");
    MessageDlgArgs m;
    m.msg = lang(QStringLiteral("A saída (%1) não pode ser anterior à entrada (%2)."))
                .arg(exit.toString(format), entry.toString(format));
    m.kind = mtWarning;
    m.buttons = mbOKOnly;
    m.objectName = QStringLiteral("SaidaAntesDaEntrada");
    MessageDlgTraduz(m);
}

}  // namespace

// Builds the whole window. Every widget is parented to the window, so deleting it in MultApart
// frees them all. The members set here (the editors, combos and buttons) are read later by
// addRooms, WinMultApartDTChange and AtivaBtnsMarks. The order is top panel, command panel with
// legend, grid, bottom panel, then the button bindings and the period checks.
void CompMultiRoom::build() {
    DMData& data = dm();
    auto* win = new qv::windows::TWinMultApart;
    qv::part<CompReports>().WinMultApart = win;
    // The window asks before it closes.
    win->CloseQuery = [this] { return WinMultApartCloseQuery(); };
    win->setWindowTitle(caption());
    auto* outer = new QVBoxLayout(win);
    outer->setContentsMargins(0, 0, 0, 0);

    // Top panel: the defaults of the rooms about to be added, the period on the first line and
    // the amounts on the second, so that each keeps its whole text on a small screen.
    auto* top = new QWidget(win);
    top->setObjectName(QStringLiteral("WinMultApartPanel1"));
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lines = new QVBoxLayout(top);
    lines->setContentsMargins(6, 4, 6, 4);
    auto* period = new QHBoxLayout;
    auto* defaults = new QHBoxLayout;
    lines->addLayout(period);
    lines->addLayout(defaults);
    // Both defaults come from one clock reading. The arrival is now. The departure is one day
    // later, or now in check-out mode, because a check-out row's exit is the moment being
    // recorded.
    const QDateTime now = qv::sys::Clock::now();
    WinMultApartDTEntrada = dateEditor(now.date(), top);
    WinMultApartDTEntrada->setObjectName(QStringLiteral("WinMultApartDTEntrada"));
    WinMultApartDTHEntr = timeEditor(now.time(), top);
    WinMultApartDTHEntr->setObjectName(QStringLiteral("WinMultApartDTHEntr"));
    // In check-out mode only the exit date and time are shown. The arrival, advance, calculation
    // type and payment method are hidden because addRooms reads those from the stay itself.
    const bool out = m_mode == Mode::CheckOut;
    WinMultApartDTSaida = dateEditor(out ? now.date() : now.date().addDays(1), top);
    WinMultApartDTSaida->setObjectName(QStringLiteral("WinMultApartDTSaida"));
    WinMultApartDTHSaida = timeEditor(now.time(), top);
    WinMultApartDTHSaida->setObjectName(QStringLiteral("WinMultApartDTHSaida"));
    WinMultApartValPagto = new AmountSpin(top);
    WinMultApartValPagto->setObjectName(QStringLiteral("WinMultApartValPagto"));
    WinMultApartValPagto->setDecimals(2);
    // The range has no negative values, so the advance can never be typed below zero here,
    // matching the rule on ENT_TOTALPAGO.
    WinMultApartValPagto->setRange(0, 999999999.99);
    WinMultApartTipCalc = new QComboBox(top);
    WinMultApartTipCalc->setObjectName(QStringLiteral("WinMultApartTipCalc"));
    WinMultApartTipCalc->addItems(calcNames());
    WinMultApartTipFPagto = new QComboBox(top);
    WinMultApartTipFPagto->setObjectName(QStringLiteral("WinMultApartTipFPagto"));
    // Each item shows NOME and carries CODIGO as its data. The list is TBFPagto as it stands at
    // opening, and WinMultApartFormasPagtoClick rebuilds it.
    for (int i = 0; i < data.TBFPagto.recordCount(); ++i)
        WinMultApartTipFPagto->addItem(
            data.TBFPagto.valueAt(i, data.TBFPagto.field(QStringLiteral("NOME"))).toString(),
            data.TBFPagto.valueAt(i, data.TBFPagto.field(QStringLiteral("CODIGO"))));
    // Indexed by the mode, in the same order as kModeCaption.
    const char* addHint[] = {"Cria um registro de hospedagem para efetuar o checkin",
                             "Cria uma reserva de hospedagem para verificação",
                             "Adiciona um registro de hospedagem para efetuar o checkout"};
    WinMultApartAdic = new QPushButton(lang(QStringLiteral("&Adicionar")), top);
    WinMultApartAdic->setObjectName(QStringLiteral("WinMultApartAdic"));
    WinMultApartAdic->setToolTip(lang(QString::fromUtf8(addHint[int(m_mode)])));
    QFont bold = WinMultApartAdic->font();
    bold.setBold(true);
    WinMultApartAdic->setFont(bold);
    // Adds a label and its editor to a line with the same visibility. The minimum width is fixed
    // from the size hint at creation, so the editor stays at least as wide as its text.
    const auto pair = [&](QHBoxLayout* line, const char* caption, QWidget* editor, bool shown) {
        QLabel* l = label(top, caption);
        l->setBuddy(editor);  // a refusal of what was typed or pasted names the field
        line->addWidget(l);
        line->addWidget(editor);
        l->setVisible(shown);
        editor->setVisible(shown);
        // Never narrower than the date, time or amount it shows.
        editor->setMinimumWidth(editor->sizeHint().width());
    };
    pair(period, "Entrada", WinMultApartDTEntrada, !out);
    pair(period, "Hora", WinMultApartDTHEntr, !out);
    pair(period, "Saída", WinMultApartDTSaida, true);
    pair(period, "Hora", WinMultApartDTHSaida, true);
    pair(defaults, "Valor Pago", WinMultApartValPagto, !out);
    pair(defaults, "Tipo de Cálculo", WinMultApartTipCalc, !out);
    pair(defaults, "Forma de Pagamento", WinMultApartTipFPagto, !out);
    // In check-out mode the defaults line is hidden, so the add button moves up to the period
    // line.
    if (out) {
        period->addWidget(WinMultApartAdic);
        period->addStretch();
    } else {
        period->addStretch();
        defaults->addStretch();
        defaults->addWidget(WinMultApartAdic);
    }
    outer->addWidget(top);

    // The command panel and the grid.
    auto* middle = new QHBoxLayout;
    WinMultApartPanel2 = new QWidget(win);
    WinMultApartPanel2->setObjectName(QStringLiteral("WinMultApartPanel2"));
    // As wide as its buttons and legend in the language shown, at least the designed 134.
    WinMultApartPanel2->setMinimumWidth(134);
    WinMultApartPanel2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* pl = new QVBoxLayout(WinMultApartPanel2);
    pl->setContentsMargins(2, 2, 2, 2);
    QWidget* p = WinMultApartPanel2;
    WinMultApartTipMarcTodos = commandButton(p, "WinMultApartTipMarcTodos", "&Marcar Todos",
                                             "Seleciona todos os registros da tabela");
    WinMultApartValid =
        commandButton(p, "WinMultApartValid", "&Validar", "Tenta validar o registro");
    WinMultApartValidTodos =
        commandButton(p, "WinMultApartValidTodos", "Validar &Todos",
                      "Verifica se todos os registros selecionados são validos");
    // A click leaves the focus in the editor: the command ends it first, as its accelerator does.
    for (QPushButton* b : {WinMultApartValid.data(), WinMultApartValidTodos.data()})
        b->setFocusPolicy(Qt::TabFocus);
    WinMultApartMarcValid = commandButton(p, "WinMultApartMarcValid", "Marcar Vál&idos",
                                          "Seleciona todos os registros validados");
    WinMultApartEdit = commandButton(p, "WinMultApartEdit", "E&ditar", "Edita o registro corrente");
    WinMultApartGravar =
        commandButton(p, "WinMultApartGravar", "&Gravar", "Gravar registro corrente");
    WinMultApartCancel = commandButton(p, "WinMultApartCancel", "&Cancelar",
                                       "Cancelar a edição ou inserção do registro");
    WinMultApartExcluir =
        commandButton(p, "WinMultApartExcluir", "&Excluir", "Excluir registro corrente");
    WinMultApartExcluirTodos = commandButton(p, "WinMultApartExcluirTodos", "E&xcluir Todos",
                                             "Exclui todos os registros da tabela");
    WinMultApartLimpar = commandButton(p, "WinMultApartLimpar", "&Limpar Seleção",
                                       "Desmarca a seleção de todos os registros da tabela");
    WinMultApartPrintNota =
        commandButton(p, "WinMultApartPrintNota", "Imprimir &Nota",
                      "Imprime uma nota com os valores dos registros selecionados");
    for (QPushButton* b :
         {WinMultApartTipMarcTodos.data(), WinMultApartValid.data(), WinMultApartValidTodos.data(),
          WinMultApartMarcValid.data(), WinMultApartEdit.data(), WinMultApartGravar.data(),
          WinMultApartCancel.data(), WinMultApartExcluir.data(), WinMultApartExcluirTodos.data(),
          WinMultApartLimpar.data(), WinMultApartPrintNota.data()})
        pl->addWidget(b);
    // The legend.
    const std::pair<const char*, QColor> legend[] = {
        {"Validado", QColor(0xC4, 0xFF, 0xC4)},    {"Disponível", QColor(Qt::white)},
        {"Ocupado", QColor(0xFF, 0xAA, 0xAA)},     {"Reservado", QColor(0xFF, 0xC2, 0xA6)},
        {"Checkout", QColor(0xC9, 0x94, 0x94)},    {"Em Manutenção", QColor(0xFF, 0xFF, 0xA8)},
        {"Selecionado", QColor(0xA6, 0xCA, 0xF0)},
    };
    for (const auto& [name, colour] : legend) {
        auto* line = new QHBoxLayout;
        auto* square = new QLabel(p);
        square->setFixedSize(15, 15);
        square->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
        QLabel* l = label(p, name);
        l->setFont(bold);
        line->addWidget(square);
        line->addWidget(l);
        line->addStretch();
        pl->addLayout(line);
    }
    pl->addStretch();
    middle->addWidget(WinMultApartPanel2);

    // The grid is stored in CompReports so that grid() can find it. It takes all the spare width
    // beside the command panel.
    auto* g = new qv::models::DbGrid(win);
    qv::part<CompReports>().WinMultApartDBGrid = g;
    g->setObjectName(QStringLiteral("WinMultApartDBGrid"));
    QFont gf = g->font();
    gf.setPointSize(10);
    g->setFont(gf);
    QFont hf = gf;
    hf.setBold(true);
    g->horizontalHeader()->setFont(hf);
    middle->addWidget(g, 1);
    outer->addLayout(middle, 1);

    // Bottom panel.
    auto* bottom = new QWidget(win);
    bottom->setFixedHeight(38);
    auto* bl = new QHBoxLayout(bottom);
    WinMultApartFormasPagto = new QPushButton(lang(QStringLiteral("Formas de &Pagamento")), bottom);
    WinMultApartFormasPagto->setObjectName(QStringLiteral("WinMultApartFormasPagto"));
    WinMultApartFormasPagto->setToolTip(lang(QStringLiteral("Cadastra formas de pagamento")));
    WinMultApartFechar = new QPushButton(lang(QStringLiteral("Fec&har")), bottom);
    WinMultApartFechar->setObjectName(QStringLiteral("WinMultApartFechar"));
    WinMultApartFechar->setToolTip(lang(QStringLiteral("Fecha a janela e conclui o procedimento")));
    bl->addWidget(WinMultApartFormasPagto);
    bl->addStretch();
    bl->addWidget(WinMultApartFechar);
    outer->addWidget(bottom);

    // Every bound button runs its handler as a command and does nothing while m_busy is set. After
    // the handler, whether it succeeded, aborted or failed, the button states are recomputed and
    // the columns refitted, but only if the window still exists.
    const auto bind = [this](QPushButton* b, void (CompMultiRoom::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, b, [this, handler] {
            if (m_busy) return;
            comando([this, handler] { (this->*handler)(); });
            if (window()) {
                AtivaBtnsMarks();
                // The columns as wide as the rows now hold.
                if (grid()) grid()->fitColumns(kWidestColumn);
            }
        });
    };
    bind(WinMultApartAdic, &CompMultiRoom::WinMultApartAdicClick);
    bind(WinMultApartTipMarcTodos, &CompMultiRoom::WinMultApartTipMarcTodosClick);
    bind(WinMultApartValid, &CompMultiRoom::WinMultApartValidClick);
    bind(WinMultApartValidTodos, &CompMultiRoom::WinMultApartValidTodosClick);
    bind(WinMultApartMarcValid, &CompMultiRoom::WinMultApartMarcValidClick);
    bind(WinMultApartEdit, &CompMultiRoom::WinMultApartEditClick);
    bind(WinMultApartGravar, &CompMultiRoom::WinMultApartGravarClick);
    bind(WinMultApartCancel, &CompMultiRoom::WinMultApartCancelClick);
    bind(WinMultApartExcluir, &CompMultiRoom::WinMultApartExcluirClick);
    bind(WinMultApartExcluirTodos, &CompMultiRoom::WinMultApartExcluirTodosClick);
    bind(WinMultApartLimpar, &CompMultiRoom::WinMultApartLimparClick);
    bind(WinMultApartPrintNota, &CompMultiRoom::WinMultApartPrintNotaClick);
    bind(WinMultApartFormasPagto, &CompMultiRoom::WinMultApartFormasPagtoClick);
    // The close button ends the dialog as accepted.
    QObject::connect(WinMultApartFechar, &QPushButton::clicked, win,
                     [win] { win->done(QDialog::Accepted); });
    // The period is judged as an editor is left, never while it is typed; the last one whose
    // departure is not before its arrival is kept to be put back.
    const std::array<QDateTimeEdit*, 4> pickers{WinMultApartDTEntrada, WinMultApartDTHEntr,
                                                WinMultApartDTSaida, WinMultApartDTHSaida};
    // Skips the check while any of the four editors is still being typed in, so a half-typed date
    // or time is never recorded. Otherwise it keeps the period as the last good one only when the
    // arrival is not after the departure.
    const auto keep = [this, pickers] {
        for (QDateTimeEdit* e : pickers) {
            auto* d = qobject_cast<qv::widgets::DateEdit*>(e);
            auto* t = qobject_cast<qv::widgets::TimeEdit*>(e);
            if ((d && d->typing().typing()) || (t && t->typing().typing())) return;
        }
        const QDateTime entry(WinMultApartDTEntrada->date(), WinMultApartDTHEntr->time());
        const QDateTime exit(WinMultApartDTSaida->date(), WinMultApartDTHSaida->time());
        if (entry <= exit) m_period = {entry, exit};
    };
    for (QDateTimeEdit* e : pickers) {
        // Each change updates the kept period. Leaving an editor runs WinMultApartDTChange, which
        // refuses an inverted period and restores the kept one.
        QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, keep);
        QObject::connect(e, &QAbstractSpinBox::editingFinished, e,
                         [this, e] { WinMultApartDTChange(e); });
    }
    // Seeds m_period with the opening defaults, so a first refusal has a period to put back.
    keep();
    QObject::connect(WinMultApartTipFPagto, &QComboBox::currentIndexChanged, WinMultApartTipFPagto,
                     [this](int i) {
                         // Choosing a payment method moves TBFPagto's cursor to its code. addRooms
                         // and MMultEntrBeforePost fall back to the cursor's CODIGO.
                         if (i >= 0)
                             dm().TBFPagto.locate(QStringLiteral("CODIGO"),
                                                  WinMultApartTipFPagto->itemData(i));
                     });
    // bindGrid reaches the grid through grid(), so it must run after the grid has been stored in
    // CompReports.
    bindGrid();
}

// Binds the MMultEntr list to the grid. It chooses the visible columns and their order, the amount
// and date formats, the advance rule and the package name. It also installs the cell colouring,
// the in-cell editors and how they read and write fields, and the signals that keep the buttons
// current.
void CompMultiRoom::bindGrid() {
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    const bool out = m_mode == Mode::CheckOut;
    struct Col {
        const char* field;
        const char* title;
        int width;
        bool readOnly;
    };
    // Each entry gives the field, its translated title, its display width and whether it is
    // read-only. In check-out mode the room is read-only because it belongs to the stay.
    const Col cols[] = {
        {"Selected", "Selecionar?", 5, false},
        {"Hospede", "Nome do Hóspede", 26, false},
        {"Apartamento", "Unidade Habitacional", 15, out},
        {"Situacao", "Situação", 27, false},  // its editor shows the list, read-only
        {"ENT_DATAENTRADA", "Entrada", 12, false},
        {"ENT_HORAENTRADA", "Hora", 7, false},
        {"ENT_PREVISAO", "Saída", 12, false},
        {"ENT_HORAPREVISAO", "Hora", 7, false},
        {"Pacote", "Pacote de Preços", 30, false},
        {"TipoDeCalculo", "Tipo de Cálculo", 20, false},
        {"ENT_TOTALGERAL", "Total Geral", 13, false},
        {"ENT_TOTALPAGO", "Adiantamento", 13, false},
        {"FormaPagamento", "Forma de Pagamento", 30, false},
    };
    QStringList order;
    // Every field is hidden first and only the listed ones are shown again. The code fields
    // (ENT_CODHOSPEDE, ENT_CODAPARTAMENTO and the like) stay out of the grid but remain readable
    // by currentRow.
    for (int i = 0; i < m.fieldCount(); ++i) m.fields().at(i)->setVisible(false);
    // An advance below 0 is refused as typed: the stay's amount paid cannot hold one.
    m.field(QStringLiteral("ENT_TOTALPAGO")).onValidate = [](qv::db::Field&, const QVariant& v) {
        // An empty refusal from advanceRefusal accepts the value. Otherwise the message is shown
        // and the assignment is aborted, so the field keeps its previous value.
        const QString refusal = advanceRefusal(v.toDouble());
        if (refusal.isEmpty()) return;
        MessageDlgTraduz(refusal, mtInformation, mbOKOnly);
        qv::db::abort();
    };
    for (const Col& c : cols) {
        qv::db::Field& f = m.field(QLatin1String(c.field));
        f.setVisible(true);
        f.setDisplayLabel(lang(QString::fromUtf8(c.title)));
        f.setDisplayWidth(c.width);
        f.setReadOnly(c.readOnly);
        order << QLatin1String(c.field);
    }
    // Dates, times and amounts in the program's formats, not the system's.
    for (const char* f : {"ENT_DATAENTRADA", "ENT_PREVISAO"})
        m.field(QLatin1String(f)).setDisplayFormat(qv::fmt::current().windowDateFormat);
    for (const char* f : {"ENT_HORAENTRADA", "ENT_HORAPREVISAO"})
        m.field(QLatin1String(f)).setDisplayFormat(QStringLiteral("hh:nn"));
    for (const char* f : {"ENT_TOTALGERAL", "ENT_TOTALPAGO"})
        m.field(QLatin1String(f)).onGetText = [](const qv::db::Field& field, bool display) {
            if (field.isNull()) return QString();
            return display ? qv::part<CompUi>().FormataMoeda(field.asFloat()) : field.asString();
        };
    // The package by its code: the package list is filtered to one category, the rows are not.
    m.field(QStringLiteral("Pacote")).onGetText = [](const qv::db::Field& field, bool) {
        const QVariant code = field.dataSet().field(QStringLiteral("ENT_CODPACOTE")).value();
        if (code.isNull()) return QString();
        return dm()
            .IBD.connection()
            .scalar(QStringLiteral("SELECT PCT_NOME FROM PACOTES WHERE PCT_CODPACOTE = ?"), {code})
            .toString();
    };
    qv::models::DbGrid* g = grid();
    // Multi-select lets the user tick several rows. The model is reloaded after the data source is
    // attached so the columns exist before they are reordered.
    g->setMultiSelect(true);
    g->setDataSource(&data.DSMMultEntr);
    g->datasetModel()->reload();
    // The columns in the window's order.
    QHeaderView* h = g->horizontalHeader();
    // For each target position the field's logical column is moved from wherever it now sits. If
    // Hospede is logical column 7, at to == 1 it becomes visual column 1. Fields the model lacks
    // (columnOf < 0) are skipped.
    for (int to = 0; to < order.size(); ++to) {
        const int logical = g->datasetModel()->columnOf(order[to]);
        if (logical >= 0) h->moveSection(h->visualIndex(logical), to);
    }
    qv::models::DatasetModel* model = g->datasetModel();
    // Paints each cell from its row's state. A row without a bookmark is skipped unless the list
    // is inserting, because the row being inserted has none yet. The shown situation text is
    // matched back to a Situation. A row counts as saved when it holds a reservation code in
    // reservation mode, or a stay code otherwise.
    g->cellLook = [this, model](QStyleOptionViewItem& o, const QModelIndex& index) {
        Dataset& ds = dm().MMultEntr;
        const Bookmark b = model->bookmarkAt(index.row());
        if (b == qv::db::kNoBookmark && ds.state() != qv::db::DataSetState::Insert) return;
        const qv::db::Field& sit = ds.field(QStringLiteral("Situacao"));
        const QString shown = ds.valueAt(index.row(), sit).toString();
        Situation s = Situation::None;
        // The loop keeps the last match. A text matching no situation stays None, and the switch
        // in the drawing method then gives it no background.
        for (int i = 0; i < kSituations; ++i)
            if (shown == lang(situationText(Situation(i)))) s = Situation(i);
        const bool saved =
            m_mode == Mode::Reservation
                ? !ds.valueAt(index.row(), ds.field(QStringLiteral("ENT_CODRESERVA")))
                       .toString()
                       .isEmpty()
                : !ds.valueAt(index.row(), ds.field(QStringLiteral("ENT_CODENTRADA")))
                       .toString()
                       .isEmpty();
        const CellLook look = WinMultApartDBGridDrawDataCell(
            m_mode, s, saved, model->isMarked(index.row()), model->markedCount() > 0,
            index.row() == model->currentRow());
        if (look.background.isValid()) o.backgroundBrush = look.background;
        o.palette.setColor(QPalette::Text, look.text);
        o.font.setBold(look.bold);
        // The Selected column is drawn as a check box from the model's marks, not from the field's
        // value, and its text is cleared.
        if (model->fieldNameAt(index.column()) == QLatin1String("Selected")) {
            o.features |= QStyleOptionViewItem::HasCheckIndicator;
            o.checkState = model->isMarked(index.row()) ? Qt::Checked : Qt::Unchecked;
            o.text.clear();
        }
    };
    // The in-cell editors: the guest's button, the packages of the row's room's category, the
    // calculation types, the payment methods.
    g->cellEditor = [this, model](QWidget* parent, const QModelIndex& index) -> QWidget* {
        const QString f = model->fieldNameAt(index.column());
        if (isDate(f)) return dateEditor(QDate(), parent);
        if (isTime(f)) return timeEditor(QTime(), parent);
        if (isAmount(f)) {
            auto* e = new QLineEdit(parent);
            e->setObjectName(QStringLiteral("WinMultApartValor"));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return e;
        }
        // The guest is chosen only through the button, which runs the guest lookup. The line edit
        // beside it is read-only and shows the name.
        if (f == QLatin1String("Hospede")) {
            auto* e = new QWidget(parent);
            e->setObjectName(QStringLiteral("WinMultApartComboHosp"));
            auto* l = new QHBoxLayout(e);
            l->setContentsMargins(0, 0, 0, 0);
            auto* t = new QLineEdit(e);
            t->setReadOnly(true);
            auto* b = new QToolButton(e);
            b->setText(QStringLiteral("..."));
            b->setToolTip(lang(QStringLiteral("Selecione aqui!")));
            l->addWidget(t, 1);
            l->addWidget(b);
            QObject::connect(b, &QToolButton::clicked, e,
                             [this] { comando([this] { WinMultApartComboHospButtonClick(); }); });
            // The last guest editor created is kept in m_guestEditor.
            m_guestEditor = e;
            return e;
        }
        // The situation combo is created disabled. cellCommit ignores a disabled combo, so the
        // situation can never be set by hand.
        if (f == QLatin1String("Situacao")) {
            auto* c = new QComboBox(parent);
            c->setObjectName(QStringLiteral("WinMultApartDBCBSit"));
            for (int i = 0; i < kSituations; ++i) c->addItem(lang(situationText(Situation(i))));
            c->setEnabled(false);
            return c;
        }
        if (f == QLatin1String("Pacote") || f == QLatin1String("TipoDeCalculo") ||
            f == QLatin1String("FormaPagamento") ||
            (f == QLatin1String("Apartamento") && m_mode != Mode::CheckOut)) {
            auto* c = new QComboBox(parent);
            if (f == QLatin1String("Apartamento")) {
                c->setObjectName(QStringLiteral("WinMultApartLComboApart"));
                Dataset& a = dm().QryApart;
                // The active() test matters because in check-out mode QryApart may be closed or
                // hold only one guest's rooms.
                for (int i = 0; a.active() && i < a.recordCount(); ++i)
                    c->addItem(a.valueAt(i, a.field(QStringLiteral("APA_APARTAMENTO"))).toString(),
                               a.valueAt(i, a.field(QStringLiteral("APA_CODAPARTAMENTO"))));
            } else if (f == QLatin1String("Pacote")) {
                c->setObjectName(QStringLiteral("WinMultApartLComboPacote"));
                // The package list is filtered to the category of the room of MMultEntr's current
                // record. This relies on the cell being edited belonging to the current row.
                filterPackages();
                Dataset& p = dm().TBPacotes;
                for (int i = 0; i < p.recordCount(); ++i)
                    c->addItem(p.valueAt(i, p.field(QStringLiteral("PCT_NOME"))).toString(),
                               p.valueAt(i, p.field(QStringLiteral("PCT_CODPACOTE"))));
            } else if (f == QLatin1String("TipoDeCalculo")) {
                c->setObjectName(QStringLiteral("WinMultApartDBCBCalc"));
                const QStringList names = calcNames();
                // Each item's data is its index, which is the calculation type number.
                for (int i = 0; i < names.size(); ++i) c->addItem(names[i], i);
            } else {
                c->setObjectName(QStringLiteral("WinMultApartLCFPagto"));
                Dataset& p = dm().TBFPagto;
                for (int i = 0; i < p.recordCount(); ++i)
                    c->addItem(p.valueAt(i, p.field(QStringLiteral("NOME"))).toString(),
                               p.valueAt(i, p.field(QStringLiteral("CODIGO"))));
            }
            return c;
        }
        return nullptr;
    };
    // Fills an editor from the cell. The amount is written as "0.00", or blank when null. A combo
    // is set by its shown text, and text not in the list gives index -1, which cellCommit then
    // ignores. The guest editor shows the name. Any other editor returns false.
    g->cellEditorData = [model](QWidget* editor, const QModelIndex& index) {
        // An amount typed as the program writes numbers.
        if (editor->objectName() == QLatin1String("WinMultApartValor")) {
            const QVariant v = model->data(index, Qt::EditRole);
            static_cast<QLineEdit*>(editor)->setText(
                v.isNull() ? QString()
                           : qv::fmt::formatFloat(QStringLiteral("0.00"), v.toDouble()));
            return true;
        }
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            c->setCurrentIndex(c->findText(model->data(index).toString()));
            return true;
        }
        if (editor->objectName() == QLatin1String("WinMultApartComboHosp")) {
            if (auto* t = editor->findChild<QLineEdit*>())
                t->setText(model->data(index).toString());
            return true;
        }
        return false;
    };
    // Writes an editor back into the record. The amount goes in as text, so the field parses it
    // and its validator can refuse it. The guest editor writes nothing, because the lookup button
    // sets ENT_CODHOSPEDE. Combos write the code behind the chosen item into the ENT_COD* field,
    // not the shown column, after moving to the edited row and starting an edit if needed.
    g->cellCommit = [model](QWidget* editor, const QModelIndex& index) {
        Dataset& ds = dm().MMultEntr;
        const QString f = model->fieldNameAt(index.column());
        // The field reads the text in the program's format; a wrong one is told by the grid.
        if (editor->objectName() == QLatin1String("WinMultApartValor")) {
            model->setData(index, static_cast<QLineEdit*>(editor)->text());
            return true;
        }
        auto* c = qobject_cast<QComboBox*>(editor);
        if (editor->objectName() == QLatin1String("WinMultApartComboHosp")) return true;
        if (!c) return false;
        // No choice, or a disabled combo such as the situation, is reported as handled without
        // changing anything.
        if (c->currentIndex() < 0 || !c->isEnabled()) return true;
        if (!model->moveTo(index.row())) return true;
        if (!ds.isEditing()) ds.edit();
        if (f == QLatin1String("Pacote"))
            ds.field(QStringLiteral("ENT_CODPACOTE")).setValue(c->currentData());
        else if (f == QLatin1String("Apartamento"))
            ds.field(QStringLiteral("ENT_CODAPARTAMENTO")).setValue(c->currentData());
        else if (f == QLatin1String("FormaPagamento"))
            ds.field(QStringLiteral("ENT_CODFPAGTO")).setValue(c->currentData());
        else {
            // The type number follows the name shown.
            ds.field(QStringLiteral("TipoDeCalculo")).setValue(c->currentText());
            // The name and the number are written together so that currentRow, which prefers the
            // name, and the stored number agree.
            ds.field(QStringLiteral("ENT_TIPOCALCULO")).setValue(c->currentData());
        }
        return true;
    };
    // A click on the Selected column toggles that row's mark. Any click recomputes the buttons,
    // because the current row may have changed.
    QObject::connect(g, &QAbstractItemView::clicked, g, [this, model](const QModelIndex& index) {
        if (model->fieldNameAt(index.column()) == QLatin1String("Selected"))
            model->setMarked(index.row(), !model->isMarked(index.row()));
        AtivaBtnsMarks();
    });
    // Button states and colours depend on the marks, the data, the edit state and the cursor, so
    // each of these signals recomputes them.
    QObject::connect(model, &qv::models::DatasetModel::marksChanged, g,
                     [this] { AtivaBtnsMarks(); });
    QObject::connect(&data.DSMMultEntr, &qv::db::DataSource::dataChanged, g,
                     [this] { AtivaBtnsMarks(); });
    QObject::connect(&m, &Dataset::stateChanged, g, [this] { AtivaBtnsMarks(); });
    QObject::connect(&m, &Dataset::scrolled, g, [this] { AtivaBtnsMarks(); });
}

// ------------------------------------------------------------------------------------------
// rows

Row CompMultiRoom::currentRow() const {
    // Reads the current record as a Row. The codes are trimmed text, the arrival and departure are
    // cut to the minute, and the amounts are read as floats.
    const Dataset& m = dm().MMultEntr;
    Row r;
    r.stay = text(m, "ENT_CODENTRADA");
    r.reservation = text(m, "ENT_CODRESERVA");
    r.room = text(m, "ENT_CODAPARTAMENTO");
    r.guest = text(m, "ENT_CODHOSPEDE");
    r.payMethod = text(m, "ENT_CODFPAGTO");
    r.package = m.field(QStringLiteral("ENT_CODPACOTE")).value();
    r.entry = minuteOf(m.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                       m.field(QStringLiteral("ENT_HORAENTRADA")).value());
    r.exit = minuteOf(m.field(QStringLiteral("ENT_PREVISAO")).value(),
                      m.field(QStringLiteral("ENT_HORAPREVISAO")).value());
    r.advance = m.field(QStringLiteral("ENT_TOTALPAGO")).asFloat();
    r.total = m.field(QStringLiteral("ENT_TOTALGERAL")).asFloat();
    // The type number follows the name shown.
    const int named = int(calcNames().indexOf(text(m, "TipoDeCalculo")));
    r.type = named >= 0 ? named : m.field(QStringLiteral("ENT_TIPOCALCULO")).asInteger();
    r.situation = situationShown();
    // The kept values (stayRead, closed, asRead) are looked up only outside an insert, because the
    // record being inserted has no bookmark that identifies a listed row.
    if (m.state() != qv::db::DataSetState::Insert) {
        const auto kept = m_kept.constFind(m.bookmark());
        if (kept != m_kept.cend()) {
            r.stayRead = kept->stayRead;
            r.closed = kept->closed;
            r.asRead = kept->asRead;
        }
    }
    r.label = q(guestName()) + QStringLiteral(" / ") + q(roomName());
    return r;
}

// Moves the list's cursor to the bookmark and reads that row, so callers save the current bookmark
// first and go back to it afterwards. An invalid bookmark, or kNoBookmark, leaves the cursor where
// it is and reads the current row.
Row CompMultiRoom::rowAt(Bookmark b) {
    Dataset& m = dm().MMultEntr;
    if (b != qv::db::kNoBookmark && m.bookmarkValid(b)) m.gotoBookmark(b);
    return currentRow();
}

// Matches the shown situation text against every translated situation name. A blank or unknown
// text gives None.
CompMultiRoom::Situation CompMultiRoom::situationShown() const {
    const QString shown = text(dm().MMultEntr, "Situacao");
    for (int i = 0; i < kSituations; ++i)
        if (shown == lang(situationText(Situation(i)))) return Situation(i);
    return Situation::None;
}

QString CompMultiRoom::guestName() const {
    return text(dm().MMultEntr, "Hospede");
}
QString CompMultiRoom::roomName() const {
    return text(dm().MMultEntr, "Apartamento");
}

// The row's codes, figures and situation written into the current record, left in edit; a row
// that met the file shows its own values as the file holds them.
void CompMultiRoom::showRow(const Row& r) {
    // Starts an edit when none is pending. setText turns an empty code into null, so an empty code
    // is stored as null.
    Dataset& m = dm().MMultEntr;
    if (!m.isEditing()) m.edit();
    const auto setText = [&m](const char* f, const QString& v) {
        m.field(QLatin1String(f)).setValue(v.isEmpty() ? QVariant() : QVariant(v));
    };
    const auto set = [&m](const char* f, const QVariant& v) {
        m.field(QLatin1String(f)).setValue(v);
    };
    // The stay and reservation codes are always written, so a row the file accepted shows its new
    // codes and one undone loses them.
    setText("ENT_CODENTRADA", r.stay);
    setText("ENT_CODRESERVA", r.reservation);
    // Only a row carrying its values as read from the file rewrites the room, guest, payment
    // method, package, type and arrival. Other rows keep what the clerk typed.
    if (r.asRead) {
        setText("ENT_CODAPARTAMENTO", r.room);
        setText("ENT_CODHOSPEDE", r.guest);
        setText("ENT_CODFPAGTO", r.payMethod);
        set("ENT_CODPACOTE", r.package);
        set("ENT_TIPOCALCULO", r.type);
        set("TipoDeCalculo", lang(calcTypeName(r.type)));
        set("ENT_DATAENTRADA", QDate::fromJulianDay(r.entry.day));
        set("ENT_HORAENTRADA", QTime::fromMSecsSinceStartOfDay(int(r.entry.ms)));
        if (m_mode != Mode::CheckOut) {  // a check-out row's exit is the one being recorded
            set("ENT_PREVISAO", QDate::fromJulianDay(r.exit.day));
            set("ENT_HORAPREVISAO", QTime::fromMSecsSinceStartOfDay(int(r.exit.ms)));
        }
    }
    // The totals and the situation are always written, so the row's colour follows the outcome
    // even when nothing else changes.
    m.field(QStringLiteral("ENT_TOTALGERAL")).setValue(r.total);
    m.field(QStringLiteral("ENT_TOTALPAGO")).setValue(r.advance);
    setText("Situacao", lang(situationText(r.situation)));
}

// The same, posted, with what the row holds beyond the list's fields.
void CompMultiRoom::storeRow(const Row& r) {
    // The post runs MMultEntrBeforePost and can abort. In that case the kept values are not
    // recorded and the record stays in edit.
    Dataset& m = dm().MMultEntr;
    showRow(r);
    m.post();
    // The kept values are stored under the posted record's bookmark, the key currentRow looks them
    // up by.
    m_kept.insert(m.bookmark(), {r.stayRead, r.closed, r.asRead});
}

// Gives the ticked rows, or the current row when none is ticked, or an empty list when the list
// itself is empty.
QList<Bookmark> CompMultiRoom::tickedOrCurrent() {
    qv::models::DatasetModel* model = grid()->datasetModel();
    QList<Bookmark> marks = model->markedBookmarks();
    if (marks.isEmpty() && !dm().MMultEntr.isEmpty()) marks << dm().MMultEntr.bookmark();
    return marks;
}

// Nothing is done while TBPacotes is closed. The current row's room gives its category by a query,
// and the filter then stays on TBPacotes until it is set again.
void CompMultiRoom::filterPackages() {
    DMData& data = dm();
    Dataset& p = data.TBPacotes;
    if (!p.active()) return;
    const QString room = text(data.MMultEntr, "ENT_CODAPARTAMENTO");
    const QString categ = data.IBD.connection()
                              .scalar(QStringLiteral("SELECT APA_CODCATEGORIA FROM APARTAMENTO"
                                                     " WHERE APA_CODAPARTAMENTO = ?"),
                                      {room})
                              .toString();
    p.setFilter(QStringLiteral("PCT_CODCATEGORIA = :c"), {{QStringLiteral("c"), categ}});
    p.setFiltered(true);
}

// ------------------------------------------------------------------------------------------
// button states and colours

void CompMultiRoom::AtivaBtnsMarks() {
    if (!window() || !grid()) return;
    Dataset& m = dm().MMultEntr;
    if (!m.active()) return;
    const int rows = m.recordCount();
    const int selected = grid()->datasetModel()->markedCount();
    const bool browse = m.state() == qv::db::DataSetState::Browse;
    const bool editing = m.isEditing();
    // currentRow is read only when the list has rows. Otherwise a default Row is used, and its
    // situation enables none of the situation-based buttons.
    const bool any = rows > 0 && !m.isEmpty();
    const Row r = any ? currentRow() : Row{};
    const Situation s = r.situation;
    WinMultApartAdic->setEnabled(browse);
    bool valid = browse && rows >= 1 && any;
    if (valid) {
        // Validate is offered only for a row still to be written in the mode. In check-in that is
        // a row with no stay code, in reservation mode one with no reservation code, and in
        // check-out a row whose stay code is present.
        if (m_mode == Mode::CheckIn) valid = r.stay.isEmpty();
        if (m_mode == Mode::Reservation) valid = r.reservation.isEmpty();
        if (m_mode == Mode::CheckOut) valid = !r.stay.isEmpty();
    }
    WinMultApartValid->setEnabled(valid);
    const bool all = browse && rows > 0;
    WinMultApartValidTodos->setEnabled(all);
    WinMultApartEdit->setEnabled(all);
    WinMultApartExcluir->setEnabled(all);
    WinMultApartGravar->setEnabled(editing);
    // Mark all and mark validated are offered while at least one row is unticked. Clearing is
    // offered while any row is ticked.
    WinMultApartTipMarcTodos->setEnabled(selected < rows);
    WinMultApartMarcValid->setEnabled(selected < rows);
    WinMultApartLimpar->setEnabled(selected > 0);
    WinMultApartExcluirTodos->setEnabled(rows > 0);
    // Printing is offered when rows are ticked, or when the current row holds a code or shows a
    // situation that has something to print.
    WinMultApartPrintNota->setEnabled(
        selected > 0 || (any && (!r.stay.isEmpty() || !r.reservation.isEmpty() ||
                                 s == Situation::Ocupado || s == Situation::Reservado ||
                                 s == Situation::Validado || s == Situation::CheckoutConcluido)));
    // Cancel is offered only for a current row shown as validated or as a completed check-out.
    WinMultApartCancel->setEnabled(all &&
                                   (s == Situation::Validado || s == Situation::CheckoutConcluido));
    // The repaint is needed because a cell's colour depends on the marks and on the current row,
    // which do not by themselves repaint the grid.
    grid()->viewport()->update();
}

CompMultiRoom::CellLook CompMultiRoom::WinMultApartDBGridDrawDataCell(Mode mode, Situation s,
                                                                      bool saved, bool ticked,
                                                                      bool anyTicked,
                                                                      bool current) {
    // The steps run in order of priority, each overriding the last. First the situation's colour.
    // Then, outside check-out, a saved row turns the validated colour. Then a completed check-out
    // takes its own colour. Then a ticked row takes the selection colour. For example, a
    // reservation row with a code that is ticked and current, while rows are ticked, gets the
    // selection colour, bold and black text.
    CellLook look;
    switch (s) {
        case Situation::Ocupado:
            look.background = QColor(0xFF, 0xAA, 0xAA);
            break;
        case Situation::Reservado:
            look.background = QColor(0xFF, 0xC2, 0xA6);
            break;
        case Situation::ReservaCancelada:
            look.background = QColor(0xFF, 0x7C, 0x3E);
            break;
        case Situation::Disponivel:
            look.background = QColor(Qt::white);
            break;
        case Situation::DisponivelManutencao:
            look.background = QColor(0xFF, 0xFF, 0xA8);
            break;
        default:
            break;
    }
    if (mode != Mode::CheckOut && saved) look.background = QColor(0xC4, 0xFF, 0xC4);
    if (mode == Mode::CheckOut && s == Situation::CheckoutConcluido)
        look.background = QColor(0xC9, 0x94, 0x94);
    // Bold marks the current row only while some row is ticked, so the cursor stays visible among
    // the selection colours.
    if (anyTicked) {
        if (ticked) look.background = QColor(0xA6, 0xCA, 0xF0);
        look.bold = current;
    }
    // White text is used only on a completed check-out row, whose background is the darkest of the
    // legend.
    look.text = mode == Mode::CheckOut && s == Situation::CheckoutConcluido ? QColor(Qt::white)
                                                                            : QColor(Qt::black);
    return look;
}

// ------------------------------------------------------------------------------------------
// selection and edit commands

void CompMultiRoom::WinMultApartTipMarcTodosClick() {
    grid()->datasetModel()->markAll();
}

void CompMultiRoom::WinMultApartLimparClick() {
    grid()->datasetModel()->clearMarks();
}

// Ticks the rows shown as validated, or every row in check-out mode. Rows already ticked stay
// ticked.
void CompMultiRoom::WinMultApartMarcValidClick() {
    Dataset& m = dm().MMultEntr;
    qv::models::DatasetModel* model = grid()->datasetModel();
    const QString validado = lang(situationText(Situation::Validado));
    const qv::db::Field& sit = m.field(QStringLiteral("Situacao"));
    for (int i = 0; i < model->rowCount(); ++i)
        if (m_mode == Mode::CheckOut || m.valueAt(i, sit).toString() == validado)
            model->setMarked(i, true);
}

void CompMultiRoom::WinMultApartEditClick() {
    Dataset& m = dm().MMultEntr;
    // Opens the current row for editing. On an empty list, or while an edit is pending, nothing
    // happens.
    if (!m.isEmpty() && !m.isEditing()) m.edit();
}

// ------------------------------------------------------------------------------------------
// closing

bool CompMultiRoom::WinMultApartCloseQuery() {
    // Decides whether the window may close. A pending edit is settled first, then the user
    // confirms discarding any rows not yet written.
    Dataset& m = dm().MMultEntr;
    if (m.isEditing()) {
        // A row edited and not saved (a cell typed and ended as the window closed): asked.
        bool changed = true;
        try {
            // updateRecord pulls the open cell's text into the record, so that modified() sees a
            // cell ended as the window closed. If it throws, the row is treated as changed.
            m.updateRecord();
            changed = m.modified();
        } catch (const std::exception&) {
        }
        // A row the file does not hold is posted quietly to the list. An error is reported by
        // comando, and a refusal leaves the edit to the cancel below.
        if (changed && !isSaved(m_mode, currentRow())) {
            comando([&m] { m.post(); });  // a row not saved keeps what was typed in the list
        } else if (changed) {
            // A changed row the file already holds needs a choice. Cancel keeps the window open,
            // and Yes runs the save command.
            const int r =
                MessageDlgTraduz(lang(QStringLiteral("Deseja gravar as alterações efetuadas no "
                                                     "registro?")),
                                 mtConfirmation, msgButtons({mbYes, mbNo, mbCancel}));
            if (r == mrCancel) return false;
            if (r == mrYes) {
                comando([this] { WinMultApartGravarClick(); });
                if (m.isEditing()) return false;  // refused: told, the window stays
            }
        }
        // Whatever remains in edit, after a No or a quiet post that failed, is dropped.
        if (m.isEditing()) m.cancel();
    }
    // Counts the rows not written for the mode. In check-out that is rows still showing as
    // occupied, in check-in rows with no stay code, and in reservation mode rows with no
    // reservation code. With three rows of which one lacks a stay code in check-in, the question
    // names one row, and only Yes closes the window.
    int unsaved = 0;
    for (int i = 0; i < m.recordCount(); ++i) {
        const auto v = [&](const char* f) {
            return m.valueAt(i, m.field(QLatin1String(f))).toString().trimmed();
        };
        if (m_mode == Mode::CheckOut  ? v("Situacao") == lang(situationText(Situation::Ocupado))
            : m_mode == Mode::CheckIn ? v("ENT_CODENTRADA").isEmpty()
                                      : v("ENT_CODRESERVA").isEmpty())
            ++unsaved;
    }
    if (unsaved == 0) return true;
    return MessageDlgTraduz(lang(QStringLiteral("Há ")) + QString::number(unsaved) +
                                lang(QStringLiteral(" registros não validados, deseja descarta-los "
                                                    "e fechar esta janela?")),
                            mtConfirmation, mbYesNo) == mrYes;
}

// ------------------------------------------------------------------------------------------
// the rule before a post, the pickers

void CompMultiRoom::MMultEntrBeforePost() {
    // Runs before every post of MMultEntr. It makes sure a payment method is set and that the
    // departure is not before the arrival. It aborts the post otherwise.
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    if (text(m, "ENT_CODFPAGTO").isEmpty()) {
        qv::db::OpenScope open({&data.TBFPagto}, qv::db::OpenScope::Mode::Restore);
        // With no method registered yet, the register form opens. Otherwise the method lookup
        // opens. Either way the chosen method is TBFPagto's record under the cursor.
        const bool chosen =
            data.TBFPagto.isEmpty()
                ? qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditFormPagtoReg")) ==
                      QDialog::Accepted
                : qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscFormPagto"));
        // A cancelled choice, or a register still empty, aborts the post silently. The row stays
        // in edit.
        if (!chosen || data.TBFPagto.isEmpty()) qv::db::abort();
        m.field(QStringLiteral("ENT_CODFPAGTO")).setValue(text(data.TBFPagto, "CODIGO"));
    }
    const auto entry = instantOf(m.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                                 m.field(QStringLiteral("ENT_HORAENTRADA")).value());
    const auto exit = instantOf(m.field(QStringLiteral("ENT_PREVISAO")).value(),
                                m.field(QStringLiteral("ENT_HORAPREVISAO")).value());
    // The check runs only when both moments can be read, so a row with a blank date passes this
    // rule.
    if (entry && exit && *entry > *exit) {
        // Told and refused: the row keeps what the clerk typed until the clerk changes it.
        const auto moment = [](const auto& at) {
            return QDateTime(QDate::fromJulianDay(at->day),
                             QTime::fromMSecsSinceStartOfDay(int(at->ms)));
        };
        tellDepartureBeforeArrival(moment(exit), moment(entry));
        qv::db::abort();
    }
}

// Judges the top panel's period when an editor is left. An arrival not after the departure is kept
// as the period. Otherwise the side just edited goes back to the kept period and the user is told.
void CompMultiRoom::WinMultApartDTChange(QDateTimeEdit* edited) {
    if (!WinMultApartDTEntrada || !WinMultApartDTSaida) return;
    const QDateTime entry(WinMultApartDTEntrada->date(), WinMultApartDTHEntr->time());
    const QDateTime exit(WinMultApartDTSaida->date(), WinMultApartDTHSaida->time());
    if (entry <= exit) {
        m_period = {entry, exit};
        return;
    }
    // A departure before the arrival is refused, the one shown before back; an arrival typed
    // after the departure is refused the same way. Either is told, naming both.
    const bool departure = edited == WinMultApartDTSaida || edited == WinMultApartDTHSaida;
    {
        // Signals are blocked while the old values go back, so the dateTimeChanged handler cannot
        // record the half-restored period.
        const QSignalBlocker b1(WinMultApartDTEntrada), b2(WinMultApartDTHEntr),
            b3(WinMultApartDTSaida), b4(WinMultApartDTHSaida);
        if (departure) {
            WinMultApartDTSaida->setDate(m_period.second.date());
            WinMultApartDTHSaida->setTime(m_period.second.time());
        } else {
            WinMultApartDTEntrada->setDate(m_period.first.date());
            WinMultApartDTHEntr->setTime(m_period.first.time());
        }
    }
    qv::widgets::noteEditTold();
    tellDepartureBeforeArrival(exit, entry);
    // Focus returns to the refused editor so the user can correct it.
    if (edited) edited->setFocus();
}

void CompMultiRoom::WinMultApartFormasPagtoClick() {
    // An inner door that does not open ends the command before anything is logged.
    const qv::ui::InnerDoor aberta = gate().PortaInterna(QStringLiteral("N5FormadePagamento1"));
    if (!aberta) return;
    gate().UserLog(accessLine(QStringLiteral("Formas de Pagamento")), 0);
    DMData& data = dm();
    // TBPrazo is opened through the scope only for the duration of the lookup.
    qv::db::OpenScope open({&data.TBPrazo}, qv::db::OpenScope::Mode::Restore);
    qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscFormPagto"));
    // The top panel's list follows the register.
    if (WinMultApartTipFPagto) {
        // Blocked so that clearing and refilling the combo does not move TBFPagto's cursor through
        // currentIndexChanged.
        const QSignalBlocker block(WinMultApartTipFPagto);
        WinMultApartTipFPagto->clear();
        for (int i = 0; i < data.TBFPagto.recordCount(); ++i)
            WinMultApartTipFPagto->addItem(
                data.TBFPagto.valueAt(i, data.TBFPagto.field(QStringLiteral("NOME"))).toString(),
                data.TBFPagto.valueAt(i, data.TBFPagto.field(QStringLiteral("CODIGO"))));
    }
}

// Lets the user pick a guest from TBHosp for the current row. A cancelled lookup changes nothing.
// Otherwise the row enters edit and takes the code of the guest under TBHosp's cursor.
void CompMultiRoom::WinMultApartComboHospButtonClick() {
    DMData& data = dm();
    qv::db::OpenScope open({&data.TBHosp}, qv::db::OpenScope::Mode::Restore);
    if (!qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscHosp"))) return;
    Dataset& m = data.MMultEntr;
    if (!m.isEditing()) m.edit();
    m.field(QStringLiteral("ENT_CODHOSPEDE")).setValue(text(data.TBHosp, "HOS_CODHOSPEDE"));
}

// ------------------------------------------------------------------------------------------
// adding rooms

void CompMultiRoom::WinMultApartAdicClick() {
    // Starts adding rows: it requires a payment method, asks for a guest, then hands over to
    // addRooms.
    DMData& data = dm();
    // Rows cannot be written without a payment method, so with none registered the user is offered
    // the register, and nothing is added this time.
    if (data.TBFPagto.isEmpty()) {
        const char* phrase[] = {"adicionar registros de hospedagem",
                                "adicionar reservas de unidades habitacionais",
                                "adicionar checkouts"};
        if (MessageDlgTraduz(
                lang(QStringLiteral("É necessário cadastrar formas de pagamento antes de ")) +
                    lang(QString::fromUtf8(phrase[int(m_mode)])) +
                    lang(QStringLiteral(". Deseja cadastrar formas de pagamento agora?")),
                mtConfirmation, mbYesNo) == mrYes)
            WinMultApartFormasPagtoClick();
        return;
    }
    const qv::records::LookupSpec* hospSpec =
        qv::part<CompRecords>().LookupSpecOf(QStringLiteral("BuscHosp"));
    // The registered guest lookup is copied when there is one, and only its dataset and, when
    // blank, its caption are replaced.
    qv::records::LookupSpec guests = hospSpec ? *hospSpec : qv::records::LookupSpec{};
    guests.name = QStringLiteral("BuscHosp");
    qv::db::OpenScope open(qv::db::OpenScope::Mode::Restore);
    // In check-out mode only guests with a stay that has neither an exit date nor an exit time are
    // offered, ordered by name. If there are none, the user is told and nothing else happens.
    if (m_mode == Mode::CheckOut) {
        data.QryHospMP.close();
        data.QryHospMP.setSql(QStringLiteral(
            "SELECT * FROM HOSPEDE WHERE HOS_CODHOSPEDE IN (SELECT DISTINCT ENT_CODHOSPEDE"
            " FROM ENTRAHOSPEDE WHERE ENT_DATASAIDA IS NULL AND ENT_HORASAIDA IS NULL)"
            " ORDER BY HOS_HOSPEDE"));
        data.QryHospMP.open();
        if (data.QryHospMP.isEmpty()) {
            data.QryHospMP.close();
            MessageDlgTraduz(lang(QStringLiteral("Não há hóspedes para seleção!")), mtInformation,
                             mbOKOnly);
            return;
        }
        guests.dataset = QStringLiteral("QryHospMP");
    } else {
        open.open(&data.TBHosp);
        guests.dataset = QStringLiteral("TBHosp");
    }
    if (guests.caption.isEmpty()) guests.caption = QStringLiteral("Selecione o Cliente");
    const bool chosen = qv::part<CompRecords>().ExecuteLookup(guests);
    // The static_casts give the conditional a common type. The guest is then read from whichever
    // dataset the lookup used.
    Dataset& from = m_mode == Mode::CheckOut ? static_cast<Dataset&>(data.QryHospMP)
                                             : static_cast<Dataset&>(data.TBHosp);
    const QString guest = chosen && !from.isEmpty() ? text(from, "HOS_CODHOSPEDE") : QString();
    // QryHospMP is closed whether or not a guest was chosen.
    if (m_mode == Mode::CheckOut) data.QryHospMP.close();
    if (guest.isEmpty()) return;
    addRooms(guest);
}

// Adds one list row per room picked for the guest. It first opens the rooms the mode allows, then
// offers them in a multi-select lookup. Each row gets defaults from the top panel (check-in and
// reservation) or the stay's own values (check-out), and is posted one by one.
void CompMultiRoom::addRooms(const QString& guest) {
    DMData& data = dm();
    // In check-out mode QryApart is replaced by the rooms whose current stay is the guest's and
    // has no exit time. The guard in MultApart restores the SQL and clears the :g parameter at
    // close. The other modes refresh the query so the situations shown are current.
    if (m_mode == Mode::CheckOut) {
        data.QryApart.close();
        data.QryApart.setSql(QStringLiteral(
            "SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODENTRADA IN (SELECT ENT_CODENTRADA"
            " FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL AND ENT_CODHOSPEDE = :g)"
            " AND CAT_CODCATEGORIA = APA_CODCATEGORIA"));
        data.QryApart.setParam(QStringLiteral("g"), guest);
        data.QryApart.open();
    } else {
        data.QryApart.refresh();
    }
    qv::records::LookupSpec rooms;
    rooms.name = QStringLiteral("BuscApart");
    rooms.caption = QStringLiteral("Selecione o Apartamento");
    rooms.dataset = QStringLiteral("QryApart");
    rooms.columns = {{QStringLiteral("APA_APARTAMENTO"), QStringLiteral("Apartamento")},
                     {QStringLiteral("CAT_CATEGORIA"), QStringLiteral("Categoria")},
                     {QStringLiteral("APA_SITUACAO"), QStringLiteral("Situação")}};
    QList<QString> picked;
    // The room's state is stored in Portuguese; the picker shows it in the language in use.
    qv::db::Field* state = data.QryApart.findField(QStringLiteral("APA_SITUACAO"));
    // On leaving this method, also through an exception, the guard puts back the room state's
    // earlier text handler. Meanwhile the stored situation is translated for display only.
    struct Shown {
        qv::db::Field* field;
        std::function<QString(const qv::db::Field&, bool)> before;
        ~Shown() {
            if (field) field->onGetText = before;
        }
    } shown{state, state ? state->onGetText : nullptr};
    if (state)
        state->onGetText = [](const qv::db::Field& f, bool display) {
            return display ? lang(f.asString()) : f.asString();
        };
    const bool ok =
        qv::part<CompRecords>().ExecuteLookup(rooms, [&picked](qv::records::TwwLookupDlg& dlg) {
            dlg.grid()->setMultiSelect(true);
            // The ticked rooms are collected only when the lookup is accepted. Each bookmark is
            // turned into a row of the lookup's dataset, and bookmarks that no longer resolve are
            // skipped.
            QObject::connect(&dlg, &QDialog::accepted, &dlg, [&picked, &dlg] {
                Dataset* ds = dlg.dataSet();
                qv::models::DatasetModel* model = dlg.grid()->datasetModel();
                for (const Bookmark b : model->markedBookmarks()) {
                    const int row = ds->rowOf(b);
                    if (row >= 0)
                        picked << ds->valueAt(row, ds->field(QStringLiteral("APA_CODAPARTAMENTO")))
                                      .toString()
                                      .trimmed();
                }
            });
        });
    // A cancelled lookup, or no rooms to pick from, adds nothing.
    if (!ok || data.QryApart.isEmpty()) return;
    // None ticked: the room under the cursor.
    if (picked.isEmpty()) picked << text(data.QryApart, "APA_CODAPARTAMENTO");

    Dataset& m = data.MMultEntr;
    qv::db::Connection& c = data.IBD.connection();
    // A check-out row per stay: a stay the list holds already is not added again.
    QSet<QString> listed;
    QStringList again;
    if (m_mode == Mode::CheckOut) {
        const qv::db::Field& stay = m.field(QStringLiteral("ENT_CODENTRADA"));
        for (int i = 0; i < m.recordCount(); ++i)
            listed.insert(m.valueAt(i, stay).toString().trimmed());
    }
    for (const QString& room : picked) {
        Row r;
        r.room = room;
        r.guest = guest;
        // Each picked room becomes a new record, filled through set while it is being inserted.
        m.append();
        const auto set = [&m](const char* f, const QVariant& v) {
            m.field(QLatin1String(f)).setValue(v);
        };
        set("ENT_CODAPARTAMENTO", room);
        set("ENT_CODHOSPEDE", guest);
        if (m_mode != Mode::CheckOut) {
            // The default package is the lowest-coded package of the room's category, or null when
            // the category has none.
            const QVariant pkg = c.scalar(
                QStringLiteral("SELECT P.PCT_CODPACOTE FROM PACOTES P JOIN APARTAMENTO A"
                               " ON P.PCT_CODCATEGORIA = A.APA_CODCATEGORIA"
                               " WHERE A.APA_CODAPARTAMENTO = ? ORDER BY P.PCT_CODPACOTE LIMIT 1"),
                {room});
            set("ENT_CODPACOTE", pkg);
            // The times lose their seconds so the row holds whole minutes, like the instants
            // currentRow builds.
            const QTime te = WinMultApartDTHEntr->time(), ts = WinMultApartDTHSaida->time();
            set("ENT_DATAENTRADA", WinMultApartDTEntrada->date());
            set("ENT_HORAENTRADA", QTime(te.hour(), te.minute()));
            set("ENT_PREVISAO", WinMultApartDTSaida->date());
            set("ENT_HORAPREVISAO", QTime(ts.hour(), ts.minute()));
            set("ENT_TOTALPAGO", WinMultApartValPagto->value());
            set("ENT_TIPOCALCULO", WinMultApartTipCalc->currentIndex());
            set("TipoDeCalculo", WinMultApartTipCalc->currentText());
            set("ENT_CODFPAGTO", WinMultApartTipFPagto->currentData().isValid()
                                     ? WinMultApartTipFPagto->currentData()
                                     : QVariant(text(data.TBFPagto, "CODIGO")));
            set("ENT_TOTALGERAL", 0.0);
            r.package = pkg;
            r.entry = minuteOf(m.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                               m.field(QStringLiteral("ENT_HORAENTRADA")).value());
            r.exit = minuteOf(m.field(QStringLiteral("ENT_PREVISAO")).value(),
                              m.field(QStringLiteral("ENT_HORAPREVISAO")).value());
            // checkSituation gives the room's situation for the row. In check-in, a reservation
            // found for it makes the row reserved and copies that reservation's code into
            // ENT_CODRESERVA.
            QString found;
            const Situation s = checkSituation(c, m_mode, r, &found);
            if (m_mode == Mode::CheckIn && s == Situation::Reservado) set("ENT_CODRESERVA", found);
            set("Situacao", lang(situationText(s)));
        } else {
            // A check-out row reads the stay now attached to the room. A room with no stay is
            // dropped by cancelling the insert. A stay already listed is dropped and its room's
            // name collected for the message.
            qv::db::Statement st(
                c, QStringLiteral("SELECT E.ENT_CODENTRADA, E.ENT_CODPACOTE, E.ENT_DATAENTRADA,"
                                  " E.ENT_HORAENTRADA, E.ENT_TOTALPAGO, E.ENT_TIPOCALCULO,"
                                  " E.ENT_CODFPAGTO, E.ENT_TOTALGERAL FROM ENTRAHOSPEDE E"
                                  " JOIN APARTAMENTO A ON A.APA_CODENTRADA = E.ENT_CODENTRADA"
                                  " WHERE A.APA_CODAPARTAMENTO = ?"));
            st.bind(1, room);
            if (!st.step()) {
                m.cancel();
                continue;
            }
            if (listed.contains(st.value(0).toString().trimmed())) {
                m.cancel();
                again << c.scalar(QStringLiteral("SELECT APA_APARTAMENTO FROM APARTAMENTO"
                                                 " WHERE APA_CODAPARTAMENTO = ?"),
                                  {room})
                             .toString();
                continue;
            }
            listed.insert(st.value(0).toString().trimmed());
            set("ENT_CODENTRADA", st.value(0));
            set("ENT_CODPACOTE", st.value(1));
            set("ENT_DATAENTRADA", st.value(2));
            set("ENT_HORAENTRADA", st.value(3));
            set("ENT_TOTALPAGO", std::max(0.0, st.value(4).toDouble()));
            set("ENT_TIPOCALCULO", st.value(5).toInt());
            set("TipoDeCalculo", lang(calcTypeName(st.value(5).toInt())));
            set("ENT_CODFPAGTO", st.value(6));
            set("ENT_TOTALGERAL", st.value(7).toDouble());
            // The arrival is read from the statement before reset, and the statement's values are
            // not used after it.
            const auto entry = instantOf(st.value(2), st.value(3));
            st.reset();
            const QTime ts = WinMultApartDTHSaida->time();
            QDateTime exit(WinMultApartDTSaida->date(), QTime(ts.hour(), ts.minute()));
            const QDateTime entryAt =
                entry ? QDateTime(QDate::fromJulianDay(entry->day),
                                  QTime::fromMSecsSinceStartOfDay(int(entry->ms)))
                      : exit;
            const QDateTime nowAt = qv::sys::Clock::now();
            // The exit comes from the top panel. If it falls before the stay's arrival, an arrival
            // at or after now moves the exit to the day after the arrival at the chosen time, and
            // a past arrival makes the exit now. For example, an arrival tomorrow at 10:00 with
            // the panel at today 12:00 gives the day after tomorrow at 12:00.
            if (exit < entryAt)
                exit = entryAt >= nowAt ? QDateTime(entryAt.date().addDays(1), exit.time()) : nowAt;
            set("ENT_PREVISAO", exit.date());
            set("ENT_HORAPREVISAO", QTime(exit.time().hour(), exit.time().minute()));
            set("Situacao", lang(situationText(Situation::Ocupado)));
        }
        // A refused post, the rule before a post included, cancels the insert so the list is not
        // left inserting, then rethrows. The rooms still to come are not added, while the rows
        // already posted stay.
        try {
            m.post();
        } catch (...) {
            if (m.isEditing()) m.cancel();
            throw;
        }
        // A check-out row closes the stay as it read it: what moves meanwhile is told, and its own
        // values are merged over the stay's as it is then.
        if (m_mode == Mode::CheckOut) {
            Row read;
            read.stay = text(m, "ENT_CODENTRADA");
            // Stored under the new record's bookmark: the stay as read now, no closed value, and
            // the row's own values as the file stores them.
            m_kept.insert(m.bookmark(), {stayAsRead(c, read.stay, nowInstant()), std::nullopt,
                                         ownAsStored(c, m_mode, read)});
        }
    }
    AtivaBtnsMarks();
    // The rooms skipped because their stay was already listed are named in one message.
    if (!again.isEmpty())
        MessageDlgTraduz(lang(QStringLiteral("A hospedagem deste apartamento já está na lista: ")) +
                             again.join(QStringLiteral(", ")),
                         mtInformation, mbOKOnly);
}

// ------------------------------------------------------------------------------------------
// validating and saving

void CompMultiRoom::auditSaved(const Row& r) {
    // Logs at level 1 what was written. The stay code is named for check-in and check-out, and the
    // reservation code for reservations.
    qv::ui::OperationGate& g = gate();
    const QString who = lang(QStringLiteral(" pelo usuário: ")) + g.UserLogin() +
                        lang(QStringLiteral(" nome: ")) + g.UserName();
    switch (m_mode) {
        case Mode::CheckIn:
            g.UserLog(lang(QStringLiteral("Gravações foram efetuadas no cadastro de ")) +
                          QStringLiteral("\"") + lang(QStringLiteral("Entradas")) +
                          QStringLiteral("\"") + lang(QStringLiteral(" no código de registro: ")) +
                          r.stay + who,
                      1);
            break;
        case Mode::Reservation:
            g.UserLog(lang(QStringLiteral("Gravações foram efetuadas no ítem ")) +
                          QStringLiteral("\"") + lang(QStringLiteral("Reservas")) +
                          QStringLiteral("\"") + lang(QStringLiteral(" no menu ")) +
                          QStringLiteral("\"") + lang(QStringLiteral("Movimentação")) +
                          QStringLiteral("\"") + lang(QStringLiteral(" no código de registro: ")) +
                          r.reservation + who,
                      1);
            break;
        case Mode::CheckOut:
            g.UserLog(lang(QStringLiteral("Gravações foram efetuadas no ")) + QStringLiteral("\"") +
                          lang(QStringLiteral("Fechamento de Hospedagem")) + QStringLiteral("\"") +
                          lang(QStringLiteral(" no código de entrada: ")) + r.stay + who,
                      1);
            break;
    }
}

// Writes the given rows to the file according to the mode. Each row runs in its own nested
// transaction inside one outer transaction, so a refused or failing row rolls back only its own
// part. The list rows are then updated from the outcome and the failures are shown together.
void CompMultiRoom::validate(const QList<Bookmark>& marks) {
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    // A pending edit is posted first. If the rule before a post aborts, the command ends before
    // anything is read or written.
    if (m.isEditing()) m.post();
    const Bookmark back = m.isEmpty() ? qv::db::kNoBookmark : m.bookmark();
    QVector<Work> works;
    // Each row is read through rowAt, which moves the cursor, together with its names. The cursor
    // goes back to the saved bookmark at the end.
    for (const Bookmark b : marks) {
        if (!m.bookmarkValid(b)) continue;
        Work w;
        w.bookmark = b;
        w.row = rowAt(b);
        w.guest = guestName();
        w.room = roomName();
        works << w;
    }
    qv::db::Connection& c = data.IBD.connection();
    const Instant now = nowInstant();
    QStringList failures;
    bool wrote = false;
    {
        qv::db::Transaction t(c);
        for (Work& w : works) {
            Row& r = w.row;
            // Cancelled reservations, completed check-outs and rows already written outside
            // check-out mode are passed over untouched.
            if (r.situation == Situation::ReservaCancelada) continue;
            // A closed row stays closed: its stay is not closed a second time.
            if (m_mode == Mode::CheckOut && r.situation == Situation::CheckoutConcluido) continue;
            if (m_mode != Mode::CheckOut && isSaved(m_mode, r)) continue;
            qv::db::Transaction row(c);
            try {
                bool saved = false;
                // saved reports whether validateRow wrote anything. When the row is accepted but
                // nothing was written, its part is rolled back, yet it still counts as done so the
                // list shows its new situation.
                const Outcome o = validateRow(c, m_mode, r, now, saved);
                if (!o.ok) {
                    row.rollback();
                    w.reread = o.reread;
                    // A message that already names the row is used as it is. Any other message is
                    // prefixed with the row's guest and room.
                    failures << (o.namesRow ? o.message : rowFailure(w.guest, w.room, o.message));
                    continue;
                }
                w.done = true;  // the situation shown follows the file
                if (!saved) {
                    row.rollback();
                    continue;
                }
                row.commit();
                wrote = true;
            } catch (const std::exception& e) {
                row.rollback();
                failures << rowFailure(w.guest, w.room, qv::db::userMessage(e));
            }
        }
        // The outer transaction is committed only when at least one row was written.
        if (wrote) qv::notices::commitAction(t);
    }
    // After the commit: the rows show what the file holds.
    for (const Work& w : works) {
        // Rows done or refused with reread values are rewritten in the list. Only the done ones
        // that ended validated, or completed in check-out, are logged.
        if ((!w.done && !w.reread) || !m.bookmarkValid(w.bookmark)) continue;
        m.gotoBookmark(w.bookmark);
        storeRow(w.row);
        if (!w.done) continue;
        if (w.row.situation == Situation::Validado ||
            (m_mode == Mode::CheckOut && w.row.situation == Situation::CheckoutConcluido))
            auditSaved(w.row);
    }
    // The cursor returns to where it was, the ticks are cleared, and all refusals appear in one
    // warning.
    if (back != qv::db::kNoBookmark && m.bookmarkValid(back)) m.gotoBookmark(back);
    grid()->datasetModel()->clearMarks();
    if (!failures.isEmpty())
        MessageDlgTraduz(lang(QStringLiteral("Os registros a seguir não foram gravados:")) +
                             QLatin1Char('\n') + failures.join(QLatin1Char('\n')),
                         mtWarning, mbOKOnly);
}

void CompMultiRoom::WinMultApartValidClick() {
    // The editor being typed in is ended first; what that told stops the command.
    if (WinMultApartValid && !qv::widgets::finishTyping(WinMultApartValid->window())) return;
    // Validates the ticked rows, or the current row when none is ticked.
    validate(tickedOrCurrent());
}

void CompMultiRoom::WinMultApartValidTodosClick() {
    if (WinMultApartValid && !qv::widgets::finishTyping(WinMultApartValid->window())) return;
    // The command panel stays disabled while every row is validated. The guard re-enables it even
    // if validate throws, and QPointer covers the panel being gone.
    WinMultApartPanel2->setEnabled(false);
    struct On {
        QPointer<QWidget> w;
        ~On() {
            if (w) w->setEnabled(true);
        }
    } on{WinMultApartPanel2};
    // Every row is ticked first, so validate receives all the list's bookmarks.
    grid()->datasetModel()->markAll();
    validate(grid()->datasetModel()->markedBookmarks());
    AtivaBtnsMarks();
}

// Saves the row being edited. A row not yet written is only posted to the list. A row the file
// holds is written at once through saveRow.
void CompMultiRoom::WinMultApartGravarClick() {
    // The cell being typed in is ended first, as by "Validar".
    if (WinMultApartGravar && !qv::widgets::finishTyping(WinMultApartGravar->window())) return;
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    if (!m.isEditing()) return;
    // updateRecord takes the open cell's text into the record before the row is judged.
    m.updateRecord();
    Row r = currentRow();
    // The row is written to the file only in check-out mode, or when it shows as validated, or as
    // a cancelled reservation in reservation mode, and the file already holds it. Anything else is
    // just posted.
    const bool saved = m_mode == Mode::CheckOut || r.situation == Situation::Validado ||
                       (m_mode == Mode::Reservation && r.situation == Situation::ReservaCancelada);
    if (!saved || !isSaved(m_mode, r)) {
        m.post();
        return;
    }
    // The row must be whole before it is written: the rule before a post runs first.
    MMultEntrBeforePost();
    r = currentRow();
    qv::db::Connection& c = data.IBD.connection();
    Outcome o;
    {
        // The transaction is committed only when saveRow accepts the row.
        qv::db::Transaction t(c);
        o = saveRow(c, m_mode, r, nowInstant(), true);
        if (o.ok) qv::notices::commitAction(t);
    }
    if (!o.ok) {
        // On a refusal with reread values the row shows what the file holds. It is posted only
        // when the message names the row, and the kept stay and values are updated so the next
        // save goes on from them.
        if (o.reread) {
            // What the file holds shown (a new total, the field another desk changed); the next
            // save goes on from there. Over another desk's field the row is put down with the
            // file's value of it and the clerk's other changes, so that nothing shown is stale.
            showRow(r);
            if (o.namesRow) m.post();
            Kept& kept = m_kept[m.bookmark()];
            kept.stayRead = r.stayRead;
            kept.asRead = r.asRead;
        }
        MessageDlgTraduz(o.message, mtConfirmation, mbOKOnly);
        return;  // the row stays in edit (a new total) or shows the file's field
    }
    // On success the row is posted with its new values and the save is logged.
    storeRow(r);
    auditSaved(r);
}

// ------------------------------------------------------------------------------------------
// undoing, cancelling, deleting

void CompMultiRoom::undo(bool remove) {
    // Undoes the ticked or current rows. Rows the file holds are deleted (remove) or cancelled.
    // Rows never written are only dropped from the list when removing, or have their pending edit
    // cancelled otherwise.
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    const QList<Bookmark> marks = tickedOrCurrent();
    const Bookmark back = m.isEmpty() ? qv::db::kNoBookmark : m.bookmark();
    QVector<Work> saved;
    QList<Bookmark> unsaved;
    for (const Bookmark b : marks) {
        if (!m.bookmarkValid(b)) continue;
        Work w;
        w.bookmark = b;
        w.row = rowAt(b);
        w.guest = guestName();
        w.room = roomName();
        // A row counts as written only if it shows as validated or completed and the file still
        // holds it for the mode. Every other row is treated as list-only.
        const bool isSavedRow = w.row.situation == Situation::Validado ||
                                w.row.situation == Situation::CheckoutConcluido;
        if (isSavedRow && isSaved(m_mode, w.row))
            saved << w;
        else
            unsaved << b;
    }
    // The reads above moved the cursor, so it goes back before any pending edit is cancelled.
    if (back != qv::db::kNoBookmark && m.bookmarkValid(back)) m.gotoBookmark(back);
    // Rows never saved: removed, or their pending edit cancelled.
    if (!remove && m.isEditing()) m.cancel();

    // Undoing a saved stay is the cancel's own door, held while the rows are undone.
    std::optional<qv::ui::InnerDoor> cancela;
    // The inner door is asked only in check-in mode. A refused door drops the written rows from
    // the command, while list-only rows are still removed when removing.
    if (!saved.isEmpty()) {
        const QString button = remove ? QStringLiteral("Excluir") : QStringLiteral("Cancelar");
        if (m_mode == Mode::CheckIn)
            cancela.emplace(gate().PortaInterna(QStringLiteral("MCancelar")));
        if (cancela && !*cancela) {
            saved.clear();
        } else {
            gate().UserLog(accessLine(button), 0);
            QString question;
            // One row gets a question naming its guest and room. Several rows are asked about only
            // when removing or in check-in, so cancelling several reservations or check-outs asks
            // nothing. A No ends the command with nothing changed.
            if (saved.size() == 1) {
                const Work& w = saved.first();
                const char* verb = remove ? "excluir" : "cancelar";
                // What is undone, and the room's preposition, by the window's mode.
                const char* what = m_mode == Mode::CheckIn       ? "a hospedagem"
                                   : m_mode == Mode::Reservation ? "a reserva"
                                                                 : "o checkout";
                const QString head = QStringLiteral("Tem certeza que deseja %1 %2 de ")
                                         .arg(QLatin1String(verb), QLatin1String(what));
                const QString room = m_mode == Mode::CheckIn
                                         ? QStringLiteral(" no apartamento ")
                                         : QStringLiteral(" para o apartamento ");
                question = lang(head) + q(w.guest) + lang(room) + q(w.room) + QStringLiteral("?");
            } else if (remove || m_mode == Mode::CheckIn) {
                question = lang(QStringLiteral("Atenção, se os ")) + QString::number(saved.size()) +
                           lang(QStringLiteral(" registros selecionados forem excluídos, não "
                                               "poderão ser recuperados posteriormente! Tem "
                                               "certeza que deseja excluí-los?"));
            }
            if (!question.isEmpty() && MessageDlgTraduz(question, mtConfirmation, mbYesNo) != mrYes)
                return;  // nothing happens
        }
    }

    qv::db::Connection& c = data.IBD.connection();
    const Instant now = nowInstant();
    QStringList failures;
    bool wrote = false;
    if (!saved.isEmpty()) {
        qv::db::Transaction t(c);
        for (Work& w : saved) {
            qv::db::Transaction row(c);
            try {
                // Removing, or cancelling outside reservation mode, undoes the row through
                // undoRow. Cancelling a reservation goes through cancelReservation.
                Outcome o = remove || m_mode != Mode::Reservation
                                ? undoRow(c, m_mode, w.row, w.guest, w.room, now)
                                : cancelReservation(c, w.row);
                // After a cancel outside reservation mode, the row's situation is worked out again
                // from the file so its colour follows.
                if (o.ok && !remove && m_mode != Mode::Reservation)
                    w.row.situation = checkSituation(c, m_mode, w.row);
                if (!o.ok) {
                    row.rollback();
                    w.reread = o.reread;
                    failures << o.message;
                    continue;
                }
                row.commit();
                w.done = true;
                wrote = true;
            } catch (const std::exception& e) {
                row.rollback();
                failures << rowFailure(w.guest, w.room, qv::db::userMessage(e));
            }
        }
        // As in validate, each row has its own nested transaction, and the outer one is committed
        // only if some row was undone.
        if (wrote) qv::notices::commitAction(t);
    }
    qv::ui::OperationGate& g = gate();
    const QString who = lang(QStringLiteral(" pelo usuário: ")) + g.UserLogin() +
                        lang(QStringLiteral(" nome: ")) + g.UserName();
    for (const Work& w : saved) {
        if (!m.bookmarkValid(w.bookmark)) continue;
        // A refused row is rewritten only when it came back with the file's values. Otherwise it
        // is left as shown.
        if (!w.done) {
            // Refused over what another desk changed: the row shows the file's values now.
            if (w.reread) {
                m.gotoBookmark(w.bookmark);
                storeRow(w.row);
            }
            continue;
        }
        // rowAt moves the cursor onto the undone row, which the remove or storeRow that follows
        // acts on.
        const Row& before = rowAt(w.bookmark);
        if (m_mode == Mode::CheckIn)
            g.UserLog(lang(QStringLiteral("Exclusão efetuada no cadastro de ")) +
                          QStringLiteral("\"") + lang(QStringLiteral("Entradas")) +
                          QStringLiteral("\"") +
                          lang(QStringLiteral(" com o código de registro: ")) + before.stay + who,
                      1);
        else if (m_mode == Mode::CheckOut)
            g.UserLog(lang(QStringLiteral("Cancelamento de ")) + QStringLiteral("\"") +
                          lang(QStringLiteral("Fechamento de Hospedagem")) + QStringLiteral("\"") +
                          lang(QStringLiteral(" efetuado no código de entrada: ")) + before.stay +
                          who,
                      1);
        else if (remove)
            g.UserLog(
                lang(QStringLiteral("Exclusão efetuada no cadastro de ")) + QStringLiteral("\"") +
                    lang(QStringLiteral("Reservas")) + QStringLiteral("\"") +
                    lang(QStringLiteral(" com o código de registro: ")) + before.reservation + who,
                1);
        // A removed row also loses its kept values, since its bookmark no longer names a listed
        // row.
        if (remove) {
            m_kept.remove(w.bookmark);
            m.remove();
        } else {
            storeRow(w.row);
        }
    }
    // When removing, the list-only rows are dropped from the list as well, without touching the
    // file.
    if (remove)
        for (const Bookmark b : unsaved)
            if (m.bookmarkValid(b)) {
                m.gotoBookmark(b);
                if (m.isEditing()) m.cancel();
                m_kept.remove(b);
                m.remove();
            }
    if (back != qv::db::kNoBookmark && m.bookmarkValid(back)) m.gotoBookmark(back);
    grid()->datasetModel()->clearMarks();
    if (!failures.isEmpty())
        MessageDlgTraduz(failures.join(QLatin1Char('\n')), mtWarning, mbOKOnly);
}

void CompMultiRoom::WinMultApartExcluirClick() {
    undo(true);
}

void CompMultiRoom::WinMultApartExcluirTodosClick() {
    grid()->datasetModel()->markAll();
    undo(true);
}

void CompMultiRoom::WinMultApartCancelClick() {
    undo(false);
}

// ------------------------------------------------------------------------------------------
// printing

void CompMultiRoom::WinMultApartPrintNotaClick() {
    // Prints for the ticked or current rows. Reservation codes are printed in reservation mode.
    // Otherwise the stays of rows shown as occupied, validated or completed are printed, using the
    // report the user picks.
    DMData& data = dm();
    Dataset& m = data.MMultEntr;
    // A pending edit is posted first so the rows read below hold what was typed.
    if (m.isEditing()) m.post();
    qv::models::DatasetModel* model = grid()->datasetModel();
    const Bookmark back = m.isEmpty() ? qv::db::kNoBookmark : m.bookmark();
    QStringList stays, reservations;
    QList<Bookmark> stayRows;
    for (const Bookmark b : tickedOrCurrent()) {
        if (!m.bookmarkValid(b)) continue;
        const Row r = rowAt(b);
        if (m_mode == Mode::Reservation) {
            if (!r.reservation.isEmpty()) reservations << r.reservation;
        } else if (!r.stay.isEmpty() &&
                   (r.situation == Situation::Ocupado || r.situation == Situation::Validado ||
                    r.situation == Situation::CheckoutConcluido)) {
            stays << r.stay;
            stayRows << b;
        }
    }
    const auto restore = [&] {
        if (back != qv::db::kNoBookmark && m.bookmarkValid(back)) m.gotoBookmark(back);
    };
    // With nothing printable the user is told and the cursor goes back.
    if (stays.isEmpty() && reservations.isEmpty()) {
        restore();
        MessageDlgTraduz(
            lang(QStringLiteral("Nenhum registro validado foi selecionado para impressão!")),
            mtInformation, mbOKOnly);
        return;
    }
    QWidget* win = window();
    // The window is disabled while reports run. The guard re-enables it on every way out, also
    // through an exception.
    win->setEnabled(false);
    struct On {
        QPointer<QWidget> w;
        ~On() {
            if (w) w->setEnabled(true);
        }
    } on{win};
    CompUi& ui = qv::part<CompUi>();
    CompReports& reports = qv::part<CompReports>();
    // GBDItem1 holds the choice of the last option dialog, so it is reset before any dialog is
    // shown.
    ui.GBDItem1 = -1;
    // Named after whoever opened the report (a login at its door included).
    const auto access = [this] { return accessLine(QStringLiteral("Imprimir Nota")); };
    // The bills: only the rows printed stay ticked.
    const auto bill = [&] {
        const qv::ui::InnerDoor aberta = gate().PortaInterna(QStringLiteral("MRelatHosp"));
        if (!aberta) return;
        gate().UserLog(access(), 0);
        reports.NotHospCobrFechExecute();
    };
    // The movement of the rooms the stays still occupy.
    const auto movement = [&](bool designer) {
        const qv::ui::InnerDoor aberta =
            gate().PortaInterna(QStringLiteral("ApartamentosOcupados1"));
        if (!aberta) return;
        gate().UserLog(access(), 0);
        QStringList marks;
        QVariantList codes;
        for (const QString& code : stays) {
            marks << QStringLiteral("?");
            codes << code;
        }
        Dataset& q = data.QryEntr;
        const QString was = data.QryEntr.sql();
        q.close();
        data.QryEntr.setSql(
            QStringLiteral(
                "SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, * FROM ENTRAHOSPEDE, HOSPEDE, "
                "APARTAMENTO"
                " WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = HOS_CODHOSPEDE"
                " AND APA_CODENTRADA = ENT_CODENTRADA AND ENT_CODENTRADA IN (") +
            marks.join(QStringLiteral(", ")) +
            QStringLiteral(") ORDER BY ENT_CODAPARTAMENTO, APA_APARTAMENTO"));
        data.QryEntr.setParams(codes);
        q.open();
        if (q.isEmpty()) {
            ui.MsgNotRelat();
        } else {
            qv::db::OpenScope open({&data.Empresa}, qv::db::OpenScope::Mode::Restore);
            reports.LoadDoc(QStringLiteral("DesigMovApartOcup"), designer);
        }
        q.close();
        data.QryEntr.setSql(was);
    };
    if (!stays.isEmpty()) {
        model->clearMarks();
        // With several stays, only the rows to be printed are ticked, found through their
        // bookmarks.
        if (stays.size() > 1)
            for (const Bookmark b : stayRows) model->setMarked(model->rowOf(b), true);
        // For one stay the choice maps to a report. Choices 0 and 1 print the bill as chosen.
        // Choices 3 and 4 are shifted by two before the bill, so 4 prints as 6. Choice 2 prints
        // the movement report, and choice 5 opens it in the designer.
        if (stays.size() == 1) {
            m.gotoBookmark(stayRows.first());
            if (ui.GroupBoxDialog({.key = QStringLiteral("PrintUniApart")})) {
                const int c = ui.GBDItem1;
                if (c == 0 || c == 1) bill();
                if (c == 3 || c == 4) {
                    ui.GBDItem1 = c + 2;
                    bill();
                }
                if (c == 2 || c == 5) movement(c == 5);
            }
        } else if (ui.GroupBoxDialog({.key = QStringLiteral("PrintMultApart")})) {
            const int c = ui.GBDItem1;
            // Choice 0 needs a second dialog. Declining it restores the cursor and ends the
            // command. GBDItem1 is set back to the first choice afterwards because that dialog
            // writes to it too.
            if (c == 0 && !ui.GroupBoxDialog({.key = QStringLiteral("PrintOPCNota"), .slot = 2})) {
                restore();
                return;
            }
            ui.GBDItem1 = c;
            if (c == 0 || c == 1) {
                // Whatever ends the batch, nothing of it is left for the next one.
                struct Batch {
                    CompReports& reports;
                    ~Batch() { reports.DescartaLote(); }
                } batch{reports};
                // Each stay is made current in turn and billed, with RegSelect giving its place in
                // the batch. The Batch guard discards the batch when the loop ends, also through
                // an exception.
                for (int i = 0; i < stayRows.size(); ++i) {
                    m.gotoBookmark(stayRows[i]);
                    reports.RegSelect = i;
                    bill();
                }
            }
            if (c == 2) movement(false);
        }
    }
    // Reservations print only through their door and the option dialog. Choice 1 opens the layout
    // in the designer.
    if (!reservations.isEmpty()) {
        const qv::ui::InnerDoor aberta = gate().PortaInterna(QStringLiteral("relatriodeReservas1"));
        if (aberta && ui.GroupBoxDialog({.key = QStringLiteral("PrintOPC")})) {
            const bool designer = ui.GBDItem1 == 1;
            gate().UserLog(access(), 0);
            QStringList marks;
            QVariantList codes;
            for (const QString& code : reservations) {
                marks << QStringLiteral("?");
                codes << code;
            }
            // The reservations ticked, read into the list's own data set (the one its layout
            // prints), its period line from the same rows.
            DMReports& rel = qv::part<DMReports>();
            qv::db::Query& q = rel.RelRes;
            const QString was = q.sql();
            rel.AbreRelatorio(
                q,
                QStringLiteral(
                    "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, HOSPEDE, PACOTES WHERE"
                    " RES_CODRESERVA IN (") +
                    marks.join(QStringLiteral(", ")) +
                    QStringLiteral(") AND HOS_CODHOSPEDE = RES_CODHOSPEDE AND"
                                   " APA_CODAPARTAMENTO = RES_CODAPARTAMENTO AND"
                                   " CAT_CODCATEGORIA = APA_CODCATEGORIA AND PCT_CODPACOTE ="
                                   " RES_CODPACOTE ORDER BY RES_DATAENTRADA, RES_CODRESERVA"),
                codes);
            if (!q.active() || q.isEmpty()) {
                ui.MsgNotRelat();
            } else {
                qv::db::OpenScope open({&data.Empresa}, qv::db::OpenScope::Mode::Restore);
                // The period line of the list: the first entry and the last exit printed.
                QDate primeira, ultima;
                const qv::db::Field& entrada = q.field(QStringLiteral("RES_DATAENTRADA"));
                const qv::db::Field& saida = q.field(QStringLiteral("RES_DATASAIDA"));
                for (int i = 0; i < q.recordCount(); ++i) {
                    const QDate e =
                        QDate::fromString(q.valueAt(i, entrada).toString().left(10), Qt::ISODate);
                    const QDate f =
                        QDate::fromString(q.valueAt(i, saida).toString().left(10), Qt::ISODate);
                    if (e.isValid() && (!primeira.isValid() || e < primeira)) primeira = e;
                    if (f.isValid() && (!ultima.isValid() || f > ultima)) ultima = f;
                }
                qv::part<TListReport>().Parametros.insert(
                    QStringLiteral("Textos:RBListRes"),
                    QVariantMap{{QStringLiteral("RBPeriodRes"),
                                 lang("Período de.: ") + qv::fmt::dateToStr(primeira) +
                                     lang(" a ") + qv::fmt::dateToStr(ultima)}});
                reports.LoadDoc(QStringLiteral("DesigRes"), designer);
            }
            // RelRes is closed and its parameters and SQL restored whether or not anything was
            // printed.
            q.close();
            q.clearParams();
            q.setSql(was);
        }
    }
    // The cursor returns to the row that was current before printing.
    restore();
}
