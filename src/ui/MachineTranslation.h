#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/net/Curl.h"
#include "ui/LangTable.h"

// Machine translation of the dictionary's empty cells. Only dictionary phrases are ever sent, only
// when the user asks for a line or the whole table, and only to the service configured; with none
// configured nothing is sent and nothing changes.
namespace qv::ui::mt {

// A failed translation; the message names the failure as the network layer does ("Connection
// timed out", "Connection reset by peer", "Network is unreachable", ...).
class TranslationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TranslationBackend {
public:
    virtual ~TranslationBackend() = default;
    virtual bool enabled() const = 0;  // false: no cell is touched, nothing is sent
    // The text in `target`; throws TranslationError.
    virtual QString translate(const QString& text, const QString& source,
                              const QString& target) = 0;
};

class NoTranslation : public TranslationBackend {
public:
    bool enabled() const override { return false; }
    QString translate(const QString&, const QString&, const QString&) override { return {}; }
};

// A service answering a form POST (q, source, target, format=text) with JSON
// {"translatedText": "..."}; ISO language codes.
class HttpTranslation : public TranslationBackend {
public:
    explicit HttpTranslation(QUrl endpoint, qv::net::TransferLimits limits = {});
    bool enabled() const override { return m_endpoint.isValid() && !m_endpoint.isEmpty(); }
    QString translate(const QString& text, const QString& source, const QString& target) override;

private:
    QUrl m_endpoint;
    qv::net::TransferLimits m_limits;
};

// The service of the settings (Config/TraducaoURL, an https address): none when unset.
std::unique_ptr<TranslationBackend> configuredBackend();

// The ISO code a service expects for a dictionary language ("zh-CN" -> "zh").
QString serviceCode(int lang);

// Text helpers: the text before the first `marca` (the whole text without one); at most 255
// characters after it (empty without one); the 1-based position of `procurado` from `inicio`
// (0 when absent).
QString TextoAntes(const QString& texto, const QString& marca);
QString TextoDepois(const QString& texto, const QString& marca);
int PosTexto(const QString& procurado, const QString& texto, int inicio);

// One translation with its preparation (capitals, placeholders, abbreviations) and the cleaning
// of the answer. Codes are the dictionary's ("pt", "en").
QString TraduzWeb(TranslationBackend& backend, const QString& texto, const QString& origem,
                  const QString& destino);
// The cell for a caption: its accelerator placed again and its end blanks kept; a null string
// when the answer was empty (the cell is cleared).
QString TraduzCelula(TranslationBackend& backend, const QString& texto, const QString& origem,
                     const QString& destino);

// Yes/No to a question after a failure; the default asks the user.
using Pergunta = std::function<bool(const QString& question)>;

struct TranslationRun {
    TranslationBackend* backend = nullptr;
    int source = kLangPt;                                // the source column
    QList<int> targets;                                  // the target columns shown
    Pergunta ask;                                        // empty: MessageDlgTraduz
    std::function<bool()> active = [] { return true; };  // false: cancelled
};

// Translates the row's empty target cells (never Portuguese) and marks it translated when a cell
// changed. False when the run must stop (a failure the user does not retry, or any other error).
bool TraduzLinha(const TranslationRun& run, LangTable& table, int row);
// Every row not yet translated, until one stops the run or it is cancelled.
void TraduzTudo(const TranslationRun& run, LangTable& table);

}  // namespace qv::ui::mt
