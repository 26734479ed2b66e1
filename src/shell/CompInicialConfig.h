#pragma once

#include <QString>
#include <functional>

// Members of the operations form for the start-up configuration: formats, clean-ups tied to the
// stored version, the recorded program folder, the version row, login and rights, help files,
// the first room board, and the checks of the database's owner and version and of the
// workstation's identity.
class CompInicialConfig {
public:
    CompInicialConfig() = default;
    virtual ~CompInicialConfig() = default;

    // Runs at the main window's first show and after a repair. Throws (for the global error
    // handler) when the version row's NumVers is not digits and dots; nothing after that runs.
    void InicialConfig();
    // Asks whether to choose another database; ends the program when the file open now is
    // still Arquivo afterwards.
    void ConfirmSelBD(const QString& Arquivo);
    // Records the executable's folder in Config/SoftPath.
    void MarcaPath();
    // Writes the help pages (qv::utilities::CriarAjuda) and the help files the file store carries
    // into the data folder; "21" into Config/NewHelp once written.
    void CriarAjuda();

    // Versions a.b.c.d compared number by number: <0, 0, >0. Missing numbers count as 0.
    static int ComparaVersao(const QString& a, const QString& b);
    // Digits and dots, beginning and ending with a digit ("2.3.3.10", "0").
    static bool VersaoValida(const QString& versao);

    // The running program's version (GetVersion, or what VersaoProgramaHook answers).
    QString VersaoPrograma() const;
    std::function<QString()> VersaoProgramaHook;  // tests fix the running version

    // Ends the program: the event loop stops after the current event, without the shutdown
    // sequence (replaced by tests). Only the first call acts.
    std::function<void()> TerminaAplicacaoHook;
    void TerminaAplicacao();
    bool TerminacaoPedida = false;  // set by TerminaAplicacao
};
