/*
 * Stands in for real dialogs in tests. Each request is recorded as a Shown entry in m_shown and
 * answered from queues that the test fills beforehand through the answer calls, pressEnter, onExec
 * and onEveryExec. Queued answers match by object name first, otherwise the first unnamed answer
 * of the same kind is taken, and a request left without an answer throws UnexpectedDialog unless
 * m_allowUnanswered is set. A ScriptedProgress keeps an index into m_shown together with a weak
 * token of m_record, so clearShown or the host's destruction stops it from writing into entries
 * that are no longer its own. pendingAnswers, and the destructor's warning, report queued answers
 * that no dialog used.
 */
#include <QDialog>
#include <algorithm>
#include <iterator>

#include "platform/dialogs/DialogHost.h"

namespace qv::dlg {
namespace {

// A queued answer that stands for Enter: the message's default button.
constexpr int kEnter = -1;

// The first answer queued for exactly this object name.
template <typename Q>
std::optional<QVariant> takeNamed(Q& queue, const QString& name) {
    // An unnamed request never takes a named answer here, and takeAny only takes unnamed ones, so
    // an answer meant for one object name cannot be used up by a different dialog.
    if (name.isEmpty()) return std::nullopt;
    auto it =
        std::find_if(queue.begin(), queue.end(), [&](const auto& a) { return a.name == name; });
    if (it == queue.end()) return std::nullopt;
    // The value is copied out before erase invalidates the iterator.
    QVariant v = it->value;
    queue.erase(it);
    return v;
}

// The first answer queued for any dialog of the kind.
template <typename Q>
std::optional<QVariant> takeAny(Q& queue) {
    // Named answers do not qualify here; one whose dialog never comes stays queued and keeps being
    // counted by pendingAnswers.
    auto it =
        std::find_if(queue.begin(), queue.end(), [](const auto& a) { return a.name.isEmpty(); });
    if (it == queue.end()) return std::nullopt;
    QVariant v = it->value;
    queue.erase(it);
    return v;
}

// Named answers win over unnamed ones: with the queue [unnamed 2, "b" 5], a request named "b" gets
// 5 and leaves 2 for the next request of that kind.
template <typename Q>
std::optional<QVariant> take(Q& queue, const QString& name) {
    if (auto v = takeNamed(queue, name)) return v;
    return takeAny(queue);
}

// An empty optional becomes an invalid QVariant, which choose and input turn back into
// std::nullopt, the cancelled dialog.
QVariant optionalToVariant(const std::optional<int>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant optionalToVariant(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant();
}

}  // namespace

// ---- ScriptedProgress ----

ScriptedProgress::ScriptedProgress(ScriptedDialogHost& host, const ProgressRequest& request,
                                   std::optional<int> cancelAt)
    : m_host(&host),
      m_record(host.m_record),
      m_index(host.m_shown.size()),
      m_cancelAt(cancelAt),
      m_min(request.minimum),
      m_max(request.maximum),
      m_value(request.minimum) {
    // The histories start with the first caption and text; the entry's item list also starts with
    // the text, and setText appends to it, so a test can check every text the window showed.
    m_captions << request.caption;
    m_texts << request.text;
    host.m_shown.push_back({QStringLiteral("progress"),
                            request.objectName,
                            request.caption,
                            request.text,
                            {request.text},
                            false,
                            {}});
    // A progress whose minimum already reaches the cancel value counts as cancelled before any
    // setValue: with cancelAt 0 and minimum 0 it reports cancellation at once.
    m_cancelled = m_cancelAt && m_value >= *m_cancelAt;
}

// This writes the final answer for a progress that is destroyed without an explicit close().
ScriptedProgress::~ScriptedProgress() {
    close();
}

Shown* ScriptedProgress::entry() {
    // The expiry test comes first, so m_host is never touched once the host's token has gone; the
    // size test keeps an index past the current list from being used.
    if (m_record.expired() || m_index >= m_host->m_shown.size()) return nullptr;
    return &m_host->m_shown[m_index];
}

void ScriptedProgress::setCaption(const QString& caption) {
    m_captions << caption;
    if (Shown* s = entry()) s->caption = caption;
}

void ScriptedProgress::setText(const QString& text) {
    m_texts << text;
    if (Shown* s = entry()) {
        s->text = text;
        s->items << text;
    }
}

// Only stored: cancellation compares raw values with m_cancelAt, not positions within this range.
void ScriptedProgress::setRange(int minimum, int maximum) {
    m_min = minimum;
    m_max = maximum;
}

void ScriptedProgress::setValue(int value) {
    m_value = value;
    m_values.push_back(value);
    // Cancellation happens once, at the first value that reaches the threshold: with cancelAt 50,
    // setValue(30) then setValue(60) marks the entry answered true at 60, and later values change
    // nothing.
    if (m_cancelAt && value >= *m_cancelAt && !m_cancelled) {
        m_cancelled = true;
        if (Shown* s = entry()) s->answer = true;
    }
}

void ScriptedProgress::close() {
    // Only the first close writes, so the destructor's call after an explicit close does nothing.
    if (!m_open) return;
    m_open = false;
    if (Shown* s = entry()) s->answer = m_cancelled;
}

// ---- ScriptedDialogHost ----

ScriptedDialogHost::ScriptedDialogHost() : m_record(std::make_shared<int>(0)) {}

ScriptedDialogHost::~ScriptedDialogHost() {
    // The count covers named and unnamed answers left over, plus an unused progress cancel or
    // countdown expiry; fillers are not counted.
    if (const int n = pendingAnswers())
        qWarning("ScriptedDialogHost: %d queued answers were never used", n);
}

void ScriptedDialogHost::answerMessage(int result) {
    m_messages.push_back({{}, result});
}
void ScriptedDialogHost::answerMessage(const QString& objectName, int result) {
    m_messages.push_back({objectName, result});
}
void ScriptedDialogHost::pressEnter() {
    m_messages.push_back({{}, kEnter});
}
void ScriptedDialogHost::pressEnter(const QString& objectName) {
    m_messages.push_back({objectName, kEnter});
}
void ScriptedDialogHost::answerChoice(std::optional<int> index) {
    m_choices.push_back({{}, optionalToVariant(index)});
}
void ScriptedDialogHost::answerChoice(const QString& objectName, std::optional<int> index) {
    m_choices.push_back({objectName, optionalToVariant(index)});
}
void ScriptedDialogHost::answerInput(std::optional<QString> text) {
    m_inputs.push_back({{}, optionalToVariant(text)});
}
void ScriptedDialogHost::answerInput(const QString& objectName, std::optional<QString> text) {
    m_inputs.push_back({objectName, optionalToVariant(text)});
}
void ScriptedDialogHost::answerFiles(QStringList files) {
    m_files.push_back(std::move(files));
}

// Registering the same object name again replaces the earlier filler rather than adding a second
// one.
void ScriptedDialogHost::onExec(const QString& objectName, std::function<int(QDialog&)> fill) {
    auto it = std::find_if(m_fillers.begin(), m_fillers.end(),
                           [&](const auto& f) { return f.first == objectName; });
    if (it != m_fillers.end())
        it->second = std::move(fill);
    else
        m_fillers.emplace_back(objectName, std::move(fill));
}

void ScriptedDialogHost::onEveryExec(std::function<int(QDialog&)> fill) {
    m_everyFiller = std::move(fill);
}

void ScriptedDialogHost::answerExec(const QString& objectName, int result) {
    m_execs.push_back({objectName, result});
}

// Only the next progress() call uses this value, and that call clears it.
void ScriptedDialogHost::cancelProgressAt(int value) {
    m_cancelProgressAt = value;
}
// The first message with a countdown that finds no named answer uses this up.
void ScriptedDialogHost::letCountdownExpire() {
    m_expireCountdown = true;
}

std::vector<Shown> ScriptedDialogHost::shownOfKind(const QString& kind) const {
    std::vector<Shown> out;
    std::copy_if(m_shown.begin(), m_shown.end(), std::back_inserter(out),
                 [&](const Shown& s) { return s.kind == kind; });
    return out;
}

QStringList ScriptedDialogHost::messagesShown() const {
    QStringList out;
    for (const Shown& s : m_shown)
        if (s.kind == QLatin1String("message")) out << s.text;
    return out;
}

void ScriptedDialogHost::clearShown() {
    // Only the record is cleared; queued answers and fillers stay, see dropAnswers.
    m_shown.clear();
    m_record = std::make_shared<int>(0);  // open progress windows no longer own an entry
}

int ScriptedDialogHost::pendingAnswers() const {
    const std::size_t n = m_messages.size() + m_choices.size() + m_inputs.size() + m_execs.size() +
                          m_files.size() + (m_cancelProgressAt ? 1 : 0) +
                          (m_expireCountdown ? 1 : 0);
    return static_cast<int>(n);
}

// Fillers and the recorded entries are kept.
void ScriptedDialogHost::dropAnswers() {
    m_messages.clear();
    m_choices.clear();
    m_inputs.clear();
    m_execs.clear();
    m_files.clear();
    m_cancelProgressAt.reset();
    m_expireCountdown = false;
}

void ScriptedDialogHost::record(Shown shown) {
    m_shown.push_back(std::move(shown));
}

// Builds text such as: Unexpected message (ask) "Save": Keep changes? - no answer queued.
void ScriptedDialogHost::unexpected(const Shown& shown, const QString& why) {
    QString what = QStringLiteral("Unexpected %1").arg(shown.kind);
    if (!shown.objectName.isEmpty()) what += QStringLiteral(" (%1)").arg(shown.objectName);
    what += QStringLiteral(" \"%1\": %2").arg(shown.caption, shown.text);
    if (!why.isEmpty()) what += QStringLiteral(" - ") + why;
    throw UnexpectedDialog(what);
}

int ScriptedDialogHost::message(const MessageRequest& request) {
    Shown s{
        QStringLiteral("message"), request.objectName, request.caption, request.text, {}, {}, {}};
    for (const MessageButton& b : request.buttons) s.items << b.caption;
    record(s);
    // The hook sees the request after it is recorded and before any answer is taken.
    if (m_onMessage) m_onMessage(request);

    // The lookup runs in this order: a named answer, then the countdown running out, then any
    // unnamed answer, then the escape result when unanswered dialogs are allowed.
    std::optional<QVariant> answer = takeNamed(m_messages, request.objectName);
    if (!answer && m_expireCountdown && request.countdownSeconds > 0) {
        m_expireCountdown = false;
        answer = request.countdownResult;
    }
    if (!answer) answer = takeAny(m_messages);
    if (!answer && m_allowUnanswered) answer = request.escapeResult;
    if (!answer) unexpected(s, QStringLiteral("no answer queued"));

    // Example: buttons Yes and No, defaultResult Yes and a queued kEnter give Yes.
    const int result = answer->toInt() == kEnter ? request.defaultResult : answer->toInt();
    const bool byButton = std::any_of(request.buttons.begin(), request.buttons.end(),
                                      [&](const MessageButton& b) { return b.result == result; });
    // A result is accepted when a button gives it, when it is the escape result, when it is Ok on
    // a message without buttons, or when it is the countdown result of a message that counts down.
    const bool possible = byButton || result == request.escapeResult ||
                          (request.buttons.empty() && result == Ok) ||
                          (request.countdownSeconds > 0 && result == request.countdownResult);
    if (!possible)
        unexpected(s, QStringLiteral("the queued answer %1 is none of its buttons").arg(result));
    m_shown.back().answer = result;
    return result;
}

std::optional<int> ScriptedDialogHost::choose(const ChoiceRequest& request) {
    Shown s{QStringLiteral("choice"), request.objectName,
            request.caption,          {},
            request.choices,          {},
            request.disabled,         request.icon.isNull() ? 0 : request.icon.cacheKey()};
    record(s);
    std::optional<QVariant> answer = take(m_choices, request.objectName);
    // An allowed unanswered choice counts as cancelled.
    if (!answer && m_allowUnanswered) answer = QVariant();
    if (!answer) unexpected(s, QStringLiteral("no answer queued"));
    if (!answer->isValid()) return std::nullopt;
    const int index = answer->toInt();
    // A queued index must name an existing choice that is not disabled, or the request is
    // unexpected.
    if (index < 0 || index >= request.choices.size())
        unexpected(s, QStringLiteral("the queued choice %1 is out of range").arg(index));
    if (request.disabled.contains(index))
        unexpected(s, QStringLiteral("the queued choice %1 is disabled").arg(index));
    m_shown.back().answer = index;
    return index;
}

std::optional<QString> ScriptedDialogHost::input(const InputRequest& request) {
    Shown s{
        QStringLiteral("input"), request.objectName, request.caption, request.prompt, {}, {}, {}};
    record(s);
    std::optional<QVariant> answer = take(m_inputs, request.objectName);
    if (!answer && m_allowUnanswered) answer = QVariant();
    if (!answer) unexpected(s, QStringLiteral("no answer queued"));
    if (!answer->isValid()) return std::nullopt;
    QString text = answer->toString();
    // A maxLength of 0 or less leaves the text uncut.
    if (request.maxLength > 0)
        text.truncate(request.maxLength);  // what the editor would have let through
    m_shown.back().answer = text;
    return text;
}

QStringList ScriptedDialogHost::pickFiles(const FileRequest& request) {
    Shown s{
        QStringLiteral("file"), request.objectName, request.caption, request.directory, {}, {}, {}};
    record(s);
    // File answers carry no name and are used strictly in the order they were queued.
    if (m_files.empty()) {
        if (!m_allowUnanswered) unexpected(s, QStringLiteral("no answer queued"));
        m_shown.back().answer = QStringList();
        return {};
    }
    QStringList files = m_files.front();
    m_files.erase(m_files.begin());
    m_shown.back().answer = files;
    return files;
}

int ScriptedDialogHost::exec(QDialog& dialog) {
    const QString name = dialog.objectName();
    Shown s{QStringLiteral("window"), name, dialog.windowTitle(), {}, {}, {}, {}};
    record(s);
    // The index and the token are taken before any callback runs: a filler may record other
    // dialogs, which moves back(), or call clearShown, which expires the token so the result is
    // not written into the new list.
    const std::size_t index = m_shown.size() - 1;
    const std::weak_ptr<int> token = m_record;

    // Rejected is the result when unanswered windows are allowed and nothing answers.
    int result = QDialog::Rejected;
    auto queued =
        std::find_if(m_execs.begin(), m_execs.end(), [&](const auto& a) { return a.name == name; });
    auto filler = std::find_if(m_fillers.begin(), m_fillers.end(),
                               [&](const auto& f) { return f.first == name; });
    // The priority is a queued answer for this name, then the filler for this name, then the
    // filler for every window.
    if (queued != m_execs.end()) {
        result = queued->value.toInt();
        m_execs.erase(queued);
    } else if (filler != m_fillers.end()) {
        const auto fill = filler->second;  // the callback may register others
        result = fill(dialog);
    } else if (m_everyFiller) {
        // Copied for the same reason, since the callback may call onEveryExec.
        const auto fill = m_everyFiller;
        result = fill(dialog);
    } else if (!m_allowUnanswered) {
        unexpected(s, QStringLiteral("no answer and no filler for this window"));
    }
    // done() gives the dialog its result, as a real exec would end it.
    dialog.done(result);
    if (!token.expired() && index < m_shown.size()) m_shown[index].answer = result;
    return result;
}

std::unique_ptr<Progress> ScriptedDialogHost::progress(const ProgressRequest& request) {
    // The cancel value is consumed here, so it affects this progress only.
    const std::optional<int> cancelAt = m_cancelProgressAt;
    m_cancelProgressAt.reset();
    return std::unique_ptr<Progress>(new ScriptedProgress(*this, request, cancelAt));
}

// Notices are only recorded; they take no answer and never throw.
void ScriptedDialogHost::notice(const QString& caption, const QString& text) {
    record({QStringLiteral("notice"), {}, caption, text, {}, {}, {}});
}

}  // namespace qv::dlg
