#pragma once

#include <QStringList>
#include <memory>

#include "platform/dialogs/DialogHost.h"

namespace qv::dlg {

// While it lives, the dialog host collects instead of asking: every message is kept (a question
// is answered No, or Cancel when it has no No; a notice with OK), every choice, input, file or
// window is cancelled. The progress window still goes to the host that was in place, which comes
// back when the scope ends. Used by batch work that logs what each item was told.
class CollectingScope {
public:
    CollectingScope();
    ~CollectingScope();
    CollectingScope(const CollectingScope&) = delete;
    CollectingScope& operator=(const CollectingScope&) = delete;

    // What was said since the last take(), in order; emptied.
    QStringList take();
    // Something was refused or cancelled since the last take().
    bool refused() const;

private:
    class Host;
    Host* m_host = nullptr;
    std::unique_ptr<DialogHost> m_previous;
};

}  // namespace qv::dlg
