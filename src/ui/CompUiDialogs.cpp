// The option dialog and the input dialogs of the operations form.
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/TypedDialog.h"
#include "ui/CompUi.h"
#include "ui/DialogParts.h"
#include "ui/MenuImages.h"
#include "ui/Translate.h"

using qv::ui::lang;

bool CompUi::GroupBoxDialog(const GroupBoxArgs& args) {
    const QStringList lines = ListGroupBox.lines(args.key);
    qv::dlg::ChoiceRequest r;
    r.objectName = args.key;
    if (!lines.isEmpty()) r.caption = CadastraLang(lines[0]);
    // Lines below index programLines are translated; the others are shown exactly as stored.
    const int programLines = ListGroupBox.programLines(args.key);
    // Because empty lines are skipped, choices are numbered by position among the offered ones:
    // with lines "Cap", "A", "", "B", choosing B stores 1, not 2. disabled and initialIndex count
    // the same way.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())  // an emptied line is not offered
            r.choices << (i < programLines ? CadastraLang(lines[i]) : lines[i]);
    r.disabled = args.disabled;
    r.initialIndex = args.initialIndex;
    // The initial choice moves forward past disabled ones: initialIndex 0 with {0, 1} disabled
    // starts at 2; if every later choice is disabled it ends at choices.size(), out of range, so
    // nothing is preselected.
    while (r.disabled.contains(r.initialIndex) && r.initialIndex < r.choices.size())
        ++r.initialIndex;
    r.okCaption = lang("&OK");
    r.cancelCaption = lang("&Cancelar");
    r.icon = qv::ui::MenuListaImagens(77);
    const std::optional<int> chosen = qv::dlg::host().choose(r);
    // A cancel (no value) or an index outside the offered choices stores nothing.
    if (!chosen || *chosen < 0 || *chosen >= r.choices.size()) return false;
    (args.slot == 1 ? GBDItem1 : GBDItem2) = *chosen;
    return true;
}

namespace {

// The masked edit of InputEdit.
class InputEditDialog : public qv::widgets::TypedDialog {
public:
    // This dialog is used only when an edit mask is given; without one, InputEdit uses the host's
    // plain input dialog.
    InputEditDialog(const InputEditArgs& a, const QString& value) {
        setObjectName(QStringLiteral("InputEdit"));
        setWindowTitle(a.caption);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(a.prompt, this);
        label->setObjectName(QStringLiteral("Prompt"));
        layout->addWidget(label);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit"));
        // Same 255-character limit as the unmasked path.
        edit->setMaxLength(255);
        // The edit mask is converted into a Qt input mask by DbEdit.
        edit->setInputMask(qv::widgets::DbEdit::qtInputMask(a.editMask));
        // Any non-null passwordChar turns on Qt's password echo mode.
        if (!a.passwordChar.isNull()) edit->setEchoMode(QLineEdit::Password);
        edit->setText(value);
        // The initial text is selected, so the first keystroke replaces it.
        edit->selectAll();
        edit->setMinimumWidth(300);
        label->setBuddy(edit);
        layout->addWidget(edit);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOkCancel(*this, row, "Cancela a operação");
        layout->addLayout(row);
        edit->setFocus();
    }
    QLineEdit* edit;
};

// InputCombo: a prompt and a drop-down list, its own or one lent by the caller.
class InputComboDialog : public qv::widgets::TypedDialog {
public:
    explicit InputComboDialog(const InputComboArgs& a) {
        setObjectName(QStringLiteral("InputCombo"));
        setWindowTitle(a.caption);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(a.prompt, this);
        label->setObjectName(QStringLiteral("Prompt"));
        label->setWordWrap(true);
        layout->addWidget(label);
        // A lent combo box is used as it is: its items and current choice are what the caller set.
        if (a.comboClone) {
            combo = a.comboClone;
        } else {
            combo = new QComboBox(this);
            combo->setObjectName(QStringLiteral("Combo"));
            combo->addItems(a.items);
            combo->setCurrentIndex(a.items.isEmpty() ? -1 : 0);
            combo->setToolTip(lang("Selecione aqui a sua opção"));
        }
        combo->setCursor(Qt::PointingHandCursor);
        combo->setMinimumWidth(280);
        layout->addWidget(combo);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOkCancel(*this, row);
        layout->addLayout(row);
    }
    QComboBox* combo;
};

// Puts a lent widget back where it was, however the dialog ends.
class LentWidget {
public:
    // Records everything needed to restore the widget before the dialog takes it over: parent,
    // geometry, visibility relative to that parent, minimum width, and its slot in a box or grid
    // layout.
    explicit LentWidget(QWidget* w) : m_widget(w) {
        if (!w) return;
        m_parent = w->parentWidget();
        m_geometry = w->geometry();
        m_visible = w->isVisibleTo(m_parent);
        m_minimumWidth = w->minimumWidth();
        if (m_parent && m_parent->layout()) {
            if (auto* box = qobject_cast<QBoxLayout*>(m_parent->layout())) {
                m_box = box;
                m_index = box->indexOf(w);
            } else if (auto* grid = qobject_cast<QGridLayout*>(m_parent->layout())) {
                const int i = grid->indexOf(w);
                if (i >= 0) {
                    m_grid = grid;
                    // The grid cell and its spans are kept, so the widget goes back to the same
                    // cell.
                    grid->getItemPosition(i, &m_row, &m_column, &m_rowSpan, &m_columnSpan);
                }
            }
        }
    }
    // It is inserted at its old box index, put back in its grid cell, or, outside a known layout,
    // given its old geometry.
    ~LentWidget() {
        if (!m_widget) return;
        m_widget->setParent(m_parent);
        m_widget->setMinimumWidth(m_minimumWidth);
        if (m_box && m_index >= 0)
            m_box->insertWidget(m_index, m_widget);
        else if (m_grid)
            m_grid->addWidget(m_widget, m_row, m_column, m_rowSpan, m_columnSpan);
        else
            m_widget->setGeometry(m_geometry);
        m_widget->setVisible(m_visible);
    }

private:
    // Guarded pointers: a widget destroyed while lent reads as null, and the destructor then
    // restores nothing.
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_parent;
    QPointer<QBoxLayout> m_box;
    QPointer<QGridLayout> m_grid;
    QRect m_geometry;
    bool m_visible = false;
    int m_minimumWidth = 0;
    int m_index = -1, m_row = 0, m_column = 0, m_rowSpan = 1, m_columnSpan = 1;
};

}  // namespace

bool CompUi::InputEdit(const InputEditArgs& args, QString& value) {
    if (args.editMask.isEmpty()) {
        qv::dlg::InputRequest r;
        r.objectName = QStringLiteral("InputEdit");
        r.caption = args.caption;
        r.prompt = args.prompt;
        r.initial = value;
        r.password = !args.passwordChar.isNull();
        r.maxLength = 255;
        r.okCaption = lang("&OK");
        r.cancelCaption = lang("&Cancelar");
        const std::optional<QString> text = qv::dlg::host().input(r);
        // value changes only on OK.
        if (!text) return false;
        value = *text;
        return true;
    }
    InputEditDialog dialog(args, value);
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return false;
    // The masked text is turned into a value by maskedTextToValue, according to the same mask.
    value = qv::fmt::maskedTextToValue(args.editMask, dialog.edit->text());
    return true;
}

QString CompUi::InputCombo(const InputComboArgs& args) {
    // Destroyed in reverse order, also when the dialog ends by an error: the lent combo box
    // leaves the dialog before the dialog dies, then goes back to its place.
    LentWidget lent(args.comboClone);
    InputComboDialog dialog(args);
    // Release clears the lent combo box's parent before the dialog is destroyed, so it is not
    // deleted with the dialog's children.
    struct Release {
        QWidget* widget;
        ~Release() {
            if (widget) widget->setParent(nullptr);
        }
    } release{args.comboClone};
    const int r = qv::dlg::host().exec(dialog);
    // Cancel gives an empty string, which cannot be told apart from an empty item chosen with OK.
    return r == QDialog::Accepted ? dialog.combo->currentText() : QString();
}

int CompUi::MessageBoxTimer(const MessageBoxTimerArgs& args) {
    qv::dlg::MessageRequest r;
    r.objectName = QStringLiteral("MessageBoxTimer");
    r.caption = args.title;
    r.text = args.message;
    static const qv::dlg::Icon icons[] = {qv::dlg::Icon::Warning, qv::dlg::Icon::Error,
                                          qv::dlg::Icon::Information, qv::dlg::Icon::Question};
    // kind 0 to 3 selects warning, error, information or question; any other kind shows no icon.
    r.icon = (args.kind >= 0 && args.kind <= 3) ? icons[args.kind] : qv::dlg::Icon::None;
    r.buttons = MessageButtons(args.buttons, [this](const QString& t) { return CadastraLang(t); });
    bool hasDefault = false;
    // When no button carries defaultButton's result, the first button's result answers Enter,
    // Escape and the countdown instead.
    for (const auto& b : r.buttons) hasDefault = hasDefault || b.result == args.defaultButton;
    // Whatever closes the dialog answers with the focused button: the default one.
    const int answer = hasDefault ? args.defaultButton : r.buttons.front().result;
    r.defaultResult = answer;
    r.escapeResult = answer;
    // A countdown exists only for a positive number of seconds, and it answers with the same
    // result as Escape.
    if (args.seconds > 0) {
        r.countdownSeconds = args.seconds;
        r.countdownResult = answer;
        // The countdown text is produced only with showProgressBar, from the number n the host
        // passes.
        if (args.showProgressBar)
            r.countdownLine = [](int n) {
                return TraduzTexto(
                           QString::fromUtf8("Esta mensagem se fechará automaticamente em ")) +
                       QString::number(n) + TraduzTexto(QStringLiteral(" segundo(s)."));
            };
    }
    return qv::dlg::host().message(r);
}

void CompUi::LiberaHintWindow(QWidget* HintWindow) {
    if (!HintWindow) return;
    HintWindow->hide();
    // The window is hidden at once, but deleteLater defers its deletion until control returns to
    // the event loop.
    HintWindow->deleteLater();
}
