#include "frontdesk/windows/StayWindows.h"

#include <QDialog>
#include <QLabel>

#include "data/CompErrors.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/FieldLink.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CommitAtOnce.h"
#include "windows/records/RecordView.h"

using qv::ui::lang;

namespace qv::frontdesk {

namespace {

// A field's date, invalid when it has none.
QDate dateOf(const qv::widgets::FieldLink& link, const QString& name) {
    const qv::db::Dataset* ds = link.dataSet();
    const qv::db::Field* f = ds ? ds->findField(name) : nullptr;
    return f && !f->isNull() ? f->asDate() : QDate();
}

// A field's label as the window shows it.
QString labelOf(const QDialog& window, const QString& field) {
    const auto* label = qobject_cast<const QLabel*>(qv::records::labelFor(window, field));
    QString text = label ? label->text() : field;
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

void tellDepartureBeforeArrival(const QDialog& window, const QString& start, const QString& end,
                                const QDate& departure, const QDate& arrival) {
    const QString format = qv::part<CompUi>().DataFormato;
    MessageDlgArgs m;
    m.msg = lang(QStringLiteral("\"%1\" (%2) não pode ser anterior a \"%3\" (%4). "
                                "A data digitada foi recusada e a anterior mantida."))
                .arg(labelOf(window, end), departure.toString(format), labelOf(window, start),
                     arrival.toString(format));
    m.kind = mtWarning;
    m.buttons = mbOKOnly;
    m.objectName = QStringLiteral("SaidaAntesDaEntrada");
    qv::widgets::noteEditTold();  // OK then stops: the clerk checks the dates first
    MessageDlgTraduz(m);
}

}  // namespace

void commitEditsAtOnce(QDialog& window, StayTwin twin) {
    const QString start = stayColumn(twin, StayField::DataEntrada);
    const QString end = stayColumn(twin, StayField::DataFim);
    for (QWidget* editor : window.findChildren<QWidget*>()) {
        qv::widgets::DataAware* aware = qv::widgets::dataAware(editor);
        // A lent editor comes back at every opening: it is bound once.
        if (!aware || editor->property("commitsAtOnce").toBool()) continue;
        editor->setProperty("commitsAtOnce", true);
        qv::widgets::FieldLink* link = &aware->link();
        auto* date = qobject_cast<qv::widgets::DbDateTimeBase*>(editor);
        // The totals engine runs on the field's change; a refusal was told where it was made.
        const auto commit = [link, date, &window, start, end] {
            if (!link->modified()) return;
            const bool typingEnd = link->fieldName().compare(end, Qt::CaseInsensitive) == 0;
            const bool typingStart = link->fieldName().compare(start, Qt::CaseInsensitive) == 0;
            // A typed date is taken as typed or refused: a departure before the arrival puts the
            // field's value back. A departure on the arrival day follows the arrival unsaid.
            if ((typingEnd || typingStart) && date && !date->isNull()) {
                const QDate typed = date->date();
                const QDate arrivalBefore = dateOf(*link, start);
                const QDate endBefore = dateOf(*link, end);
                const QDate departure = typingEnd ? typed : endBefore;
                const QDate arrival = typingStart ? typed : arrivalBefore;
                const bool ownDeparture = typingEnd || endBefore != arrivalBefore;
                if (ownDeparture && departure.isValid() && arrival.isValid() &&
                    departure < arrival) {
                    link->reload();
                    tellDepartureBeforeArrival(window, start, end, departure, arrival);
                    return;
                }
            }
            try {
                link->updateRecord();
            } catch (const qv::db::Abort&) {
                qv::widgets::noteEditTold();
                return;
            } catch (const qv::db::DbError& e) {
                qv::widgets::noteEditTold();
                if (e.kind() != qv::db::ErrorKind::Conversion)
                    qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
                // Beyond the field's limits: told once, the field's value back in the editor
                // (a later end of the edit, Esc or the X, has nothing left to refuse).
                if (e.kind() == qv::db::ErrorKind::OutOfRange) link->reload();
                return;
            } catch (const std::exception& e) {
                qv::widgets::noteEditTold();
                qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
                return;
            }
        };
        qv::records::onEdited(editor, link, commit);
    }
}

}  // namespace qv::frontdesk
