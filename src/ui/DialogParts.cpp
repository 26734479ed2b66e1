/*
 * Builds the OK and OK/Cancel button rows shared by dialogs made at run time. Each button is
 * parented to the dialog, added to the caller's row and wired to accept or reject.
 */
#include "ui/DialogParts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "ui/Translate.h"

namespace qv::ui {

QPushButton* addOk(QDialog& dialog, QBoxLayout* row) {
    auto* ok = new QPushButton(lang("&OK"), &dialog);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setToolTip(lang("Conclui o procedimento"));
    ok->setCursor(Qt::PointingHandCursor);
    // As the default button, OK answers Enter anywhere in the dialog.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(ok);
    return ok;
}

OkCancel addOkCancel(QDialog& dialog, QBoxLayout* row, const char* cancelHint) {
    OkCancel b;
    b.ok = addOk(dialog, row);
    b.cancel = new QPushButton(lang("&Cancelar"), &dialog);
    b.cancel->setObjectName(QStringLiteral("BtnCancelar"));
    b.cancel->setToolTip(lang(cancelHint));
    b.cancel->setCursor(Qt::PointingHandCursor);
    // With autoDefault off, Cancel does not take over Enter when it has focus.
    b.cancel->setAutoDefault(false);
    QObject::connect(b.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(b.cancel);
    return b;
}

}  // namespace qv::ui
