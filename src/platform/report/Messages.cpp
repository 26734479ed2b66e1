/*
 * Builds dialog requests for the report windows and passes them to the dialog host, which shows
 * them and returns the button pressed or the text typed. notify shows an OK-only message whose
 * caption follows its icon; ask offers Yes and No, plus Cancel on request; askText reads one line
 * of input. The calls share no state.
 */
#include "platform/report/Messages.h"

#include "platform/report/Texts.h"

namespace qv::report {

void notify(const QString& objectName, const QString& text, dlg::Icon icon) {
    dlg::MessageRequest m;
    m.objectName = objectName;
    m.caption = icon == dlg::Icon::Error         ? lang("Problema encontrado!")
                : icon == dlg::Icon::Information ? lang("Informação")
                                                 : lang("Atenção");
    m.text = text;
    m.icon = icon;
    m.buttons = {{dlg::Ok, lang("&OK")}};
    m.defaultResult = m.escapeResult = dlg::Ok;
    dlg::host().message(m);
}

int ask(const QString& objectName, const QString& text, bool withCancel) {
    dlg::MessageRequest m;
    m.objectName = objectName;
    m.caption = lang("Confirme");
    m.text = text;
    m.icon = dlg::Icon::Question;
    m.buttons = {{dlg::Yes, lang("&Sim")}, {dlg::No, lang("&Não")}};
    if (withCancel) m.buttons.push_back({dlg::Cancel, lang("&Cancelar")});
    m.defaultResult = dlg::Yes;
    // Escape answers Cancel when it is offered and No otherwise, so dismissing the question never
    // counts as Yes.
    m.escapeResult = withCancel ? dlg::Cancel : dlg::No;
    return dlg::host().message(m);
}

std::optional<QString> askText(const QString& objectName, const QString& caption,
                               const QString& prompt) {
    dlg::InputRequest req;
    req.objectName = objectName;
    req.caption = caption;
    req.prompt = prompt;
    std::optional<QString> text = dlg::host().input(req);
    // Whitespace-only input counts as cancelled; kept text is returned trimmed, so "  Total "
    // becomes "Total".
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

}  // namespace qv::report
