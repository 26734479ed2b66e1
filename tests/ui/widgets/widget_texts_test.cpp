// The platform's widgets speak the program's language: their own texts in Portuguese through the
// one translation call, and a value a grid refuses told as the error handler tells it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "ui/CalculatorDialog.h"
#include "ui/LangTable.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Every text a user can read in a window: captions, labels, buttons, hints, actions.
QStringList textsOf(QWidget& root) {
    // The root's own title and hint are read here; its tooltip is read again in the loop because
    // the root is prepended there, and that duplicate does no harm since callers only test
    // membership.
    QStringList out{root.windowTitle(), root.toolTip()};
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // The root goes into the list so its own tooltip, its actions and any button or label text it
    // has are collected along with its children's.
    widgets.prepend(&root);
    for (QWidget* w : widgets) {
        out << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        for (QAction* a : w->actions()) out << a->text() << a->toolTip();
    }
    // Unset tooltips, titles and texts come back as empty strings; dropping them keeps the list to
    // what is actually shown.
    out.removeAll(QString());
    return out;
}

// Whole words only and case-sensitive, so Portuguese texts such as "Data do Evento" or "Valor" do
// not match "date" or "value".
const QRegularExpression kEnglish(
    QStringLiteral("\\b(the|is|not|this|Calculator|Clear|Cancel|picture|value|valid|date)\\b"));

class WidgetTexts : public ::testing::Test {
protected:
    TComponentes comp;
    qv::db::Database db;

    // Each test gets its own database file holding EVENTO with one row (id 1) whose EVT_FOTO is
    // left empty.
    void SetUp() override {
        db.setFileName(qvtest::tempPath(QStringLiteral("t.db")));
        db.setKey(QByteArray(64, 'a'), true);
        db.open(true);
        db.connection().execScript(QStringLiteral(
            "CREATE TABLE EVENTO (EVT_ID INTEGER PRIMARY KEY, EVT_DATA DATE, EVT_VALOR CURRENCY,"
            " EVT_FOTO GRAPHIC);"
            "INSERT INTO EVENTO (EVT_ID, EVT_DATA, EVT_VALOR) VALUES (1, '2026-02-14', 10)"));
    }
};

}  // namespace

// In Portuguese the calculator, the amount, date and picture editors and their messages show no
// English; once English is applied, the same texts come back in English.
TEST_F(WidgetTexts, ThePlatformsWidgetsShowTheProgramsLanguage) {
    qv::db::Table t(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    t.open();
    qv::db::DataSource source(&t);
    QWidget form;
    auto* money = new qv::widgets::DbMoneyEdit(&form);
    money->setDataSource(&source);
    money->setDataField(QStringLiteral("EVT_VALOR"));
    auto* date = new qv::widgets::DbDateEdit(&form);
    date->setDataSource(&source);
    date->setDataField(QStringLiteral("EVT_DATA"));
    auto* image = new qv::widgets::DbImage(&form);
    image->setDataSource(&source);
    image->setDataField(QStringLiteral("EVT_FOTO"));
    // The calculator starts from 12.5, and its texts are collected together with the form's.
    qv::ui::CalculatorDialog calculator(12.5);
    form.show();

    QStringList shown = textsOf(form) + textsOf(calculator);
    EXPECT_TRUE(shown.contains(u8("Calculadora")));
    EXPECT_TRUE(shown.contains(u8("Limpar")));
    // Clearing first means only the message from the next call is counted, and the pre-set Ok
    // answer keeps that message from waiting for input.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
    // These bytes are no image, so the call returns false and raises exactly one message through
    // the dialog host.
    EXPECT_FALSE(image->setPictureBytes(QByteArray("not a picture")));
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_EQ(qvtest::dialogs().messagesShown().front(),
              u8("O arquivo não é uma imagem que este programa possa mostrar."));
    // The refusal message and the buttons of its dialog go through the same English check as the
    // widget texts.
    shown << qvtest::dialogs().messagesShown() << qvtest::dialogs().shown().front().items;
    for (const QString& text : shown) EXPECT_FALSE(text.contains(kEnglish)) << text.toStdString();

    // The language file is loaded and English is set as the applied language, so a money editor
    // built after this shows its calculator action in English.
    ASSERT_TRUE(comp.CarregaLangArquivo());
    comp.Assimilar = true;
    comp.ComboIndex = qv::ui::kLangEn;
    qv::widgets::DbMoneyEdit english;
    english.show();
    EXPECT_EQ(english.calculatorAction()->text(), QStringLiteral("Calculator"));
}

// A cell a grid cannot write is told with the error handler's message, in the user's language,
// never with the error's own text.
TEST_F(WidgetTexts, AGridCellRefusedShowsTheHandlersMessage) {
    qv::db::Table t(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    t.open();
    t.field(QStringLiteral("EVT_DATA")).setDisplayLabel(u8("Data do Evento"));
    t.field(QStringLiteral("EVT_VALOR")).setDisplayLabel(u8("Valor"));
    qv::db::DataSource source(&t);
    qv::models::DbGrid grid;
    grid.setDataSource(&source);
    qv::models::DatasetModel& model = *grid.datasetModel();

    struct Case {
        const char* column;
        const char* typed;
        const char* message;
    };
    // Each value cannot be stored in its column: 31/02 is no calendar date and "doze" is no
    // number. The expected message quotes the display label set above.
    const Case cases[] = {
        {"EVT_DATA", "31/02/2026", "O valor informado no campo \"Data do Evento\" não é válido."},
        {"EVT_VALOR", "doze", "O valor informado no campo \"Valor\" não é válido."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(QStringLiteral("DbGridError"), qv::dlg::Ok);
        // Row 0 is the table's only row.
        const QModelIndex cell = model.index(0, model.columnOf(QString::fromLatin1(k.column)));
        EXPECT_FALSE(model.setData(cell, u8(k.typed), Qt::EditRole));
        ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
        EXPECT_EQ(qvtest::dialogs().messagesShown().front(), u8(k.message));
        // The message dialog offers the single OK button.
        EXPECT_EQ(qvtest::dialogs().shown().front().items, QStringList{QStringLiteral("OK")});
        // A refused write can leave the table in edit state; cancelling it lets the next case
        // start from the stored row.
        if (t.isEditing()) t.cancel();
    }
    // The stored date is still the inserted one, so no refused value reached the database.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT EVT_DATA FROM EVENTO")).toString(),
              QStringLiteral("2026-02-14"));
}
