#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace qv::shell {

// The end of the program or of the session seen by the process: SIGTERM, SIGINT and SIGHUP. The
// signal handler only writes the signal number into a pipe; the event loop reads it and emits
// fimDeSessao, so the work is done on the main thread and never inside the handler. One instance at
// a time; it restores the previous handlers when it goes.
class TSinaisSessao : public QObject {
    Q_OBJECT
public:
    explicit TSinaisSessao(QObject* parent = nullptr);
    ~TSinaisSessao() override;

    // Installs the handlers; false when another instance holds them or the pipe cannot be made.
    bool instala();
    bool instalado() const { return m_instalado; }

Q_SIGNALS:
    void fimDeSessao(int sinal);

private:
    void le();
    void desinstala();
    bool m_instalado = false;
    std::unique_ptr<QSocketNotifier> m_leitor;
};

}  // namespace qv::shell
