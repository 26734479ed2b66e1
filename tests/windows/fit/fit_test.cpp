// Every record window the program registers, opened over the real main window on the screen the
// test runs on (ctest runs these at 800x600, 1024x768, 1366x768 and 1280x800): sized from its rows
// and editors, inside the screen with the frame a window manager adds, centred on the main window,
// every editor inside the window or its scroll box, and no date, time or amount editor narrower
// than its format. The dialog host's own windows (messages, option lists, inputs) likewise, with
// their titles whole.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "../../shell/mainwindow/MainWindowFixture.h"
#include "data/module/DmFixture.h"
#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbEdit.h"
#include "windows/records/CompRecords.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordView.h"

namespace {

using qv::records::TwwRecordViewForm;

QString where(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The frame a window manager adds around a window (offscreen adds none): a 30-pixel title bar and
// a 4-pixel border.
constexpr QMargins kFrame{4, 30, 4, 4};
// A frame this near an edge of the screen is held against it.
constexpr int kNear = 8;

QRect frameOf(const QWidget& w) {
    return w.geometry().marginsAdded(kFrame);
}

// What is wrong with one open record window; empty when nothing.
QStringList faults(TwwRecordViewForm& form, const QWidget& parent, const QRect& screen) {
    QStringList out;
    const QRect frame = frameOf(form);
    if (!screen.contains(frame))
        out << QStringLiteral("outside the screen %1: %2").arg(where(screen), where(frame));
    // Centred on its parent, unless held against an edge of the screen.
    const QPoint off = form.geometry().center() - parent.geometry().center();
    const bool heldX =
        frame.left() - screen.left() <= kNear || screen.right() - frame.right() <= kNear;
    const bool heldY =
        frame.top() - screen.top() <= kNear || screen.bottom() - frame.bottom() <= kNear;
    if ((std::abs(off.x()) > 1 && !heldX) || (std::abs(off.y()) > 1 && !heldY))
        out << QStringLiteral("not centred on its parent: off by %1,%2").arg(off.x()).arg(off.y());

    QScrollArea* scroll = form.scrollBox();
    QWidget* content = scroll->widget();
    if (!form.rect().contains(scroll->geometry()))
        out << QStringLiteral("scroll box outside the window");
    // Sized from its content: where the window is not at the screen's size, nothing scrolls.
    if (frame.width() < screen.width() - kNear && content->width() > scroll->viewport()->width())
        out << QStringLiteral("scrolls sideways though it could be wider (%1 > %2)")
                   .arg(content->width())
                   .arg(scroll->viewport()->width());
    if (frame.height() < screen.height() - kNear &&
        content->height() > scroll->viewport()->height())
        out << QStringLiteral("scrolls down though it could be taller (%1 > %2)")
                   .arg(content->height())
                   .arg(scroll->viewport()->height());

    for (const QString& name : form.fieldNames()) {
        QWidget* editor = form.editorFor(name);
        if (!editor || editor->isHidden()) continue;
        // Inside the scroll box's content (a page of a tab widget included).
        const QRect at(editor->mapTo(content, QPoint(0, 0)), editor->size());
        if (editor->isVisibleTo(&form) && !content->rect().contains(at))
            out << QStringLiteral("%1 outside the scroll box: %2 in %3")
                       .arg(name, where(at), where(content->rect()));
        const bool formatted =
            qobject_cast<QDateTimeEdit*>(editor) || qobject_cast<qv::widgets::DbMoneyEdit*>(editor);
        if (formatted && editor->width() < editor->sizeHint().width())
            out << QStringLiteral("%1 narrower than its format: %2 < %3")
                       .arg(name)
                       .arg(editor->width())
                       .arg(editor->sizeHint().width());
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            if (auto* box = qobject_cast<QAbstractSpinBox*>(editor))
                line = box->findChild<QLineEdit*>();
        if (line && formatted &&
            line->width() < line->fontMetrics().horizontalAdvance(line->text()) + 4)
            out << QStringLiteral("%1 cuts its text \"%2\"").arg(name, line->text());
        if (auto* label = qobject_cast<QLabel*>(form.labelFor(name));
            label && !label->isHidden() && label->width() < label->sizeHint().width())
            out << QStringLiteral("label of %1 cut: \"%2\"").arg(name, label->text());
    }
    return out;
}

class Encaixe : public mwtest::MainWindowTest {};

}  // namespace

TEST_F(Encaixe, EveryRecordWindowOpensSizedToItsContentInsideTheScreenAndCentredOnItsParent) {
    mostra();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(where(screen).toStdString());
    // The main window and its status bar on the screen.
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << where(w->frameGeometry()).toStdString();
    EXPECT_TRUE(w->isMaximized() || screen.contains(frameOf(*w)))
        << where(frameOf(*w)).toStdString();
    const QRect bar(w->statusBar()->mapToGlobal(QPoint(0, 0)), w->statusBar()->size());
    EXPECT_TRUE(screen.contains(bar)) << where(bar).toStdString();

    CompRecords& records = qv::part<CompRecords>();
    const QStringList names = records.RecordViewNames();
    ASSERT_GE(names.size(), 40) << names.join(QLatin1Char(' ')).toStdString();
    QStringList opened, wrong;
    for (const QString& name : names) {
        qv::db::DataSource* source = records.RecordViewSource(name);
        if (!source || !source->dataSet()) {
            wrong << name + QStringLiteral(": no data source");
            continue;
        }
        qv::db::Dataset& ds = *source->dataSet();
        const bool wasOpen = ds.active();
        if (!wasOpen) ds.open();
        qvtest::dialogs().onExec(name, [&](QDialog& d) {
            auto* form = qobject_cast<TwwRecordViewForm*>(&d);
            if (!form) return int(QDialog::Rejected);
            d.show();  // as the dialog host's exec shows it
            QApplication::processEvents();
            opened << name;
            for (const QString& f : faults(*form, *w, screen))
                wrong << name + QStringLiteral(": ") + f;
            d.hide();
            return int(QDialog::Rejected);
        });
        records.ExecuteRecordView(name);
        if (!wasOpen && ds.active()) ds.close();
    }
    QStringList missing;
    for (const QString& name : names)
        if (!opened.contains(name)) missing << name;
    EXPECT_TRUE(missing.isEmpty())
        << "not opened: " << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

// The stay and check-out windows show every amount through the currency format (the Brazilian
// one in the tests), never a raw number, and the check-out window names its room.
TEST_F(Encaixe, StayWindowsShowAmountsAsCurrencyAndTheRoomByName) {
    qv::db::Connection& conn = DM().IBD.connection();
    const auto linha = [&](const char* tabela, QVariantMap valores) {
        dmtest::insertRow(conn, QLatin1String(tabela), std::move(valores));
    };
    linha("CATEGORIA", {{QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("000001")},
                        {QStringLiteral("CAT_CATEGORIA"), QStringLiteral("Luxo")}});
    linha("APARTAMENTO", {{QStringLiteral("APA_CODAPARTAMENTO"), QStringLiteral("000001")},
                          {QStringLiteral("APA_APARTAMENTO"), QStringLiteral("101")},
                          {QStringLiteral("APA_CODCATEGORIA"), QStringLiteral("000001")},
                          {QStringLiteral("APA_SITUACAO"), QStringLiteral("OCUPADO")},
                          {QStringLiteral("APA_CODENTRADA"), QStringLiteral("000001")}});
    linha("HOSPEDE", {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000001")},
                      {QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Maria Souza")}});
    linha("ENTRAHOSPEDE", {{QStringLiteral("ENT_CODENTRADA"), QStringLiteral("000001")},
                           {QStringLiteral("ENT_CODAPARTAMENTO"), QStringLiteral("000001")},
                           {QStringLiteral("ENT_CODHOSPEDE"), QStringLiteral("000001")},
                           {QStringLiteral("ENT_DATAENTRADA"), QStringLiteral("2026-03-05")},
                           {QStringLiteral("ENT_HORAENTRADA"), QStringLiteral("10:00:00")},
                           {QStringLiteral("ENT_VALORDIARIA"), 100},
                           {QStringLiteral("ENT_PORHORA"), 100.0 / 24},
                           {QStringLiteral("ENT_TOTALGERAL"), 115.5},
                           {QStringLiteral("ENT_PENDENCIAS"), 1234.5}});
    mostra();
    TDM& dm = DM();
    // What the check-in and check-out commands open.
    qv::db::Dataset* abertos[] = {&dm.TBEntr, &dm.TBFechEntr, &dm.QryApart, &dm.TBApart,
                                  &dm.TBHosp};
    for (qv::db::Dataset* ds : abertos)
        if (!ds->active()) ds->open();
    ASSERT_TRUE(dm.TBEntr.locate(QStringLiteral("ENT_CODENTRADA"), QStringLiteral("000001")));
    ASSERT_TRUE(dm.TBFechEntr.locate(QStringLiteral("ENT_CODENTRADA"), QStringLiteral("000001")));

    const QString symbol = qv::fmt::current().currencyString;
    struct Caso {
        const char* campo;
        const char* mostra;  // the amount as the Brazilian format writes it
    };
    const Caso casos[] = {{"ENT_VALORDIARIA", "100,00"},
                          {"ENT_PORHORA", "4,17"},
                          {"ENT_TOTALGERAL", "115,50"},
                          {"ENT_PENDENCIAS", "1.234,50"}};
    for (const char* janela : {"EditRegEntr", "EditRegFechEntr"}) {
        SCOPED_TRACE(janela);
        QHash<QString, QString> textos;
        QString quarto;
        qvtest::dialogs().onExec(QLatin1String(janela), [&](QDialog& d) {
            for (const Caso& k : casos)
                if (auto* e =
                        qobject_cast<QLineEdit*>(qv::records::editorFor(d, QLatin1String(k.campo))))
                    textos.insert(QLatin1String(k.campo), e->text());
            QWidget* sala = qv::records::editorFor(d, QStringLiteral("Apartamento"));
            if (auto* e = qobject_cast<QLineEdit*>(sala)) quarto = e->text();
            if (auto* e = qobject_cast<QComboBox*>(sala)) quarto = e->currentText();
            if (auto* e = qobject_cast<qv::records::TwwDBLookupCombo*>(sala))
                quarto = e->combo()->currentText();
            return int(QDialog::Rejected);
        });
        qv::part<CompRecords>().ExecuteRecordView(QLatin1String(janela));
        for (const Caso& k : casos) {
            const QString t = textos.value(QLatin1String(k.campo));
            EXPECT_TRUE(t.contains(QLatin1String(k.mostra)) && t.contains(symbol))
                << k.campo << ": \"" << t.toStdString() << "\"";
        }
        EXPECT_EQ(quarto, QStringLiteral("101"));
    }
}

// The dialog host's own windows, with a long title, on the screen the test runs on: the whole
// frame inside the screen and the title, group title and every button whole.
TEST_F(Encaixe, TheDialogHostsWindowsOpenInsideTheScreenWithTheirTitlesWhole) {
    mostra();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(where(screen).toStdString());
    const QString title = QStringLiteral("Selecione a forma de pagamento da estadia - Quarvel");
    QStringList wrong;
    int seen = 0;
    // Measures the modal window the host shows, then closes it.
    const auto measure = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) return;
            ++seen;
            const QString name = d->objectName();
            if (!screen.contains(frameOf(*d)))
                wrong << name + QStringLiteral(": frame ") + where(frameOf(*d));
            const int titleText = QFontMetrics(d->font()).horizontalAdvance(d->windowTitle());
            if (d->width() < titleText + 3 * 24)
                wrong << name + QStringLiteral(": title cut at %1").arg(d->width());
            for (QWidget* x : d->findChildren<QWidget*>()) {
                const QSize hint = x->minimumSizeHint();
                if (x->isVisible() && hint.isValid() && x->width() < hint.width())
                    wrong << name + QStringLiteral(": %1 narrower than its text (%2 < %3)")
                                        .arg(QString::fromLatin1(x->metaObject()->className()))
                                        .arg(x->width())
                                        .arg(hint.width());
            }
            static_cast<QDialog*>(d)->reject();
        });
    };
    qv::dlg::QtDialogHost host;
    host.setParentWidget(w);
    qv::dlg::ChoiceRequest choice;
    choice.objectName = QStringLiteral("Choice");
    choice.caption = title;
    choice.choices = {QStringLiteral("Dinheiro"), QStringLiteral("Cartão")};
    measure();
    host.choose(choice);
    qv::dlg::MessageRequest message;
    message.objectName = QStringLiteral("Message");
    message.caption = title;
    message.text = QStringLiteral("Confirme");
    message.buttons = {{qv::dlg::Ok, QStringLiteral("OK")}};
    measure();
    host.message(message);
    qv::dlg::InputRequest input;
    input.objectName = QStringLiteral("Input");
    input.caption = title;
    input.prompt = title;
    measure();
    host.input(input);
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}
