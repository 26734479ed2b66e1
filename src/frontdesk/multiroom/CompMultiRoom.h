#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <utility>

#include "frontdesk/multiroom/MultiRoomRules.h"
#include "platform/db/Dataset.h"
#include "platform/system/Part.h"

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QPushButton;
class QTimeEdit;
class QWidget;
namespace qv::models {
class DbGrid;
}
namespace qv::windows {
class TWinMultApart;
}

// Members of the operations form that run the multi-room window: several rooms checked in,
// reserved or checked out at once from one work list (TDM.MMultEntr). Each command is one
// transaction with a savepoint per row: a row the file refuses keeps its situation and is named in
// one message, the others are saved; the rows show their new situation only after the commit.
class CompMultiRoom : public qv::Part<CompMultiRoom> {
public:
    CompMultiRoom();
    virtual ~CompMultiRoom();
    CompMultiRoom(const CompMultiRoom&) = delete;
    CompMultiRoom& operator=(const CompMultiRoom&) = delete;

    using Mode = qv::frontdesk::multiroom::Mode;
    using Situation = qv::frontdesk::multiroom::Situation;

    // Opens the window in the mode "Checkin", "Reserva" or "Checkout" (modal); the gate first:
    // the logoff test and the right of the mode's main-menu item.
    void MultApart(const QString& TipoOp);

    // ---- the window and its controls while it exists (null otherwise); the window and its grid
    // are the report part's WinMultApart and WinMultApartDBGrid, which the bills read
    qv::windows::TWinMultApart* window() const;
    qv::models::DbGrid* grid() const;
    QPointer<QWidget> WinMultApartPanel2;
    QPointer<QDateEdit> WinMultApartDTEntrada, WinMultApartDTSaida;
    QPointer<QTimeEdit> WinMultApartDTHEntr, WinMultApartDTHSaida;
    QPointer<QDoubleSpinBox> WinMultApartValPagto;
    QPointer<QComboBox> WinMultApartTipCalc, WinMultApartTipFPagto;
    QPointer<QPushButton> WinMultApartAdic, WinMultApartTipMarcTodos, WinMultApartValid,
        WinMultApartValidTodos, WinMultApartMarcValid, WinMultApartEdit, WinMultApartGravar,
        WinMultApartCancel, WinMultApartExcluir, WinMultApartExcluirTodos, WinMultApartLimpar,
        WinMultApartPrintNota, WinMultApartFormasPagto, WinMultApartFechar;

    Mode mode() const { return m_mode; }

    // ---- handlers
    void WinMultApartAdicClick();
    void WinMultApartValidClick();
    void WinMultApartValidTodosClick();
    void WinMultApartGravarClick();
    void WinMultApartCancelClick();
    void WinMultApartExcluirClick();
    void WinMultApartExcluirTodosClick();
    void WinMultApartTipMarcTodosClick();
    void WinMultApartLimparClick();
    void WinMultApartMarcValidClick();
    void WinMultApartEditClick();
    void WinMultApartPrintNotaClick();
    void WinMultApartFormasPagtoClick();
    void WinMultApartComboHospButtonClick();
    // One of the period's editors left: a departure before the arrival is told and refused.
    void WinMultApartDTChange(QDateTimeEdit* edited = nullptr);
    // The close question; false keeps the window open.
    bool WinMultApartCloseQuery();
    // The buttons' states after every change of the list, its current row or its ticks.
    void AtivaBtnsMarks();
    // The rule before every post of a row: a payment method, and the exit after the entry.
    void MMultEntrBeforePost();

    // How a row is drawn (the grid's cells): background, text colour and bold.
    struct CellLook {
        QColor background;
        QColor text;
        bool bold = false;
    };
    static CellLook WinMultApartDBGridDrawDataCell(Mode mode, Situation situation, bool saved,
                                                   bool ticked, bool anyTicked, bool current);

    // The row of the list at a bookmark, as the rules read it (the current row without one).
    qv::frontdesk::multiroom::Row rowAt(qv::db::Bookmark b);

private:
    struct Work;
    void build();
    void bindGrid();
    QList<qv::db::Bookmark> tickedOrCurrent();
    qv::frontdesk::multiroom::Row currentRow() const;
    void showRow(const qv::frontdesk::multiroom::Row& row);
    void storeRow(const qv::frontdesk::multiroom::Row& row);
    Situation situationShown() const;
    QString guestName() const;
    QString roomName() const;
    void validate(const QList<qv::db::Bookmark>& rows);
    void undo(bool remove);
    void addRooms(const QString& guest);
    void filterPackages();
    void auditSaved(const qv::frontdesk::multiroom::Row& row);
    QString caption() const;
    QString accessLine(const QString& button) const;

    // What a row holds beyond the list's fields (a check-out's stay as read and its closing, the
    // row's own values as the file held them), by the row's bookmark; dropped with the list.
    struct Kept {
        std::optional<qv::frontdesk::StayRecord> stayRead;
        std::optional<qv::frontdesk::multiroom::Row::Closed> closed;
        std::optional<QVariantMap> asRead;
    };
    QHash<qv::db::Bookmark, Kept> m_kept;
    Mode m_mode = Mode::CheckIn;
    QPointer<QWidget> m_guestEditor;
    bool m_busy = false;
    std::pair<QDateTime, QDateTime> m_period;  // the arrival and departure last taken
};
