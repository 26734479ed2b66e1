#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

// The room board row: what one tile shows, computed from the room, its open stay, its
// reservations and the current moment. Pure: no database, no window, no clock.
namespace qv::board {

// The upper-cased names of a record's columns and where each is; shared by the records of one
// statement. A name given twice stands for its last place.
class RecordColumns {
public:
    explicit RecordColumns(const QStringList& names);
    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const { return m_index.value(name, -1); }
    // A name found by its address after the first time (checked against the name there). Not
    // for several threads at once.
    int indexOf(const char* name) const;

private:
    QStringList m_names;
    QHash<QString, int> m_index;
    mutable QHash<const char*, int> m_literals;
};

// One record of a query, its values read by upper-cased column name; a column it does not have
// reads as null. Dates and times may be QDate, QTime or ISO-8601 text. The values of a statement's
// row are shared, not copied.
class Record {
public:
    Record() = default;
    Record(std::initializer_list<std::pair<QString, QVariant>> values);
    Record(std::shared_ptr<const RecordColumns> columns, QVector<QVariant> values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    bool isEmpty() const { return m_values.isEmpty(); }
    QVariant value(const QString& column) const { return at(column); }
    QVariant value(const char* column) const { return at(column); }
    // The value of a column to be set; a column it does not have is added.
    QVariant& operator[](const QString& column);

private:
    template <typename Name>
    QVariant at(const Name& column) const {
        const int i = m_columns ? m_columns->indexOf(column) : -1;
        return i >= 0 && i < m_values.size() ? m_values.at(i) : QVariant();
    }

    std::shared_ptr<const RecordColumns> m_columns;
    QVector<QVariant> m_values;
};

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

// The parts of a tile that carry a hint, with the fields of TDM.MQryTBRecep that hold the hint and
// whether the part shows: the one list the board's table, its rows and its tiles name them from.
struct TileHint {
    const char* part;     // the prefix of the tile part's name
    const char* hint;     // the field of its hint
    const char* visible;  // the field of whether it shows; null: always shown
    QString BoardRow::*text;
    bool BoardRow::*shown;  // null with visible
};
inline const TileHint kTileHints[] = {
    {"Image", "ImageHint", nullptr, &BoardRow::ImageHint, nullptr},
    {"DBCateg", "DBCategHint", nullptr, &BoardRow::DBCategHint, nullptr},
    {"Hospede", "HospedeHint", nullptr, &BoardRow::HospedeHint, nullptr},
    {"ImageDate", "ImageDateHint", "ImageDateVisible", &BoardRow::ImageDateHint,
     &BoardRow::ImageDateVisible},
    {"ImageTime", "ImageTimeHint", "ImageTimeVisible", &BoardRow::ImageTimeHint,
     &BoardRow::ImageTimeVisible},
    {"ImageBlock", "ImageBlockHint", "ImageBlockVisible", &BoardRow::ImageBlockHint,
     &BoardRow::ImageBlockVisible},
    {"ImageHosp", "ImageHospHint", "ImageHospVisible", &BoardRow::ImageHospHint,
     &BoardRow::ImageHospVisible},
    {"ImageHosps", "ImageHosps.Hint", "ImageHospsVisible", &BoardRow::ImageHospsHint,
     &BoardRow::ImageHospsVisible},
    {"ImageRes", "ImageResHint", "ImageResVisible", &BoardRow::ImageResHint,
     &BoardRow::ImageResVisible},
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
    // The dates written so far in dateFormat, by Julian day.
    std::shared_ptr<QHash<qint64, QString>> dates = std::make_shared<QHash<qint64, QString>>();
};

BoardRow buildBoardRow(const BoardInput& in, const QDateTime& now, const BoardTexts& texts);

// The columns the row is computed from: of the room's query row; of an open stay and of a
// reservation, besides the guest's name HOS_HOSPEDE. Records that hold these give the row whole
// records give.
const QStringList& roomColumns();
const QStringList& stayColumns();
const QStringList& reservationColumns();
// Of the next and the other reservation, and of those upcoming, the row reads only these.
const QStringList& nextReservationColumns();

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
