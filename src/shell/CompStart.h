#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/db/CipherKey.h"

namespace qv::sys {
class SingleInstance;
}

// Members of the operations form: program start.
class CompStart {
public:
    CompStart();
    virtual ~CompStart();

    // The creation step of the operations form: brings the workstation's settings counters and
    // auxiliary files up to date and loads the skin. In normal mode it also makes the desktop
    // shortcut once (while Config/CriaIcon is empty) and deletes leftover downloads.
    void FormCreate();

    // Set before FormCreate by the maintenance start: no shortcut, no download clean-up.
    bool ModoManutencao = false;

    // Deletes FileName from the system folder (GetSystemDir) or the data folder. True when the
    // file is not there (any more).
    bool ExcluirArquivo(const QString& FileName, bool Sistema);

    // The language start-up (lists and dictionary, when missing), set by the operations form.
    std::function<void()> InicializaLangHook;

    // One running program per user and data folder; on from the start of normal mode.
    std::unique_ptr<qv::sys::SingleInstance> AppInstances;

    // The database key, derived while the dictionary loads; done with once the file is open.
    std::unique_ptr<qv::db::KeyPrefetch> ChavePreparada;
};
