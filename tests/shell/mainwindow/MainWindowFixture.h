#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <memory>

#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"
#include "ui/Traduz.h"
#include "ui/WindowProbe.h"

namespace mwtest {

inline void setting(const QString& key, const QString& value) {
    qv::settings::RegIniCtrl().writeString(QStringLiteral("Config"), key, value);
}

// The program started headless on a fresh database, in Portuguese (the texts as written), with a
// window probe the test controls and the last step of the close recorded instead of quitting.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setting(
            QStringLiteral("DBKey"),
            QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'"));
        setting(QStringLiteral("NewLang"), QStringLiteral("106"));
        setting(QStringLiteral("Lang"), QStringLiteral("28"));
        qv::ui::setWindowProbe({[this] { return outras; }, [this] { return ativa; }});
        inicia();
    }

    void TearDown() override {
        s.reset();
        qv::ui::setWindowProbe({});
    }

    void inicia() {
        s.reset();
        s = std::make_unique<qv::start::TStart>();
        ASSERT_EQ(qv::start::RunStart(*s), qv::start::StartResult::MainWindow);
        w = s->MenuPrincipal.get();
        w->EncerraProcessoHook = [this] { ++encerrado; };
    }

    // The first show (FormShow) and what it left in the dialog record.
    void mostra() {
        w->show();
        QApplication::processEvents();
    }

    QWidget* controle(const char* nome) const { return w->Controle(QLatin1String(nome)); }
    QAction* item(const char* nome) const { return w->Item(QLatin1String(nome)); }

    std::unique_ptr<qv::start::TStart> s;
    THOTELJanelaMenuPrincipal* w = nullptr;
    int outras = 0;     // windows open over the main window
    bool ativa = true;  // the main window is the active window
    int encerrado = 0;  // the close reached its last step
};

}  // namespace mwtest
