#include "platform/dialogs/CollectingHost.h"

namespace qv::dlg {

class CollectingScope::Host : public DialogHost {
public:
    explicit Host(DialogHost* previous) : m_previous(previous) {}
    int message(const MessageRequest& r) override {
        said << r.text;
        int answer = r.escapeResult;
        bool ok = false;
        for (const MessageButton& b : r.buttons) {
            if (b.result == No) answer = No;
            if (b.result == Ok) ok = true;
        }
        const bool hasNo = answer == No;
        if (!hasNo) {
            for (const MessageButton& b : r.buttons)
                if (b.result == Cancel) answer = Cancel;
            if (answer != Cancel && ok) answer = Ok;
        }
        refused = true;
        return answer;
    }
    std::optional<int> choose(const ChoiceRequest& r) override {
        said << r.caption;
        refused = true;
        return std::nullopt;
    }
    std::optional<QString> input(const InputRequest& r) override {
        said << r.prompt;
        refused = true;
        return std::nullopt;
    }
    QStringList pickFiles(const FileRequest& r) override {
        said << r.caption;
        refused = true;
        return {};
    }
    int exec(QDialog&) override {
        refused = true;
        return 0;  // QDialog::Rejected
    }
    std::unique_ptr<Progress> progress(const ProgressRequest& r) override {
        return m_previous ? m_previous->progress(r) : nullptr;
    }
    void notice(const QString&, const QString& text) override { said << text; }

    QStringList said;
    bool refused = false;

private:
    DialogHost* m_previous;
};

CollectingScope::CollectingScope() {
    DialogHost* previous = &host();
    auto h = std::make_unique<Host>(previous);
    m_host = h.get();
    m_previous = setHost(std::move(h));
}

CollectingScope::~CollectingScope() {
    setHost(std::move(m_previous));
}

QStringList CollectingScope::take() {
    QStringList out;
    out.swap(m_host->said);
    m_host->refused = false;
    return out;
}

bool CollectingScope::refused() const {
    return m_host->refused;
}

}  // namespace qv::dlg
