#pragma once

#include <QMainWindow>

// The main window.
class THOTELJanelaMenuPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit THOTELJanelaMenuPrincipal(QWidget* parent = nullptr);
    ~THOTELJanelaMenuPrincipal() override;
};
