/*
 * Marks each typed date, time or amount editor with its kind, counts it per kind, and gives it one
 * shared event filter. The filter takes over the context menu, the middle-click selection paste
 * and drag and drop, so that each of these texts goes through putText just as a keyboard paste
 * does. Events from a spin box's inner line edit are handled as if they came from the spin box
 * itself. putText hands the text to the date typing, to MoneySpinBox::pasteAmount, or to a plain
 * line edit, in that order. strayEditors finds the date, time and amount boxes of a window that
 * never enrolled.
 */
#include "platform/widgets/EditorGate.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/MoneySpinBox.h"

namespace qv::widgets {

namespace {

// Dynamic property that holds the enrolled kind; an empty value read back means the widget never
// enrolled.
const char kKindProperty[] = "qvEditorKind";

// Counts per kind only rise: nothing here lowers them when an editor is destroyed.
QHash<QString, int>& made() {
    static QHash<QString, int> counts;
    return counts;
}

// FindDirectChildrenOnly takes a spin box's own line edit and not one nested deeper. The result is
// null for any other widget.
QLineEdit* lineOf(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
    return editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// A widget that is neither a spin box nor a line edit counts as read-only, so putText and drops
// never write into it.
bool readOnly(QWidget* editor) {
    if (auto* box = qobject_cast<QAbstractSpinBox*>(editor)) return box->isReadOnly();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->isReadOnly();
    return true;
}

// The doors by which text reaches an editor without its keys.
class Doors : public QObject {
public:
    // One filter for every enrolled editor. It is never deleted, so it outlives each editor that
    // still has it installed.
    static Doors& instance() {
        static Doors* doors = new Doors;  // lives as long as the program
        return *doors;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        // A spin box's own line edit stands for it.
        QWidget* editor = !enrolledKind(w).isEmpty() ? w : w->parentWidget();
        // Events of widgets that are neither enrolled nor the direct child of an enrolled editor
        // pass on untouched.
        if (!editor || enrolledKind(editor).isEmpty()) return false;
        switch (e->type()) {
            case QEvent::ContextMenu: {
                const QPoint at = static_cast<QContextMenuEvent*>(e)->globalPos();
                // The QPointer turns null if the menu is destroyed during exec, and deleting null
                // then does nothing. Otherwise the menu is freed here, since the caller of
                // editorMenu owns it.
                QPointer<QMenu> menu = editorMenu(editor);
                menu->exec(at);
                delete menu.data();
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(e);
                QClipboard* clip = QGuiApplication::clipboard();
                if (m->button() != Qt::MiddleButton || !clip->supportsSelection()) return false;
                if (!readOnly(editor)) putText(editor, clip->text(QClipboard::Selection), true);
                // A middle click on a read-only editor is still consumed, so the widget's own
                // selection paste never runs.
                return true;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // A text is taken whole, whatever the spot it is dragged over.
                auto* d = static_cast<QDragMoveEvent*>(e);
                if (!readOnly(editor) && d->mimeData() && d->mimeData()->hasText())
                    d->acceptProposedAction();
                else
                    d->ignore();
                // Consumed either way, so the line edit's own drag handling never places the text
                // at the cursor.
                return true;
            }
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(e);
                if (readOnly(editor) || !d->mimeData() || !d->mimeData()->hasText()) {
                    d->ignore();
                    return true;
                }
                d->acceptProposedAction();
                // A drop replaces the whole value (whole = true) instead of inserting at the
                // cursor.
                putText(editor, d->mimeData()->text(), true);
                return true;
            }
            default:
                return false;
        }
    }
};

}  // namespace

// Each entry pairs the kind name that a class passes to enrolEditor with a factory that builds one
// of them under a given parent.
const std::vector<TypedKind>& editorKinds() {
    static const std::vector<TypedKind> kinds{
        {QStringLiteral("DateEdit"), [](QWidget* p) { return new DateEdit(p); }},
        {QStringLiteral("TimeEdit"), [](QWidget* p) { return new TimeEdit(p); }},
        {QStringLiteral("DbDateEdit"), [](QWidget* p) { return new DbDateEdit(p); }},
        {QStringLiteral("DbTimeEdit"), [](QWidget* p) { return new DbTimeEdit(p); }},
        {QStringLiteral("DbDateTimeEdit"), [](QWidget* p) { return new DbDateTimeEdit(p); }},
        {QStringLiteral("MoneySpinBox"), [](QWidget* p) { return new MoneySpinBox(p); }},
        {QStringLiteral("DbMoneyEdit"), [](QWidget* p) { return new DbMoneyEdit(p); }},
    };
    return kinds;
}

void enrolEditor(QWidget* editor, const char* kind) {
    editor->setProperty(kKindProperty, QString::fromLatin1(kind));
    ++made()[QString::fromLatin1(kind)];
    // The inner line edit gets the filter too. The filter maps it back to the editor through
    // parentWidget.
    editor->installEventFilter(&Doors::instance());
    QLineEdit* line = lineOf(editor);
    if (line && line != editor) line->installEventFilter(&Doors::instance());
    // A text dragged in is read as a paste (Qt's spin boxes take no drop of their own).
    if (line) line->setAcceptDrops(true);
}

// An unknown kind gives 0, since QHash::value default-constructs.
int editorsMade(const QString& kind) {
    return made().value(kind);
}

QString enrolledKind(const QWidget* editor) {
    return editor ? editor->property(kKindProperty).toString() : QString();
}

QStringList strayEditors(const QWidget& window) {
    QStringList out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // findChildren searches recursively; this line skips widgets that belong to child windows
        // such as dialogs.
        if (w->window() != &window) continue;
        const bool dateOrTime = qobject_cast<QDateTimeEdit*>(w) != nullptr;
        // A decimal spin box showing its unit (" mm") is a measure, not an amount.
        const auto* spin = qobject_cast<QDoubleSpinBox*>(w);
        const bool decimal = spin && spin->suffix().isEmpty();
        // Each entry reads like "QDoubleSpinBox total": the class name, then the object name.
        if ((dateOrTime || decimal) && enrolledKind(w).isEmpty())
            out << QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()),
                                               w->objectName());
    }
    return out;
}

void putText(QWidget* editor, const QString& text, bool whole) {
    if (!editor || readOnly(editor)) return;
    // Both selections are needed, so that the text replaces the value instead of landing at the
    // cursor.
    if (whole) {
        if (auto* box = qobject_cast<QAbstractSpinBox*>(editor)) box->selectAll();
        if (QLineEdit* line = lineOf(editor)) line->selectAll();
    }
    if (DateTyping* typing = typingOf(editor)) {
        const quint64 told = editsTold();
        typing->paste(text);
        // If the paste already told the user something, editsTold has moved and the edit is not
        // finished a second time.
        if (editsTold() == told) typing->finish();
        return;
    }
    if (auto* money = qobject_cast<MoneySpinBox*>(editor)) {
        money->pasteAmount(text);
        return;
    }
    // A plain line edit inserts at the cursor or over the selection.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->insert(text);
}

QMenu* editorMenu(QWidget* editor) {
    QLineEdit* line = lineOf(editor);
    QMenu* menu = line ? line->createStandardContextMenu() : new QMenu;
    for (QAction* a : menu->actions()) {
        // The line edit's own Paste (its text as Qt writes it): led to putText instead.
        if (!line || !a->text().startsWith(QLineEdit::tr("&Paste"))) continue;
        // Cuts the line edit's own paste, so that only putText runs.
        QObject::disconnect(a, &QAction::triggered, line, nullptr);
        a->setObjectName(QStringLiteral("edit-paste"));
        const QPointer<QWidget> target = editor;
        // The menu is the connection's context, so the connection dies with the menu. The QPointer
        // guards against an editor destroyed before the action fires.
        QObject::connect(a, &QAction::triggered, menu, [target] {
            if (target) putText(target, QGuiApplication::clipboard()->text());
        });
    }
    // The menu has no parent. A widget without a line edit gets an empty menu.
    return menu;
}

}  // namespace qv::widgets
