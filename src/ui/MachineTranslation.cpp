/*
 * Fills empty cells of the language table by sending their source phrase to a translation backend
 * and cleaning what comes back. TraduzTudo walks the rows not yet marked translated and hands each
 * to TraduzLinha, which calls TraduzCelula for each empty target column. TraduzCelula strips the
 * accelerator '&' and calls TraduzWeb, which masks placeholders and abbreviations, calls the
 * backend, scrubs echoes, entities and mis-read bytes, and restores letter case. Backend failures
 * arrive as TranslationError carrying the prefix failureText added, and TraduzLinha matches those
 * prefixes to retry silently, ask the user, or stop the run.
 */
#include "ui/MachineTranslation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/net/HttpClient.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

namespace qv::ui::mt {

namespace {

// Upper-cases only ASCII a–z and leaves accented letters as they are, so "ação" gives "AçãO".
// TraduzWeb's capitals test and its restore after translation both go through this pair, so they
// concern only these 26 letters.
QString plainUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return out;
}

// Lower-case counterpart, again only A–Z: "AÇÃO" gives "aÇÃo".
QString plainLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// The network layer's texts for the failures the run tells apart.
QString failureText(const QString& error) {
    // Tests the lowered message by substring in a fixed order, so a message holding both "reset"
    // and "timeout" is reported as a reset. The prefixes are what TraduzLinha looks for after
    // upper-casing; a message matching none passes through unchanged, and TraduzLinha then ends
    // the run without asking.
    const QString e = error.toLower();
    if (e.contains(QLatin1String("reset")) || e.contains(QLatin1String("recv failure")))
        return QStringLiteral("Connection reset by peer: ") + error;
    if (e.contains(QLatin1String("timed out")) || e.contains(QLatin1String("timeout")) ||
        e.contains(QLatin1String("too slow")))
        return QStringLiteral("Connection timed out: ") + error;
    if (e.contains(QLatin1String("couldn't connect")) ||
        e.contains(QLatin1String("connection refused")) ||
        e.contains(QLatin1String("failed to connect")) || e.contains(QLatin1String("resolve")))
        return QStringLiteral("Network is unreachable: ") + error;
    return error;
}

// HTML character references, also in the escaped forms some services send ("\x26#39;").
QString decodeEntities(QString r) {
    // These are literal four-character escapes (backslash, x, two digits), not bytes; turning them
    // into '&' and '=' first lets the reference pattern below see "\x26#39;" as "&#39;".
    r.replace(QLatin1String("\\x26"), QLatin1String("&"));
    r.replace(QLatin1String("\\x3d"), QLatin1String("="));
    static const QRegularExpression ref(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|amp|lt|"
                       "gt|quot|apos|nbsp);"));
    QString out;
    qsizetype at = 0;
    // Copies the text between matches unchanged and appends each match's replacement; at marks the
    // end of the previous match, so the tail after the last match is added on return.
    for (auto it = ref.globalMatch(r); it.hasNext();) {
        const auto m = it.next();
        out += r.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        QString value;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex =
                name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            bool ok = false;
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, values above 0x10FFFF and numbers that fail to parse keep the reference as
            // written, so "&#0;" stays "&#0;". Code 0xA0 gets the literal written here rather than
            // a character built from the number.
            if (ok && code > 0 && code <= 0x10FFFF)
                value = code == 0xA0
                            ? QStringLiteral(" ")
                            : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            else
                value = m.captured(0);
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},
                {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},
                {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},
                {QStringLiteral("nbsp"), QStringLiteral(" ")}};
            // The pattern matches only these six names, so the lookup always finds one; other
            // names such as "&copy;" never match and stay in the text.
            value = named.value(name);
        }
        out += value;
        at = m.capturedEnd();
    }
    return out + r.mid(at);
}

// An answer whose UTF-8 was read as Latin-1 ("Ã§" for "ç"): read again, only when every character
// fits a byte and the bytes make valid UTF-8 that differs.
QString undoDoubleEncoding(const QString& r) {
    // A character above 0xFF cannot come from a Latin-1 reading, so the text is returned as is.
    // Pure ASCII is also returned as is, because it reads the same either way.
    for (const QChar c : r)
        if (c.unicode() > 0xFF) return r;
    const QByteArray bytes = r.toLatin1();
    bool high = false;
    for (const char b : bytes) high = high || (uchar(b) >= 0x80);
    if (!high) return r;
    const QString again = QString::fromUtf8(bytes);
    // A replacement character means the bytes were not valid UTF-8, so the Latin-1 reading is
    // kept.
    if (again.contains(QChar::ReplacementCharacter) || again == r) return r;
    return again;
}

// A single blank counts as empty because TraduzWeb returns " " for an empty answer; TraduzLinha
// likewise treats a target cell holding one blank as still to be filled.
bool isEmptyCell(const QString& s) {
    return s.isEmpty() || s == QLatin1String(" ");
}

}  // namespace

HttpTranslation::HttpTranslation(QUrl endpoint, qv::net::TransferLimits limits)
    : m_endpoint(std::move(endpoint)), m_limits(std::move(limits)) {}

// Sends a form-encoded POST with each value passed through qv::net::queryValue. A transport
// failure throws with failureText's prefix. A body that is not JSON yields an empty object, so it
// fails the string test and throws the second error, as does an answer without a string
// "translatedText".
QString HttpTranslation::translate(const QString& text, const QString& source,
                                   const QString& target) {
    qv::net::HttpRequest r;
    r.url = m_endpoint;
    r.method = "POST";
    r.accept = "application/json";
    r.limits = m_limits;
    r.body = "q=" + qv::net::queryValue(text) + "&source=" + qv::net::queryValue(source) +
             "&target=" + qv::net::queryValue(target) + "&format=text";
    const qv::net::HttpReply reply = qv::net::httpRequest(r);
    if (!reply.ok) throw TranslationError(failureText(reply.error).toStdString());
    const QJsonValue v =
        QJsonDocument::fromJson(reply.body).object().value(QLatin1String("translatedText"));
    if (!v.isString()) throw TranslationError("the service's answer holds no translation");
    return v.toString();
}

// Only a non-blank https address enables translation. A blank setting, an http address or any
// other scheme yields NoTranslation, whose enabled() is false, so TraduzLinha and TraduzTudo
// return at once. The endpoint gets default transfer limits.
std::unique_ptr<TranslationBackend> configuredBackend() {
    const QString url = qv::part<CompSettings>().RegIniCtrl.readString(
        QStringLiteral("Config"), QStringLiteral("TraducaoURL"));
    const QUrl endpoint(url.trimmed());
    if (url.trimmed().isEmpty() || endpoint.scheme() != QLatin1String("https"))
        return std::make_unique<NoTranslation>();
    return std::make_unique<HttpTranslation>(endpoint);
}

// Keeps the part before the first '-' and lower-cases it: "zh-CN" gives "zh", and "pt" stays "pt".
QString serviceCode(int lang) {
    return QString::fromLatin1(langInfo(lang).code).section(QLatin1Char('-'), 0, 0).toLower();
}

QString TextoAntes(const QString& texto, const QString& marca) {
    const qsizetype i = texto.indexOf(marca);
    return i < 0 ? texto : texto.left(i);
}

// The 255 cap counts characters after the marker: TextoDepois("a=bc", "=") gives "bc".
QString TextoDepois(const QString& texto, const QString& marca) {
    const qsizetype i = texto.indexOf(marca);
    return i < 0 ? QString() : texto.mid(i + marca.size(), 255);
}

// Converts between the 1-based positions and QString's 0-based index; an inicio of 0 or below
// searches from the start. PosTexto("c", "abc", 1) searches from index 0, finds index 2 and
// returns 3.
int PosTexto(const QString& procurado, const QString& texto, int inicio) {
    const qsizetype i = texto.indexOf(procurado, std::max(0, inicio - 1));
    return i < 0 ? 0 : int(i + 1);
}

QString TraduzWeb(TranslationBackend& backend, const QString& texto, const QString& origem,
                  const QString& destino) {
    QString S = texto, resultado;
    // These two captions are returned without calling the backend. They still reach the
    // first-letter adjustment below, where S equals texto.
    if (texto == QLatin1String("+") || texto == QLatin1String("100 %")) {
        resultado = texto;
    } else {
        // An all-capital caption is sent in lower case and upper-cased again at the end: "SALVAR"
        // goes out as "salvar", and an answer "save" comes back as "SAVE". Accented capitals pass
        // this test because plainUpper leaves them unchanged.
        const bool capitais = S == plainUpper(S);
        if (capitais) S = plainLower(S);
        // "%d" must become "# #" before every other '%' becomes '#', or it would turn into "#d".
        // The two replacements after cleaning reverse this in the same order: "Página %d" goes out
        // as "Página # #", and a returned "Page # #" becomes "Page %d".
        S.replace(QLatin1String("%d"), QLatin1String("# #"));
        S.replace(QLatin1Char('%'), QLatin1Char('#'));
        // Abbreviations written out; "Col" and "Lin" only as words ("Coluna" stays).
        static const std::pair<const char*, const char*> abreviaturas[] = {
            {"(a)", ""},
            {"(m)", "m"},
            {"Espaçam.", "Espaçamento."},
            {"Espaçamen.", "Espaçamento."},
            {".cél", ". cél"},
            {".Col", ". Col"},
            {".Lin", ". Lin"},
            {"cél.", "célula."},
            {"Marg.", "Margem."},
            {"Esq.", "Esquerda."},
            {"Sup.", "Superior."},
            {"Desc/", "Descontos/"},
            {"Acrésc.", "Acréscimos."}};
        // Entries apply in order, so the spacing entries run before the Col/Lin pass tied to the
        // "Marg." entry. "Tam.Col" becomes "Tam. Col" through ".Col", and then "Tam. Coluna".
        for (const auto& [de, para] : abreviaturas) {
            const QString d = QString::fromUtf8(de);
            if (d == QLatin1String("Marg.")) {
                static const QRegularExpression col(QStringLiteral("\\bCol\\b(?!\\.)"));
                static const QRegularExpression lin(QStringLiteral("\\bLin\\b(?!\\.)"));
                S.replace(col, QStringLiteral("Coluna"));
                S.replace(lin, QStringLiteral("Linha"));
            }
            S.replace(d, QString::fromUtf8(para));
        }
        // A TranslationError thrown here leaves TraduzWeb and TraduzCelula, and TraduzLinha
        // handles it.
        QString R = backend.translate(S, origem, destino);

        // W is the sent text without its end blanks. Quoted echoes of it are removed together with
        // their prefixes first and only then the bare prefixes, so a prefix that introduces an
        // echo goes with it.
        const QString W = S.trimmed();
        const QString q = QStringLiteral("\"");
        const QChar nbsp(0xA0);
        for (const QString& eco : {QStringLiteral("??") + q + W + q + QLatin1Char(' '),
                                   QStringLiteral("?") + q + W + q + QLatin1Char(' '),
                                   QStringLiteral("Â") + nbsp + q + W + q + QLatin1Char(' ')})
            R.remove(eco);
        for (const QString& lixo :
             {QStringLiteral("??"), QStringLiteral("Â") + nbsp, QStringLiteral("&#160; "),
              QStringLiteral("&#160;"), q + QStringLiteral("&%224;") + q})
            R.remove(lixo);
        if (R.startsWith(QLatin1Char('?'))) R.remove(0, 1);
        // Quoted segments and line-break segments echoed by the service; a pass that removes
        // nothing ends the loop.
        while (R.contains(QLatin1String(" \"")) && R.contains(QLatin1String("\" "))) {
            // Removes from the blank before the first opening quote through the next closing
            // quote. For R = `Hello "Olá" world`, parte is ` "Olá" world`, fim is 5, and removing
            // ` "Olá"` leaves `Hello world`.
            const QString parte = R.mid(R.indexOf(QLatin1String(" \"")));
            const qsizetype fim = parte.left(parte.size() - 1).indexOf(QLatin1String("\" "));
            if (fim < 0) break;
            const QString antes = R;
            R.remove(parte.left(fim + 1));
            if (R == antes) break;
        }
        // For R = `Yes<br>"Sim" ok`, A is `Yes<br>"Sim`, B is `Sim`, and removing `<br>"Sim" `
        // leaves `Yesok`.
        while (R.contains(QLatin1String("<br>\"")) && R.contains(QLatin1String("\" "))) {
            const QString A = TextoAntes(R, QStringLiteral("\" "));
            const QString B = TextoDepois(A, QStringLiteral("<br>\""));
            const QString antes = R;
            R.remove(QStringLiteral("<br>\"") + B + QStringLiteral("\" "));
            if (R == antes) break;
        }
        // Bytes are re-read before entities are decoded, because a decoded entity can exceed 0xFF
        // and would stop the re-reading check from running.
        R = decodeEntities(undoDoubleEncoding(R));
        R.replace(QLatin1String("# #"), QLatin1String("%d"));
        R.replace(QLatin1Char('#'), QLatin1Char('%'));
        // These cleanups compare destino with the dictionary code exactly as the caller passes it,
        // so "zh-CN" matches here and "zh" would not.
        if (destino == QLatin1String("be") || destino == QLatin1String("th") ||
            destino == QLatin1String("ka"))
            R.remove(QStringLiteral(" (s)"));
        if (destino == QLatin1String("zh-CN")) {
            R.replace(QStringLiteral("（s）"), QStringLiteral(" "));
            R.remove(QStringLiteral("（S）"));
        }
        if (destino == QLatin1String("ru")) R.remove(QStringLiteral(" (ов)"));
        // Any remaining quoted copy of the sent text is dropped, and runs of blanks then collapse
        // to one.
        R.remove(q + W + q);
        while (R.contains(QLatin1String("  "))) R.replace(QLatin1String("  "), QLatin1String(" "));
        // Leading blanks and control characters stay only when the caption itself starts with a
        // blank.
        if (!texto.startsWith(QLatin1Char(' ')))
            while (!R.isEmpty() && (R[0].isSpace() || R[0].category() == QChar::Other_Control))
                R.remove(0, 1);
        // Bullets (U+2022) are removed unless the answer holds nothing else.
        if (const QString semPonto = QString(R).remove(QChar(0x2022)); !semPonto.isEmpty())
            R = semPonto;
        while (R.startsWith(QLatin1Char(' '))) R.remove(0, 1);
        if (capitais) R = plainUpper(R);
        resultado = R;
    }
    // Applies only when the result starts with an ASCII lower-case letter (plainUpper changes just
    // a–z), S does not start with a blank, and CompSystem::TemLetra holds for both.
    // AjustaCaixaPrimeiraLetra then gets 1 when CompSystem::PrimeiraLetraMaiuscula(S) holds, else
    // 0.
    if (resultado != S && CompSystem::TemLetra(resultado) && CompSystem::TemLetra(S) &&
        !S.startsWith(QLatin1Char(' ')) && !resultado.isEmpty() &&
        plainUpper(resultado.left(1)) != resultado.left(1))
        resultado = CompSystem::AjustaCaixaPrimeiraLetra(
            CompSystem::PrimeiraLetraMaiuscula(S) ? 1 : 0, resultado);
    // An empty result becomes " ", which isEmptyCell reads as no translation.
    return resultado.isEmpty() ? QStringLiteral(" ") : resultado;
}

QString TraduzCelula(TranslationBackend& backend, const QString& escrito, const QString& origem,
                     const QString& destino) {
    // The sense after a bar is the dictionary's, never sent.
    const QString texto = qv::ui::withoutSense(escrito);
    // H is the character after the first '&'. An '&' at the very end leaves H null, and no
    // accelerator is placed.
    const qsizetype amp = texto.indexOf(QLatin1Char('&'));
    const QChar H = amp >= 0 && amp + 1 < texto.size() ? texto[amp + 1] : QChar();
    // Every '&' is removed before sending, so the service sees plain words.
    const QString T = TraduzWeb(backend, QString(texto).remove(QLatin1Char('&')), origem, destino);
    if (isEmptyCell(T)) return {};
    QString cell = T;
    // Every H in the answer gets an '&', the other case is tried when H is absent, and only the
    // first '&' is kept. "&Salvar" answered "Save as" (H 'S') gives "&Save as". "&Arquivo"
    // answered "file" finds neither 'A' nor 'a', so the cell is "file" with no accelerator.
    if (!H.isNull()) {
        const QString T1 = QString(T).replace(H, QStringLiteral("&") + H);
        if (T1.contains(QLatin1Char('&'))) {
            cell = T1;
        } else {
            // The capital test covers only A–Z, while toLower and toUpper follow Unicode.
            const bool maiuscula = H >= QLatin1Char('A') && H <= QLatin1Char('Z');
            const QChar outra = maiuscula ? H.toLower() : H.toUpper();
            cell = QString(T).replace(outra, QStringLiteral("&") + outra);
        }
        const qsizetype primeiro = cell.indexOf(QLatin1Char('&'));
        if (primeiro >= 0)
            cell = cell.left(primeiro + 1) + cell.mid(primeiro + 1).remove(QLatin1Char('&'));
    }
    // One blank at either end where the text sent has one and the answer lacks it.
    if (texto.startsWith(QLatin1Char(' ')) && !cell.startsWith(QLatin1Char(' ')))
        cell.prepend(QLatin1Char(' '));
    if (texto.endsWith(QLatin1Char(' ')) && !cell.endsWith(QLatin1Char(' ')))
        cell.append(QLatin1Char(' '));
    return cell;
}

// With no backend or a disabled one it returns true: nothing is sent, and the caller goes on as if
// the row were done.
bool TraduzLinha(const TranslationRun& run, LangTable& table, int row) {
    if (!run.backend || !run.backend->enabled()) return true;
    // Uses run.ask when set, otherwise a Yes/No dialog.
    auto ask = [&run](const QString& question) {
        if (run.ask) return run.ask(question);
        return MessageDlgTraduz(question, mtConfirmation, mbYesNo) == mrYes;
    };
    bool mudou = false;
    for (const int alvo : run.targets) {
        if (!run.active()) break;
        // The source text is read again for each target. A blank source, the Portuguese column,
        // the source column itself and any target holding more than a single blank are skipped.
        const QString fonte = table.row(row).text[std::size_t(run.source)];
        if (fonte.isEmpty() || alvo == kLangPt || alvo == run.source) continue;
        if (!isEmptyCell(table.row(row).text[std::size_t(alvo)])) continue;
        // reinicios counts resets for this one cell. The loop ends when the cell is written, or
        // returns when no retry is chosen.
        int reinicios = 0;
        for (;;) {
            try {
                const QString cell = TraduzCelula(*run.backend, fonte,
                                                  QString::fromLatin1(langInfo(run.source).code),
                                                  QString::fromLatin1(langInfo(alvo).code));
                table.setText(row, alvo, cell);
                mudou = true;
                break;
            } catch (const TranslationError& e) {
                // Several phrases can match one message, and each match asks its own question.
                const QString m = QString::fromUtf8(e.what()).toUpper();
                bool repete = false, perguntou = false;
                auto pergunta = [&](const char* texto) {
                    perguntou = true;
                    // ask is called before the ||, so every matching question is shown, and a Yes
                    // to any of them retries.
                    repete = ask(lang(QString::fromUtf8(texto))) || repete;
                };
                if (m.contains(QLatin1String("CONNECTION TIMED OUT")))
                    pergunta(
                        "Houve uma falha na conexão, você deseja tentar continuar a tradução?");
                if (m.contains(QLatin1String("NETWORK IS UNREACHABLE")) ||
                    m.contains(QLatin1String("SOCKET ERROR # 11004")))
                    pergunta(
                        "A conexão não está acessível, você deseja tentar continuar a tradução?");
                if (m.contains(QLatin1String("SOFTWARE CAUSED CONNECTION ABORT.")))
                    pergunta(
                        "A conexão foi interrompida, você deseja tentar continuar a tradução?");
                // After three unasked retries, a fourth reset asks only if no other phrase of the
                // same message already asked.
                if (m.contains(QLatin1String("CONNECTION RESET BY PEER"))) {
                    // A reset is tried again unasked a few times; then the user decides.
                    if (++reinicios <= 3)
                        repete = true;
                    else if (!perguntou)
                        pergunta(
                            "A conexão foi interrompida, você deseja tentar continuar a tradução?");
                }
                // An unmatched message, or No to every question, stops the run. Cells already
                // written keep their text, but the row is not marked translated.
                if (!repete) return false;
            }
        }
    }
    // The row is marked only when at least one cell was written and the run was not cancelled, so
    // a cancelled row is visited again by a later TraduzTudo.
    if (mudou && run.active()) table.setTraduzido(row, true);
    return true;
}

// Visits rows in order and skips those already marked. Cancellation is checked here before each
// row and inside TraduzLinha before each target.
void TraduzTudo(const TranslationRun& run, LangTable& table) {
    if (!run.backend || !run.backend->enabled()) return;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!run.active()) return;
        if (table.row(row).Traduzido) continue;
        if (!TraduzLinha(run, table, row)) return;
    }
}

}  // namespace qv::ui::mt
