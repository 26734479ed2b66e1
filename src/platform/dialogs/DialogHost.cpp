#include "platform/dialogs/DialogHost.h"

namespace qv::dlg {
namespace {
std::unique_ptr<DialogHost>& current() {
    static std::unique_ptr<DialogHost> h;
    return h;
}
}  // namespace

DialogHost& host() {
    auto& h = current();
    if (!h) h = std::make_unique<QtDialogHost>();
    return *h;
}

std::unique_ptr<DialogHost> setHost(std::unique_ptr<DialogHost> host) {
    std::swap(current(), host);
    return host;
}

UnexpectedDialog::UnexpectedDialog(const QString& what) : std::runtime_error(what.toStdString()) {}

}  // namespace qv::dlg
