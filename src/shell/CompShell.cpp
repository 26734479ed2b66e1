#include "shell/CompShell.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>
#include <algorithm>

#include "data/registers/Registers.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/LangTable.h"
#include "ui/Traduz.h"

CompShell::~CompShell() = default;

bool CompShell::TestLogoff() {
    TComponentes& c = Componentes();
    if (c.ModoLogoff() != QLatin1String("0") || !EfetLogoffHook) return true;
    // The desk's user is the one before the first login of the operations still running.
    if (!m_retorno.pendente) m_retorno.usuario = DeskUserHook ? DeskUserHook() : 0;
    // A gate passed from inside the windows of an operation a login at its gate authorised: its
    // login holds for that inner operation only, the operation's user back once it ends.
    const int nivel = QThread::currentThread()->loopLevel();
    const bool interna =
        m_retorno.pendente && nivel > m_retorno.nivel && DeskUserHook && RestoreDeskUserHook;
    const qint64 anterior = DeskUserHook ? DeskUserHook() : 0;
    {
        m_emLoginDoPortao = true;
        struct Fim {
            bool& flag;
            ~Fim() { flag = false; }
        } fim{m_emLoginDoPortao};
        EfetLogoffHook();
    }
    if (interna) {
        if (DeskUserHook() != anterior) m_internas.push_back({anterior, nivel});
        // Cancelled: the outer operation goes on as it was.
        if (UserLoginHook && UserLogin().isEmpty()) {
            RetomaOperacaoExterna(nivel);
            return false;
        }
        return true;
    }
    if (UserLoginHook && UserLogin().isEmpty()) {
        // Cancelled: nobody holds the desk now, nor after the operation.
        DescartaRetornoDaMesa();
        return false;
    }
    if (DeskUserHook && RestoreDeskUserHook && DeskUserHook() != m_retorno.usuario) armaRetorno();
    return true;
}

void CompShell::RetomaOperacaoExterna(int nivel) {
    while (!m_internas.empty() && m_internas.back().nivel >= nivel) {
        const qint64 usuario = m_internas.back().usuario;
        m_internas.pop_back();
        if (RestoreDeskUserHook) RestoreDeskUserHook(usuario);
    }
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
        const int nivel = QThread::currentThread()->loopLevel();
        RetomaOperacaoExterna(nivel);
        if (m_retorno.pendente && nivel <= m_retorno.nivel) FimDaOperacao();
    });
}

void CompShell::FimDaOperacao() {
    if (!m_retorno.pendente) return;
    m_retorno.pendente = false;
    m_internas.clear();
    // The watch may be the one running this: it goes once the loop is back.
    if (m_retorno.vigia) m_retorno.vigia.release()->deleteLater();
    if (RestoreDeskUserHook) RestoreDeskUserHook(m_retorno.usuario);
    if (DeskUserRestoredHook) DeskUserRestoredHook();
}

void CompShell::DescartaRetornoDaMesa() {
    m_retorno.pendente = false;
    m_internas.clear();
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
        // Refused inside an operation: its user back now.
        RetomaOperacaoExterna(QThread::currentThread()->loopLevel());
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

qint64 CompShell::UsuarioDaMesa() const {
    if (m_retorno.pendente) return m_retorno.usuario;
    return DeskUserHook ? DeskUserHook() : 0;
}

qv::ui::InnerDoor CompShell::PortaInterna(const QString& menuItem, const QString& accessSentence) {
    TComponentes& c = Componentes();
    const bool cadaJanela = c.ModoLogoff() == QLatin1String("0") && EfetLogoffHook &&
                            DeskUserHook && RestoreDeskUserHook && UserHasRightHook;
    const auto linha = [this, &c](const QString& frase) {
        if (!frase.isEmpty() && hasDM() && DM().CtrlUserActive)
            UserLog(c.CadastraLang(frase) + UserLogin() +
                        c.CadastraLang(QStringLiteral(" nome: ")) + UserName(),
                    0);
    };
    // The start-only mode, or no users component: the logged-in user's own right, as ever. Inside
    // a window opened on a login at its door, a door of the same item is that login's.
    // The desk's own right inside another user's operation: the window runs, and is logged, as
    // the desk's user; the operation's user is back when it goes.
    if (cadaJanela) {
        const qint64 mesa = UsuarioDaMesa();
        const qint64 anterior = DeskUserHook();
        if (mesa != 0 && mesa != anterior && UserHasRightHook(mesa, menuItem)) {
            RestoreDeskUserHook(mesa);
            auto volta = [this, anterior] {
                try {
                    if (DeskUserHook() != anterior) RestoreDeskUserHook(anterior);
                } catch (const std::exception& e) {
                    qWarning("The user before a window's login not restored: %s", e.what());
                }
            };
            if (DeskUserHook() != mesa) {
                // The desk's user could not be taken back: nothing opens under another name.
                volta();
                UserNotAut(menuItem);
                return qv::ui::InnerDoor(false);
            }
            linha(accessSentence);
            return qv::ui::InnerDoor(true, volta);
        }
    }
    if (!cadaJanela || UserHasRightHook(UsuarioDaMesa(), menuItem) ||
        (!m_portasComLogin.isEmpty() && m_portasComLogin.last() == menuItem &&
         MenuItemEnabled(menuItem))) {
        if (cadaJanela || Direito(menuItem)) {
            linha(accessSentence);
            return qv::ui::InnerDoor(true);
        }
        return qv::ui::InnerDoor(false);
    }

    // A login for this window only; the user of the window it is opened from comes back after.
    const qint64 anterior = DeskUserHook();
    auto volta = [this, anterior] {
        try {
            if (!m_portasComLogin.isEmpty()) m_portasComLogin.removeLast();
            if (RestoreDeskUserHook && DeskUserHook && DeskUserHook() != anterior)
                RestoreDeskUserHook(anterior);
        } catch (const std::exception& e) {
            qWarning("The user before a window's login not restored: %s", e.what());
        }
    };
    {
        m_emLoginDoPortao = true;
        struct Fim {
            bool& flag;
            ~Fim() { flag = false; }
        } fim{m_emLoginDoPortao};
        EfetLogoffHook();
    }
    m_portasComLogin.append(menuItem);
    // Cancelled: the outer window goes on as it was.
    if (UserLogin().isEmpty()) {
        volta();
        return qv::ui::InnerDoor(false);
    }
    if (!MenuItemEnabled(menuItem)) {
        UserNotAut(menuItem);
        volta();
        return qv::ui::InnerDoor(false);
    }
    QString frase = accessSentence;
    if (frase.isEmpty())
        for (const qv::registers::Register& r : qv::registers::Registers())
            if (r.menuItem && r.accessItem && menuItem == QLatin1String(r.menuItem)) {
                frase = qv::registers::AccessSentence(r.accessItem, r.accessMenu);
                break;
            }
    linha(frase);
    return qv::ui::InnerDoor(true, volta);
}

QString CompShell::LogText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('"'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        out << (i % 2 == 1 && i + 1 < parts.size() ? qv::ui::stripAccelerator(parts[i]) : parts[i]);
    return out.join(QLatin1Char('"'));
}

void CompShell::UserLog(const QString& text, int level) {
    if (UserLogHook && hasDM() && DM().CtrlUserActive) UserLogHook(LogText(text), level);
}
