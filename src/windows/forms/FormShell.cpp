#include "windows/forms/FormShell.h"

#include <QResizeEvent>
#include <QShowEvent>

#include "platform/widgets/DateTyping.h"
#include "platform/widgets/WindowFit.h"
#include "ui/MainWindowLink.h"

namespace qv::windows {

TFormShell::TFormShell(const QString& nome, QSize cliente, bool maximizavel, QWidget* parent)
    : qv::widgets::TypedDialog(parent ? parent : qv::ui::mainWindow()), m_projeto(cliente) {
    setObjectName(nome);
    Qt::WindowFlags janela =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (maximizavel) janela |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(janela);
    if (maximizavel) {
        resize(cliente);
        setMinimumSize(cliente);
    } else {
        setFixedSize(cliente);  // a single border: the size does not change
    }
}

void TFormShell::ResizeKitExitResize(double, double) {}

void TFormShell::ajusta() {
    if (!m_mostrada) return;
    ResizeKitExitResize(double(height()) / m_projeto.height(), double(width()) / m_projeto.width());
}

void TFormShell::showEvent(QShowEvent* event) {
    if (!m_mostrada) {
        // Placed as every window: its size (else its layout's), within the screen, centred.
        qv::widgets::placeWindow(this);
        m_mostrada = true;
        ajusta();
    }
    QDialog::showEvent(event);
}

void TFormShell::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ajusta();
}

TWinPagtos::TWinPagtos(QWidget* parent)
    : TFormShell(QStringLiteral("TWinPagtos"), QSize(782, 545), true, parent) {}

TWinReCobr::TWinReCobr(QWidget* parent)
    : TFormShell(QStringLiteral("TWinReCobr"), QSize(270, 123), false, parent) {}

TWinMultApart::TWinMultApart(QWidget* parent)
    : TFormShell(QStringLiteral("TWinMultApart"), QSize(782, 545), true, parent) {}

void TWinMultApart::done(int result) {
    // The cell or editor being typed in ends first (its checks and messages), as by "Validar".
    if (!qv::widgets::finishTyping(this)) return;
    if (CloseQuery && !CloseQuery()) return;
    QDialog::done(result);
}

}  // namespace qv::windows
