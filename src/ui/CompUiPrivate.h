#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>

class QLabel;
class QStatusBar;
class CompUi;
namespace qv::ui {
class UiEvents;
}

// State of CompUi that callers never see.

namespace qv::ui {

// Feeds the hint line: the hint of the widget under the mouse, as it is entered and left.
class HintFilter : public QObject {
public:
    explicit HintFilter(CompUi& ui) : m_ui(ui) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompUi& m_ui;
};

}  // namespace qv::ui

struct CompUiPrivate {
    std::recursive_mutex langMutex;  // the registry may be asked from a worker thread
    QPointer<QStatusBar> hintBar;
    QPointer<QLabel> hintPanel;
    std::unique_ptr<qv::ui::HintFilter> hintFilter;
    int skinOff = 0;  // nesting of DesativaSkins
    std::unique_ptr<qv::ui::UiEvents> events;
    std::map<QString, std::function<void()>> actions;  // RegistraAcao
    std::mutex langWriteMutex;
    std::shared_future<void> langWrite;  // GravaLangEmSegundoPlano
};
