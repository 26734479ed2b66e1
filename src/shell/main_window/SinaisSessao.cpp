#include "shell/main_window/SinaisSessao.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace qv::shell {
namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_anteriorTerm {};
struct sigaction g_anteriorInt {};
struct sigaction g_anteriorHup {};

extern "C" void trataSinal(int sinal) {
    const int salvo = errno;
    const unsigned char numero = static_cast<unsigned char>(sinal);
    [[maybe_unused]] const ssize_t escrito = ::write(g_pipe[1], &numero, 1);
    errno = salvo;
}

}  // namespace

TSinaisSessao::TSinaisSessao(QObject* parent) : QObject(parent) {}

TSinaisSessao::~TSinaisSessao() {
    desinstala();
}

bool TSinaisSessao::instala() {
    if (m_instalado) return true;
    if (g_pipe[0] >= 0) return false;  // another instance holds the handlers
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction acao {};
    acao.sa_handler = trataSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &acao, &g_anteriorTerm);
    ::sigaction(SIGINT, &acao, &g_anteriorInt);
    ::sigaction(SIGHUP, &acao, &g_anteriorHup);
    m_leitor = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_leitor.get(), &QSocketNotifier::activated, this, &TSinaisSessao::le);
    m_instalado = true;
    return true;
}

void TSinaisSessao::le() {
    unsigned char numero = 0;
    while (::read(g_pipe[0], &numero, 1) == 1) Q_EMIT fimDeSessao(numero);
}

void TSinaisSessao::desinstala() {
    if (!m_instalado) return;
    ::sigaction(SIGTERM, &g_anteriorTerm, nullptr);
    ::sigaction(SIGINT, &g_anteriorInt, nullptr);
    ::sigaction(SIGHUP, &g_anteriorHup, nullptr);
    m_leitor.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    m_instalado = false;
}

}  // namespace qv::shell
