#include "shell/CompShell.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>
#include <algorithm>

#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Traduz.h"

CompShell::~CompShell() = default;

bool CompShell::TestLogoff() {
    TComponentes& c = Componentes();
    if (c.ModoLogoff() != QLatin1String("0") || !EfetLogoffHook) return true;
    // The desk's user is the one before the first login of the operations still running.
    if (!m_retorno.pendente) m_retorno.usuario = DeskUserHook ? DeskUserHook() : 0;
    m_emLoginDoPortao = true;
    struct Fim {
        bool& flag;
        ~Fim() { flag = false; }
    } fim{m_emLoginDoPortao};
    EfetLogoffHook();
    if (UserLoginHook && UserLogin().isEmpty()) {
        // Cancelled: nobody holds the desk now, nor after the operation.
        DescartaRetornoDaMesa();
        return false;
    }
    if (DeskUserHook && RestoreDeskUserHook && DeskUserHook() != m_retorno.usuario) armaRetorno();
    return true;
}

void CompShell::armaRetorno() {
    const int nivel = QThread::currentThread()->loopLevel();
    m_retorno.nivel = m_retorno.pendente ? std::min(m_retorno.nivel, nivel) : nivel;
    m_retorno.pendente = true;
    if (m_retorno.vigia) return;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (!d) return;
    // The operation has ended when the event loop it was started from waits again; the loops of
    // its own windows (deeper) do not count.
    m_retorno.vigia = std::make_unique<QObject>();
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, m_retorno.vigia.get(), [this] {
        if (m_retorno.pendente && QThread::currentThread()->loopLevel() <= m_retorno.nivel)
            FimDaOperacao();
    });
}

void CompShell::FimDaOperacao() {
    if (!m_retorno.pendente) return;
    m_retorno.pendente = false;
    // The watch may be the one running this: it goes once the loop is back.
    if (m_retorno.vigia) m_retorno.vigia.release()->deleteLater();
    if (RestoreDeskUserHook) RestoreDeskUserHook(m_retorno.usuario);
    if (DeskUserRestoredHook) DeskUserRestoredHook();
}

void CompShell::DescartaRetornoDaMesa() {
    m_retorno.pendente = false;
    m_retorno.vigia.reset();
}

void CompShell::UserNotAut(const QString& menuItem) {
    TComponentes& c = Componentes();
    // Who was refused what: the moment is the line's own; no password ever reaches here.
    if (hasDM() && DM().CtrlUserActive) {
        QString item = MenuItemTextHook ? MenuItemTextHook(menuItem) : QString();
        if (item.isEmpty()) item = menuItem;
        UserLog(c.CadastraLang(QStringLiteral("Acesso negado ao ítem ")) + QLatin1Char('"') + item +
                    QLatin1Char('"') + c.CadastraLang(QStringLiteral(" o usuário: ")) +
                    UserLogin() + c.CadastraLang(QStringLiteral(" nome: ")) + UserName(),
                2);
    }
    MessageDlgTraduz(c.CadastraLang(QStringLiteral("Usuário não autorizado, acesso negado!")),
                     mtInformation, mbOKOnly);
}

bool CompShell::MenuItemEnabled(const QString& menuItem) const {
    return !MenuItemEnabledHook || MenuItemEnabledHook(menuItem);
}

bool CompShell::PassaGate(const QString& menuItem, const QString& accessSentence) {
    if (!TestLogoff()) return false;
    if (!MenuItemEnabled(menuItem)) {
        UserNotAut(menuItem);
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
