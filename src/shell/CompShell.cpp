#include "shell/CompShell.h"

#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Traduz.h"

bool CompShell::TestLogoff() {
    TComponentes& c = Componentes();
    if (c.ModoLogoff() != QLatin1String("0") || !EfetLogoffHook) return true;
    EfetLogoffHook();
    return !UserLoginHook || !UserLogin().isEmpty();
}

void CompShell::UserNotAut() {
    MessageDlgTraduz(
        Componentes().CadastraLang(QStringLiteral("Usuário não autorizado, acesso negado!")),
        mtInformation, mbOKOnly);
}

bool CompShell::MenuItemEnabled(const QString& menuItem) const {
    return !MenuItemEnabledHook || MenuItemEnabledHook(menuItem);
}

bool CompShell::PassaGate(const QString& menuItem, const QString& accessSentence) {
    if (!TestLogoff()) return false;
    if (!MenuItemEnabled(menuItem)) {
        UserNotAut();
        return false;
    }
    if (hasDM() && DM().CtrlUserActive) {
        TComponentes& c = Componentes();
        UserLog(c.CadastraLang(accessSentence) + UserLogin() +
                    c.CadastraLang(QStringLiteral(" nome: ")) + UserName(),
                0);
    }
    return true;
}

void CompShell::UserLog(const QString& text, int level) {
    if (UserLogHook && hasDM() && DM().CtrlUserActive) UserLogHook(text, level);
}
