#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

// The room board row: what one tile shows, computed from the room, its open stay, its
// reservations and the current moment. Pure: no database, no window, no clock.
namespace qv::board {

// One record of a query, keyed by the upper-cased column name. Dates and times may be QDate,
// QTime or ISO-8601 text.
using Record = QVariantMap;

// Upper-cases the keys of a record read from a dataset.
Record upperKeys(const QVariantMap& values);

// The 28 fields of TDM.MQryTBRecep. ImageHospsHint is the field "ImageHosps.Hint".
struct BoardRow {
    QString APA_APARTAMENTO, CAT_CATEGORIA, APA_SITUACAO, HospedeCaption, CAT_CODCATEGORIA,
        APA_CODAPARTAMENTO;
    int APA_MANUTENCAO = 0;
    QString APA_CODENTRADA;
    int APA_SHOWORDER = 0;
    QString ENT_CODHOSPEDE, ENT_CODRESERVA;
    bool ImageDateVisible = false, ImageTimeVisible = false, ImageResVisible = false,
         ImageBlockVisible = false, ImageHospVisible = false, ImageHospsVisible = false;
    QString ImageHint, DBCategHint, HospedeHint, ImageDateHint, ImageTimeHint, ImageBlockHint,
        ImageHospHint, ImageHospsHint, ImageResHint;
    std::optional<int> ImagePicture;       // 0 free, 1 occupied, 2 reserved, 4/5 cleaning
    std::optional<int> ImageBlockPicture;  // 6 ends today, 7 expected exit passed

    bool operator==(const BoardRow&) const = default;
};

// What the row of one room is computed from. Every reservation and stay record carries its
// guest's name as HOS_HOSPEDE.
struct BoardInput {
    Record room;              // the room's row of TDM.QryTBRecep
    Record stay;              // its open stay (occupied room); empty when none
    Record reservation;       // the reservation covering now (TDM.ApartReservSQL); empty when none
    Record nextReservation;   // the room's first reservation, by exit date, that has not ended
    Record otherReservation;  // the room's next other active, unused reservation entering from
                              // today (read when nextReservation is not empty)
    QList<Record> upcoming;   // every reservation of the room that has not ended (for nextChange)
    std::optional<BoardRow> previous;  // the board row as it was; none for a new room
};

// Texts: every quoted phrase goes through tr; amounts through money; dates use dateFormat (a
// Qt date pattern, CompUi::DataFormato).
struct BoardTexts {
    std::function<QString(const QString&)> tr;
    std::function<QString(double)> money;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    // The phrases translated so far, by the address of their text in the builder: rows computed
    // with the same texts translate each phrase once.
    std::shared_ptr<QHash<const char*, QString>> phrases =
        std::make_shared<QHash<const char*, QString>>();
};

BoardRow buildBoardRow(const BoardInput& in, const QDateTime& now, const BoardTexts& texts);

// The columns the row is computed from: of the room's query row; of an open stay and of a
// reservation, besides the guest's name HOS_HOSPEDE. Records that hold these give the row whole
// records give.
const QStringList& roomColumns();
const QStringList& stayColumns();
const QStringList& reservationColumns();

// The first moment after now at which the row built from the same input reads differently: an
// expected exit or a reservation's start or end passing, the day of one of them beginning, the
// next minute of a remaining time shown. Invalid when nothing ahead changes the row.
QDateTime nextChange(const BoardInput& in, const QDateTime& now);

// The moment a date and a time of a record stand for (invalid without a date; a missing time
// is midnight).
QDateTime momentOf(const Record& r, const QString& dateColumn, const QString& timeColumn);

// Moments as the board compares them: the local date and time as written, in milliseconds, with
// no time-zone arithmetic (as the SQL comparing the stored texts). kNoMoment: none.
constexpr qint64 kNoMoment = std::numeric_limits<qint64>::min();
qint64 boardMoment(const QDateTime& t);
QDateTime fromBoardMoment(qint64 at);
// nextChange as such a moment.
qint64 nextChangeAt(const BoardInput& in, qint64 now);

}  // namespace qv::board
