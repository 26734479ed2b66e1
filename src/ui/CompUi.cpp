#include "ui/CompUi.h"

#include <QApplication>
#include <QFileInfo>

#include "platform/system/Paths.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/WidgetTexts.h"
#include "ui/ActionsNotBuilt.h"
#include "ui/CompFileStore.h"
#include "ui/CompUiPrivate.h"
#include "ui/LangCache.h"
#include "ui/MainWindowLink.h"
#include "ui/Translate.h"

using qv::ui::u8;

CompUi::CompUi()
    : Part(this),
      ListGroupBox(TListGroupBox::fromResource()),
      d(std::make_unique<CompUiPrivate>()) {
    // The platform's widgets show their texts in the program's language.
    qv::widgets::setTranslator([](const QString& text) { return qv::ui::lang(text); });
    qv::widgets::DbMoneyEdit::setCalculatorHook(
        [](double current, QWidget* parent) -> std::optional<double> {
            if (!qv::hasPart<CompUi>()) return std::nullopt;
            return qv::part<CompUi>().Calculadora(current, parent);
        });
    d->events = std::make_unique<qv::ui::UiEvents>();
    if (QCoreApplication::instance()) {
        d->hintFilter = std::make_unique<qv::ui::HintFilter>(*this);
        QCoreApplication::instance()->installEventFilter(d->hintFilter.get());
    }
}

CompUi::~CompUi() {
    AguardaLangEmSegundoPlano();
    qv::widgets::setTranslator({});
    qv::widgets::DbMoneyEdit::setCalculatorHook({});
    if (d->hintFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(d->hintFilter.get());
}

// ---- translation ----

QString CompUi::CadastraLang(const QString& text, int sourceLang) {
    return CadastraLang(text, sourceLang, Assimilar);
}

QString CompUi::CadastraLang(const QString& Texto, int Campo, bool Assimilando) {
    if (Texto.isEmpty() || GetFecharAgora()) return qv::ui::withoutSense(Texto);
    if (!Assimilando) {
        // Collect mode: a base-language text not seen before gets its row.
        if (Campo == Langpt) {
            std::lock_guard lock(d->langMutex);
            if (ListLang.appendBase(Texto)) AtualizaRegLang(Texto);
        }
        return qv::ui::withoutSense(Texto);
    }
    const int target = LangRestore != 0 ? LangRestore : ComboIndex;
    QString result = qv::ui::withoutSense(ListLang.translateCaption(Texto, Campo, target));
    if (result.isEmpty()) return qv::ui::withoutSense(Texto);  // no translation: as written
    // One blank around the text survives a translation written without it.
    if (Texto.startsWith(QLatin1Char(' ')) && !result.startsWith(QLatin1Char(' ')))
        result.prepend(QLatin1Char(' '));
    if (Texto.endsWith(QLatin1Char(' ')) && !result.endsWith(QLatin1Char(' ')))
        result.append(QLatin1Char(' '));
    return result;
}

void CompUi::AtualizaRegLang(const QString& phrase) {
    // A new phrase has no translation yet, so it is not marked as reviewed.
    qv::ui::LangRow row;
    row.text[std::size_t(qv::ui::kLangPt)] = phrase;
    RegLang.appendRow(std::move(row));
    LangNaoGravado = true;
    Q_EMIT uiEvents().langTableChanged();
}

QString CompUi::LangFileName() const {
    AguardaLangEmSegundoPlano();
    return qv::sys::Paths::dataDir() + QStringLiteral("/lang.xls");
}

void CompUi::GravaLangEmSegundoPlano(const QString& file, std::vector<qv::ui::LangRow> rows) {
    AguardaLangEmSegundoPlano();
    const QString cache = qv::ui::langCacheFile();
    std::lock_guard lock(d->langWriteMutex);
    d->langWrite = std::async(std::launch::async, [file, cache, rows = std::move(rows)] {
                       qv::ui::LangTable table;
                       table.assign(rows);
                       QString error;
                       if (!qv::ui::writeLangFile(file, table, &error)) {
                           qWarning("The dictionary %s cannot be written: %s", qPrintable(file),
                                    qPrintable(error));
                           return;
                       }
                       qv::ui::writeLangCache(file, rows, cache);
                   }).share();
}

void CompUi::AguardaLangEmSegundoPlano() const {
    std::shared_future<void> write;
    {
        std::lock_guard lock(d->langWriteMutex);
        write = d->langWrite;
    }
    if (write.valid()) write.wait();
}

bool CompUi::ImportaLang(const QString& fileName) {
    QString error;
    auto rows = qv::ui::readLangFile(fileName, &error);
    if (!rows) {
        MessageDlgTraduz(CadastraLang(u8("Não foi possível ler o dicionário de idiomas ")) +
                             QLatin1Char('\'') + fileName + QStringLiteral("': ") + error,
                         mtError, mbOKOnly);
        return false;
    }
    std::lock_guard lock(d->langMutex);
    RegLang.assign(std::move(*rows));
    return true;
}

void CompUi::CarregaListLang() {
    std::lock_guard lock(d->langMutex);
    ListLang.rebuild(RegLang);
}

bool CompUi::BtnLangGravarClick() {
    CarregaListLang();
    QString error;
    const QString file = LangFileName();
    bool ok;
    {
        std::lock_guard lock(d->langMutex);
        ok = qv::ui::writeLangFile(file, RegLang, &error);
    }
    if (!ok) {
        MessageDlgTraduz(CadastraLang(u8("Não foi possível gravar o dicionário de idiomas ")) +
                             QLatin1Char('\'') + file + QStringLiteral("': ") + error,
                         mtError, mbOKOnly);
        return false;
    }
    LangNaoGravado = false;
    return true;
}

void CompUi::ResgataCarregaLangListas(bool Resgata) {
    if (Resgata)
        for (const QString& phrase : ListLang.collectedPadrao())
            CadastraLang(phrase, Langpt, Assimilar);
    ListLang.loadPadrao(LangPadrao);
}

bool CompUi::GetFecharAgora() const {
    const qv::ui::MainWindowLink* main = qv::ui::mainWindowLink();
    return main && main->closeNow();
}

std::vector<qv::ui::LangRow> CompUi::DicionarioPadrao() const {
    // The file store (item 13) carries the default dictionary in its text form.
    QByteArray tsv;
    if (qv::hasPart<CompFileStore>()) {
        try {
            tsv = qv::part<CompFileStore>().EstoqArqExtra.Bytes(13);
        } catch (const std::exception& e) {
            qWarning("The default dictionary of the file store cannot be read: %s", e.what());
        }
    }
    return qv::ui::parseDictionaryTsv(tsv);
}

bool CompUi::GravaLangPadraoSeAusente() {
    const QString file = LangFileName();
    if (QFileInfo::exists(file)) return true;
    qv::ui::LangTable table;
    table.assign(DicionarioPadrao());
    QString error;
    if (!qv::ui::writeLangFile(file, table, &error)) {
        MessageDlgTraduz(CadastraLang(u8("Não foi possível gravar o dicionário de idiomas ")) +
                             QLatin1Char('\'') + file + QStringLiteral("': ") + error,
                         mtError, mbOKOnly);
        return false;
    }
    return true;
}

bool CompUi::CarregaLangArquivo() {
    if (!GravaLangPadraoSeAusente() || !ImportaLang(LangFileName())) return false;
    CarregaListLang();
    ResgataCarregaLangListas(false);
    LangNaoGravado = false;
    return true;
}

qv::ui::UiEvents& CompUi::uiEvents() {
    return *d->events;
}

// ---- actions another part installs ----

void CompUi::RegistraAcao(const QString& name, std::function<void()> run) {
    if (run)
        d->actions[name] = std::move(run);
    else
        d->actions.erase(name);
}

bool CompUi::AcaoDisponivel(const QString& name) const {
    qv::ui::noteActionAsked(name);
    return d->actions.count(name) != 0;
}

void CompUi::ExecutaAcao(const QString& name) {
    qv::ui::noteActionAsked(name);
    auto it = d->actions.find(name);
    if (it != d->actions.end()) it->second();
}
