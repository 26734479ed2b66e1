#pragma once

#include <QDialog>
#include <QSize>
#include <functional>

#include "platform/widgets/TypedDialog.h"

// The shells of the windows the subsystems build in code on an empty form: a window of a
// designed client size, centred on the main window, whose screen fitting ends in
// ResizeKitExitResize. The subsystem builds the controls on it and overrides the handler. OK
// first ends the editor being typed in (widgets::TypedDialog).
namespace qv::windows {

class TFormShell : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    // nome: the class name of the form (also its object name); cliente: the designed client
    // area; maximizavel: a maximise button (the window can then grow; otherwise its size is fixed).
    TFormShell(const QString& nome, QSize cliente, bool maximizavel, QWidget* parent = nullptr);

    QSize TamanhoProjeto() const { return m_projeto; }

    // After every fitting (the first show and each resize): the vertical and horizontal factors
    // of the window against its designed size. The run-time windows rescale their grids here
    // with THOTELJanelaMenuPrincipal::AjustaGridScala and the main window's AppYScale and
    // AppXScale.
    virtual void ResizeKitExitResize(double Y, double X);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ajusta();
    QSize m_projeto;
    bool m_mostrada = false;
};

// The multi-room window (782 by 545, system menu and maximise button).
class TWinMultApart : public TFormShell {
    Q_OBJECT
public:
    explicit TWinMultApart(QWidget* parent = nullptr);
    // Asked before the window closes, however it closes; false keeps it open.
    std::function<bool()> CloseQuery;
    void done(int result) override;
};

// The payment control window (782 by 545, system menu and maximise button).
class TWinPagtos : public TFormShell {
    Q_OBJECT
public:
    explicit TWinPagtos(QWidget* parent = nullptr);
    // Asked once the edit has ended, before the window closes however it closes ("Fechar", its
    // X); false keeps it open.
    std::function<bool()> CloseQuery;

protected:
    bool closes(int r) override { return (!CloseQuery || CloseQuery()) && TFormShell::closes(r); }
};

// The recurring-charge dialog (270 by 123, system menu only).
class TWinReCobr : public TFormShell {
    Q_OBJECT
public:
    explicit TWinReCobr(QWidget* parent = nullptr);
};

}  // namespace qv::windows
