// The language start-up and switching, NotBrLang and the long-lived language controls.

#include "ui/lang/CompWinLang.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <exception>
#include <optional>
#include <stdexcept>

#include "platform/db/SqlDatasets.h"
#include "platform/system/Paths.h"
#include "platform/widgets/DbComboBox.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/LangCache.h"
#include "ui/MainWindowLink.h"
#include "ui/ModuleDatasets.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLangPrivate.h"

using qv::ui::mainWindowNamed;
using qv::ui::u8;
using qv::ui::winlang::asAction;
using qv::ui::winlang::findNamed;
using Named = qv::ui::MainWindowLink::Named;

namespace {

// Settings section that Lang and NewLang are written to.
const QString kConfig = QStringLiteral("Config");
// InicializaLang deletes a dictionary when the stored NewLang is below this number, and then
// stores this number.
constexpr int kNewLang = 106;  // the version stamp of the carried dictionary
constexpr QSize kFlagSize(24, 16);

// The option lines that offer billing (PrintFechOPC 22, PrintListResOPC 8, PrintRecepOPC 19).
struct LinhaCobranca {
    const char* lista;
    int linha;
};
// NotBrLang writes the billing text into each of these lines, or blanks them when billing is off.
const LinhaCobranca kLinhasCobranca[] = {
    {"PrintFechOPC", 22}, {"PrintListResOPC", 8}, {"PrintRecepOPC", 19}};

// The total edits whose button opens the billing control.
const char* const kEditsCobranca[] = {"EditValor35", "EditValor79", "EditValor86"};

// Sets the icon of a button or an action found by name.
void setIcon(QObject* o, const QIcon& icon) {
    // An object that is neither a button nor an action, null included, is left alone.
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setIcon(icon);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setIcon(icon);
}

// Widgets and actions take the visibility; anything else, or null, is ignored.
void setShown(QObject* o, bool shown) {
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setVisible(shown);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setVisible(shown);
}

// The standard texts of the platform and their Portuguese (the platform spells some of them
// with and some without an accelerator).
struct PlatformText {
    const char* platform;
    const char* portugues;
};
// Searched by exact source text in PlatformStrings::translate; the first match wins, and each
// platform spelling appears once.
const PlatformText kPlatformTexts[] = {
    {"Warning", "Atenção"},
    {"Error", "Erro"},
    {"Information", "Informação"},
    {"Confirm", "Confirme"},
    {"&Yes", "&Sim"},
    {"&No", "&Não"},
    {"OK", "&OK"},
    {"&OK", "&OK"},
    {"Cancel", "&Cancelar"},
    {"&Cancel", "&Cancelar"},
    {"&Help", "A&juda"},
    {"Help", "Ajuda"},
    {"&Abort", "&Abortar"},
    {"Abort", "&Abortar"},
    {"&Retry", "&Repetir"},
    {"Retry", "&Repetir"},
    {"&Ignore", "&Ignorar"},
    {"Ignore", "&Ignorar"},
    {"&All", "&Todos"},
    {"N&o to All", "Não &para Todos"},
    {"Yes to &All", "Sim para To&dos"},
    {"&Close", "&Fechar"},
    {"Close", "&Fechar"},
};

}  // namespace

// ---------------------------------------------------------------- platform texts

namespace qv::ui {

// Answers only while on is set and only for the five listed Qt contexts; an empty result lets Qt
// try its other translators or fall back to the source text.
QString PlatformStrings::translate(const char* context, const char* sourceText, const char*,
                                   int) const {
    if (!on || !context || !sourceText) return {};
    static const char* const contexts[] = {"QPlatformTheme", "QGnomeTheme", "QKdeTheme",
                                           "QMessageBox", "QDialogButtonBox"};
    bool ours = false;
    // Stays true once any of the five context names matches.
    for (const char* c : contexts) ours = ours || qstrcmp(context, c) == 0;
    if (!ours) return {};
    for (const PlatformText& t : kPlatformTexts)
        if (qstrcmp(sourceText, t.platform) == 0) return QString::fromUtf8(t.portugues);
    return {};
}

}  // namespace qv::ui

// Creates the translator lazily, returns when nothing would change, and reinstalls it to switch
// it. Example: not installed and wanted false returns at once; installed, on true and wanted false
// removes it, sets on false and installs it again, so it stays installed but answers nothing.
void CompWinLangPrivate::setPlatformStrings(bool wanted) {
    if (!QCoreApplication::instance()) return;
    if (!platform) platform = std::make_unique<qv::ui::PlatformStrings>();
    if (platformInstalled && platform->on == wanted) return;
    if (!platformInstalled && !wanted) return;  // the platform's own texts already show
    // Installing again announces the change, so that open button boxes take the new texts.
    if (platformInstalled) QCoreApplication::removeTranslator(platform.get());
    platform->on = wanted;
    // platformInstalled records whether Qt accepted the translator, so the destructor and
    // setQtLanguage remove it only when Qt holds it.
    platformInstalled = QCoreApplication::installTranslator(platform.get());
}

// Windows lay out right to left in a language written that way.
void CompWinLangPrivate::setDirection(int lang) {
    if (!QCoreApplication::instance()) return;
    QGuiApplication::setLayoutDirection(qv::ui::langRightToLeft(lang) ? Qt::RightToLeft
                                                                      : Qt::LeftToRight);
}

// Qt's translations are searched after the program's own texts: the platform strings stay
// in front of them.
void CompWinLangPrivate::setQtLanguage(int lang) {
    // qtLang is stored before the load, so a repeated call for the same language returns at once
    // even when that load failed.
    if (!QCoreApplication::instance() || lang == qtLang) return;
    qtLang = lang;
    // The previous Qt translator is dropped before loading, so a failed load leaves none
    // installed.
    if (qt) {
        QCoreApplication::removeTranslator(qt.get());
        qt.reset();
    }
    // The language code with dashes turned into underscores, the form QLocale and Qt's file names
    // use; Portuguese is forced to pt_BR.
    QString code = QString::fromLatin1(qv::ui::langInfo(lang).code)
                       .replace(QLatin1Char('-'), QLatin1Char('_'));
    if (lang == qv::ui::kLangPt) code = QStringLiteral("pt_BR");  // the program's Portuguese
    auto translator = std::make_unique<QTranslator>();
    // Only the language's own file: another language's would be no better than Qt's English.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Example: pt_BR loads a qt translation file for that locale or its fallbacks; a loaded file
    // whose language does not start with "pt" is discarded.
    if (!translator->load(QLocale(code), QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        !translator->language().startsWith(code.section(QLatin1Char('_'), 0, 0)))
        return;
    qt = std::move(translator);
    QCoreApplication::installTranslator(qt.get());
    // Qt searches the most recently installed translator first, so the platform strings are
    // installed again to stay in front of Qt's file.
    if (platformInstalled) {
        QCoreApplication::removeTranslator(platform.get());
        platformInstalled = QCoreApplication::installTranslator(platform.get());
    }
}

QString CompWinLang::QtTranslationFile() const {
    // Empty when no Qt translation file is loaded.
    return d->qt ? d->qt->filePath() : QString();
}

// ---------------------------------------------------------------- construction

CompWinLang::CompWinLang() : Part(this), d(std::make_unique<CompWinLangPrivate>()) {
    // True whenever the executable's upper-cased name is not QUARVEL; it chooses the temp folder
    // and lang.xls in LangArquivoInicio and skips the background write in InicializaLang.
    InstaladorAtivo = qv::sys::Paths::exeName().toUpper() != QLatin1String("QUARVEL");
}

CompWinLang::~CompWinLang() {
    // Both translators are taken out of the application before d's unique_ptrs destroy them;
    // without an application there is nothing to remove.
    if (d->platformInstalled && QCoreApplication::instance())
        QCoreApplication::removeTranslator(d->platform.get());
    if (d->qt && QCoreApplication::instance()) QCoreApplication::removeTranslator(d->qt.get());
}

// Builds the controls on the first call; later calls return the same hidden window.
QWidget* CompWinLang::FormComponentes() {
    CriaControlesLang();
    return d->form.get();
}

namespace {

// A badge in a colour of its own with the language code.
QPixmap flagPixmap(int lang) {
    // Seven colours cycle by language index, so languages 0 and 7 share the first one.
    static const QColor colours[] = {QColor(0x1f, 0x4e, 0x9c), QColor(0x2e, 0x7d, 0x32),
                                     QColor(0xb7, 0x1c, 0x1c), QColor(0x6a, 0x1b, 0x9a),
                                     QColor(0xe6, 0x51, 0x00), QColor(0x00, 0x69, 0x7c),
                                     QColor(0x4e, 0x34, 0x2e)};
    QPixmap pm(kFlagSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x30, 0x30));
    // Example: language 9 takes colour 9 % 7 = 2.
    p.setBrush(colours[lang % int(std::size(colours))]);
    // Inset by half a pixel so the one-pixel pen falls on pixel centres inside the 24 by 16
    // pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 15), 2, 2);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Only the first two letters of the code, upper-cased, fit on the badge.
    const QString code = QString::fromLatin1(qv::ui::langInfo(lang).code).left(2).toUpper();
    p.drawText(QRect(QPoint(0, 0), kFlagSize), Qt::AlignCenter, code);
    p.end();
    return pm;
}

// The flag of a language list's item, drawn when the list first shows it: the lists hold 44
// items each and are seen only in the translation editor and the language choice.
class FlagEngine : public QIconEngine {
public:
    explicit FlagEngine(int lang) : m_lang(lang) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Every drawing path goes through real(), so a flag is painted only when an item is first
        // drawn.
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The overload with a device pixel ratio gives a sharper pixmap on high-density screens.
        return real().pixmap(size, scale, mode, state);
    }
    // The drawn flag's size, fitted within `size`, as the real icon gives it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return kFlagSize.width() <= size.width() && kFlagSize.height() <= size.height()
                   ? kFlagSize
                   : kFlagSize.scaled(size, Qt::KeepAspectRatio);
    }
    // The one size offered; other requests are served by scaling the real icon's pixmap.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {kFlagSize}; }
    // Not null even before any pixmap exists, so QIcon treats the item as having an icon.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("qvflag"); }
    // A clone starts without the cached icon and paints its own on first use.
    QIconEngine* clone() const override { return new FlagEngine(m_lang); }

private:
    // Paints the flag once and caches it in m_real for later calls.
    const QIcon& real() {
        if (m_real.isNull()) m_real = QIcon(flagPixmap(m_lang));
        return m_real;
    }
    int m_lang;
    QIcon m_real;
};

}  // namespace

// The editor's long-lived controls: created once, kept on the operations form's hidden window
// and lent to the editor and the language dialog.
void CompWinLang::CriaControlesLang() {
    // Runs once: the form owns every control built below, so they all share its lifetime.
    if (d->form) return;
    CompUi& c = qv::part<CompUi>();
    d->form = std::make_unique<QWidget>();
    QWidget* form = d->form.get();
    form->setObjectName(QStringLiteral("FormComponentes"));
    auto* row = new QHBoxLayout(form);

    // Each combo lists kLangLists languages in index order, so an item's index is the language
    // number that LangPadrao and ComboIndex hold.
    const auto combo = [&](const char* name) {
        auto* cb = new QComboBox(form);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setIconSize(kFlagSize);
        const QStringList labels = qv::ui::langLabels();
        for (int lang = 0; lang < qv::ui::kLangLists; ++lang)
            cb->addItem(QIcon(new FlagEngine(lang)), labels[lang]);
        QFont f = cb->font();
        AplicaFontePadrao(f);
        cb->setFont(f);
        row->addWidget(cb);
        return cb;
    };
    ComboBoxLang1 = combo("ComboBoxLang1");
    ComboBoxLang2 = combo("ComboBoxLang2");
    // The source combo stays on Portuguese; the target shows LangPadrao, or English when
    // LangPadrao is out of range.
    ComboBoxLang1->setCurrentIndex(qv::ui::kLangPt);
    ComboBoxLang2->setCurrentIndex(
        c.LangPadrao >= 0 && c.LangPadrao < qv::ui::kLangLists ? c.LangPadrao : qv::ui::kLangEn);

    // Written in Portuguese; the capture of this window translates them.
    const auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(u8(text), form);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(u8(hint));
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    BtnLangAplicar = button("BtnLangAplicar", "&Aplicar", "Assimila a linguagem selecionada");
    BtnLangGravar = button("BtnLangGravar", "&Gravar", "Salva todas as traduções");
    BtnLangRestaurar =
        button("BtnLangRestaurar", "&Restaurar", "Restaura o idioma padrão deste programa");
    // The connections use form as their context, so they end when the form is destroyed.
    QObject::connect(BtnLangAplicar, &QPushButton::clicked, form,
                     [this] { BtnLangAplicarClick(); });
    // Saving can change LangNaoGravado, so the buttons are synced again afterwards.
    QObject::connect(BtnLangGravar, &QPushButton::clicked, form, [this] {
        qv::part<CompUi>().BtnLangGravarClick();
        SincronizaBotoesLang();
    });
    QObject::connect(BtnLangRestaurar, &QPushButton::clicked, form,
                     [this] { BtnLangRestaurarClick(); });
    // Restore is offered only while the language in use is not English.
    BtnLangRestaurar->setEnabled(c.LangPadrao != qv::ui::kLangEn);
    SincronizaBotoesLang();
}

// Gravar and Aplicar are exclusive: with unsaved translations only saving is possible, otherwise
// only applying. Before the controls exist nothing happens.
void CompWinLang::SincronizaBotoesLang() {
    if (!BtnLangGravar) return;
    const bool unsaved = qv::part<CompUi>().LangNaoGravado;
    BtnLangGravar->setEnabled(unsaved);
    BtnLangAplicar->setEnabled(!unsaved);
}

QIcon CompWinLang::ListaBandeiras(int lang) const {
    // An out-of-range language gives a null icon; a valid one is painted once and kept in
    // d->flags.
    if (lang < 0 || lang >= qv::ui::kLangColumns) return {};
    QIcon& icon = d->flags[std::size_t(lang)];
    if (icon.isNull()) icon = QIcon(flagPixmap(lang));
    return icon;
}

// ---------------------------------------------------------------- start-up

QString CompWinLang::LangArquivoInicio() const {
    const CompUi& c = qv::part<CompUi>();
    // An installer run uses the temp folder with lang.xls in it; a normal run uses the data folder
    // and the dictionary's own file name.
    const QString folder = InstaladorAtivo ? qv::sys::Paths::tempDir() : qv::sys::Paths::dataDir();
    const QString file = InstaladorAtivo ? folder + QStringLiteral("/lang.xls") : c.LangFileName();
    // A missing file is written from the carried dictionary only when its folder exists; a failed
    // write is only logged, and the path is returned either way.
    if (!QFileInfo::exists(file) && QFileInfo(folder).isDir()) {
        // The carried dictionary (file store item 13).
        qv::ui::LangTable table;
        table.assign(c.DicionarioPadrao());
        QString error;
        if (!qv::ui::writeLangFile(file, table, &error))
            qWarning("The dictionary %s cannot be written: %s", qPrintable(file),
                     qPrintable(error));
    }
    return file;
}

void CompWinLang::InicializaLang() {
    CompUi& c = qv::part<CompUi>();
    c.Assimilar = false;
    CriaControlesLang();
    LangIniciado = true;
    c.Langpt = qv::ui::kLangPt;

    // A dictionary of an older version is replaced by the carried one, back in English.
    if (qv::part<CompSettings>().ConfigInt(QStringLiteral("NewLang")) < kNewLang) {
        QFile::remove(c.LangFileName());
        qv::part<CompSettings>().WriteSetting(kConfig, QStringLiteral("Lang"), QString());
    }

    // An unreadable or out-of-range value counts as no value.
    const QString saved = qv::part<CompSettings>().ConfigText(QStringLiteral("Lang")).trimmed();
    bool ok = false;
    const int lang = saved.toInt(&ok);
    // Example: "3" gives 3; "", "x" or a value at or above kLangLists gives English.
    c.LangPadrao = ok && lang >= 0 && lang < qv::ui::kLangLists ? lang : qv::ui::kLangEn;
    // LangRestore 0 makes a later apply take the combo's language rather than restore English.
    c.LangRestore = 0;

    // A data folder without a dictionary starts on the carried one as its workbook reads back;
    // the workbook and its cache are written on a worker beside the start.
    std::optional<qv::ui::LangTable> carried;
    QString arquivo;
    // Only outside the installer, when the data folder exists but the dictionary file does not.
    if (!InstaladorAtivo && !QFileInfo::exists(c.LangFileName()) &&
        QFileInfo(qv::sys::Paths::dataDir()).isDir()) {
        arquivo = c.LangFileName();
        qv::ui::LangTable padrao;
        padrao.assign(c.DicionarioPadrao());
        // The carried table goes through rowsAsStored and back, so memory holds what reading the
        // new file would give, while the rows themselves move to the background writer.
        std::vector<qv::ui::LangRow> rows = qv::ui::rowsAsStored(padrao);
        carried.emplace();
        carried->assign(rows);
        c.GravaLangEmSegundoPlano(arquivo, std::move(rows));
    } else {
        arquivo = LangArquivoInicio();
    }
    // The stamp is written only when the stored text differs, so an unchanged start writes nothing
    // here.
    if (qv::part<CompSettings>().ConfigText(QStringLiteral("NewLang")) != QString::number(kNewLang))
        qv::part<CompSettings>().WriteSetting(kConfig, QStringLiteral("NewLang"),
                                              QString::number(kNewLang));

    bool loaded = false;
    // With neither a carried table nor a file this is skipped, loaded stays false and the base
    // language is assumed.
    if (carried || QFileInfo::exists(arquivo)) {
        try {
            QString error;
            // The carried table is used first; otherwise the file is read through the cache, and a
            // null result throws with the error text.
            std::optional<qv::ui::LangTable> table =
                carried ? std::move(carried)
                        : qv::ui::readLangFileCached(arquivo, qv::ui::langCacheFile(), &error);
            if (!table) throw std::runtime_error(error.toStdString());
            c.RegLang = *table;
            c.CarregaListLang();
            // A dictionary holding nothing but the title is no dictionary.
            const QString title = QGuiApplication::applicationDisplayName();
            bool phrase = false;
            // Scans the Portuguese phrases until one is non-empty and differs from the
            // application's display name.
            for (int i = 0; i < c.ListLang.count(c.Langpt) && !phrase; ++i) {
                const QString p = c.ListLang.phrase(c.Langpt, i);
                phrase = !p.isEmpty() && p != title;
            }
            if (!phrase) throw std::runtime_error("Cannot open file");
            // Starting in Portuguese needs no apply.
            if (c.LangPadrao != c.Langpt) {
                ComboBoxLang2->setCurrentIndex(c.LangPadrao);
                // The start-up apply leaves the main window alone, should it exist already.
                d->iniciando = true;
                try {
                    BtnLangAplicarClick();
                } catch (...) {
                    d->iniciando = false;
                    throw;
                }
                d->iniciando = false;
            }
            loaded = true;
        } catch (const std::exception& e) {
            qWarning("The dictionary %s is not used: %s", qPrintable(arquivo), e.what());
        }
    }
    if (!loaded) AssumeLangBase();

    // Start-up does not count as an unsaved change, whichever path ran above.
    c.LangNaoGravado = false;
    SincronizaBotoesLang();
    // Brings the combo back to the language actually in use, which is Portuguese after
    // AssumeLangBase.
    ComboBoxLang2->setCurrentIndex(c.LangPadrao);
    // A repeated call with the same language returns at once through qtLang.
    d->setQtLanguage(c.LangPadrao);
}

// ---------------------------------------------------------------- switching

void CompWinLang::BtnLangAplicarClick() {
    CompUi& c = qv::part<CompUi>();
    CriaControlesLang();
    // emUso keeps the language from before the switch, for the reopen message at the end.
    const int emUso = c.LangPadrao;
    int escolhido = ComboBoxLang2->currentIndex();
    // With no selection the language in use is kept.
    if (escolhido < 0) escolhido = c.LangPadrao;
    c.Assimilar = true;
    c.ComboIndex = escolhido;

    // Every open window goes from the language it shows into the chosen one.
    RecapturaTextos();

    // During start-up principal is null, so the main window's buttons, refresh and message are
    // skipped.
    QWidget* principal = d->iniciando ? nullptr : JanelaPrincipal();
    // A normal apply makes the combo's choice the language. A restore makes LangRestore the
    // language, while the combo's choice still decides the Restore button and the main window's
    // flag.
    if (c.LangRestore == 0) {
        c.LangPadrao = escolhido;
        BtnLangRestaurar->setEnabled(c.LangPadrao != qv::ui::kLangEn);
        if (principal) MostraBotoesLangPrincipal(c.LangPadrao);
    } else {
        c.LangPadrao = c.LangRestore;
        BtnLangRestaurar->setEnabled(escolhido != qv::ui::kLangEn);
        if (principal) MostraBotoesLangPrincipal(escolhido);
    }
    // Written when it changes: a start applies the language it read.
    CompSettings& settings = qv::part<CompSettings>();
    const QString lang = QString::number(c.LangPadrao);
    // Example: stored "5" with language 5 writes nothing.
    if (settings.ConfigText(QStringLiteral("Lang")) != lang)
        settings.WriteSetting(kConfig, QStringLiteral("Lang"), lang);
    c.ResgataCarregaLangListas(false);
    // The platform strings answer only while Portuguese is in use; any other language turns them
    // off, so Qt's own file or its English shows.
    d->setPlatformStrings(c.LangPadrao == c.Langpt);
    d->setDirection(c.LangPadrao);
    d->setQtLanguage(c.LangPadrao);

    if (principal) {
        NotBrLang();
        // Clicks the main window's refresh control when it exists and is a button.
        if (auto* refresh = qobject_cast<QAbstractButton*>(mainWindowNamed(Named::RefreshButton)))
            refresh->click();
        // The language already in use needs no reopening.
        if (c.LangPadrao != emUso)
            MessageDlgTraduz(
                c.CadastraLang(u8("É preciso reabrir este programa para que a linguagem "
                                  "selecionada seja completamente assimilada!")),
                mtInformation, mbOKOnly);
    }
}

void CompWinLang::BtnLangRestaurarClick() {
    CompUi& c = qv::part<CompUi>();
    CriaControlesLang();
    // LangRestore set to English makes the apply take English whatever the combo shows; a throw
    // resets it to 0 and passes on.
    c.LangRestore = qv::ui::kLangEn;
    try {
        BtnLangAplicarClick();
    } catch (...) {
        c.LangRestore = 0;
        throw;
    }
    // After the apply the flag shows English, Restore is disabled and hidden on the main window,
    // and the combo goes back to English.
    setIcon(mainWindowNamed(Named::LanguageButton), ListaBandeiras(qv::ui::kLangEn));
    c.LangRestore = 0;
    c.ComboIndex = qv::ui::kLangEn;
    BtnLangRestaurar->setEnabled(false);
    setShown(mainWindowNamed(Named::LanguageRestoreButton), false);
    ComboBoxLang2->setCurrentIndex(qv::ui::kLangEn);
}

void CompWinLang::RecapturaTextos() {
    CompUi& c = qv::part<CompUi>();
    // Passes the program name to CadastraLang with the Portuguese column and the current Assimilar
    // flag before any window is captured.
    c.CadastraLang(QStringLiteral("Quarvel"), c.Langpt, c.Assimilar);
    // The operations form first, then every open window.
    QList<QWidget*> janelas{FormComponentes()};
    QWidget* principal = JanelaPrincipal();
    if (principal) janelas << principal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (janelas.contains(w) || !w->isVisible()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        janelas << w;
    }
    for (QWidget* w : janelas) CapturaTextosJanela(w);
    // The module datasets are captured last, in the language in use, then the lists are reloaded.
    CapturaTextosModulo(qv::ui::moduleDatasets(), c.LangPadrao);
    c.ResgataCarregaLangListas(false);
}

// Falls back to Portuguese: recaptures every window and resets the direction and Qt's
// translations; the platform strings are not changed here.
void CompWinLang::AssumeLangBase() {
    CompUi& c = qv::part<CompUi>();
    c.LangPadrao = c.Langpt;
    RecapturaTextos();
    d->setDirection(c.LangPadrao);
    d->setQtLanguage(c.LangPadrao);
}

// ---------------------------------------------------------------- the main window

QWidget* CompWinLang::JanelaPrincipal() {
    return qv::ui::mainWindow();
}

// Does nothing without a main window. The restore button's visibility follows BtnLangRestaurar's
// enabled state, so that state must be set before this call.
void CompWinLang::MostraBotoesLangPrincipal(int lang) {
    if (!JanelaPrincipal()) return;
    setIcon(mainWindowNamed(Named::LanguageButton), ListaBandeiras(lang));
    setShown(mainWindowNamed(Named::LanguageRestoreButton), BtnLangRestaurar->isEnabled());
}

// Starts the language system on first use, captures the module datasets in Portuguese, captures
// the operations form only while Portuguese is in use, then the given main window.
void CompWinLang::CapturaTextosPrincipal(QWidget* principal) {
    CompUi& c = qv::part<CompUi>();
    if (!LangIniciado) InicializaLang();
    CapturaTextosModulo(qv::ui::moduleDatasets(), c.Langpt);
    if (c.LangPadrao == c.Langpt) CapturaTextosJanela(FormComponentes());
    CapturaTextosJanela(principal);
}

// Builds the controls first, since BtnLangRestaurar is used below; sets both flags, reapplies
// NotBrLang, then syncs Restore with its main-window twin.
void CompWinLang::AtualizaBotoesLangPrincipal() {
    CompUi& c = qv::part<CompUi>();
    CriaControlesLang();
    setIcon(mainWindowNamed(Named::LanguageButton), ListaBandeiras(c.LangPadrao));
    setIcon(mainWindowNamed(Named::LanguageRestoreButton), ListaBandeiras(qv::ui::kLangEn));
    NotBrLang();
    BtnLangRestaurar->setEnabled(c.LangPadrao != qv::ui::kLangEn);
    setShown(mainWindowNamed(Named::LanguageRestoreButton), BtnLangRestaurar->isEnabled());
}

// Asks with a combo cloned from ComboBoxLang2. An empty answer counts as cancel and resets the
// combo to the language in use; otherwise BtnLangAplicarClick applies what ComboBoxLang2 now
// holds.
bool CompWinLang::SelecionaLang() {
    CompUi& c = qv::part<CompUi>();
    CriaControlesLang();
    const QString escolha = c.InputCombo({.caption = c.CadastraLang(QStringLiteral("Linguagens")),
                                          .prompt = c.CadastraLang(u8("Opções:")),
                                          .comboClone = ComboBoxLang2});
    if (escolha.isEmpty()) {
        ComboBoxLang2->setCurrentIndex(c.LangPadrao);
        return false;
    }
    BtnLangAplicarClick();
    return true;
}

// ---------------------------------------------------------------- NotBrLang

const QStringList& CompWinLang::EstadosBrasil() {
    // Twenty-seven two-letter codes in alphabetical order, the fixed choices of the address state
    // combos while Portuguese is in use.
    static const QStringList ufs = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
        QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
        QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
        QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
        QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
        QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
    return ufs;
}

void CompWinLang::AplicaComboEstado(QComboBox* combo) const {
    if (!combo) return;
    const CompUi& c = qv::part<CompUi>();
    // With Portuguese in use the combo is a fixed, non-editable list; otherwise it takes free text
    // and keeps the value already typed.
    const bool base = c.LangPadrao == c.Langpt;
    const QString atual = combo->currentText();
    // A DbComboBox gets setItems rather than clear and addItems.
    if (auto* db = qobject_cast<qv::widgets::DbComboBox*>(combo)) {
        // The record's value is reloaded by the combo itself.
        db->setItems(base ? EstadosBrasil() : QStringList());
        db->setEditable(!base);
    } else {
        combo->clear();
        combo->setEditable(!base);
        if (base) {
            combo->addItems(EstadosBrasil());
            // A text not in the list gives index -1, which leaves no item selected.
            combo->setCurrentIndex(int(EstadosBrasil().indexOf(atual)));
        } else {
            combo->setEditText(atual);
        }
    }
    // The pointing hand shows only for the pick-list form.
    combo->setCursor(base ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Billing follows the main window's billing menu action: on only when it exists and is enabled.
// State combos are those whose name, minus its last character, contains ComboBoxEstado in any
// case. Example: ComboBoxEstado2 matches, while a name that is exactly ComboBoxEstado does not.
void CompWinLang::NotBrLang() {
    CompUi& c = qv::part<CompUi>();
    const bool base = c.LangPadrao == c.Langpt;
    QAction* cobrancas = asAction(mainWindowNamed(Named::BillingMenu));
    NotBrCobranca = cobrancas && cobrancas->isEnabled();

    // The operations form plus every top-level window, visible or not, each taken once.
    QList<QWidget*> janelas{FormComponentes()};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!janelas.contains(w)) janelas << w;
    for (QWidget* w : janelas)
        for (const char* name : kEditsCobranca)
            if (auto* edit = qobject_cast<QWidget*>(findNamed(w, QString::fromLatin1(name))))
                edit->setEnabled(NotBrCobranca);

    // With billing on, Portuguese offers the boleto too and other languages the shorter text; the
    // lines keep the untranslated Portuguese.
    if (NotBrCobranca) {
        // The option dialog translates its lines when it shows them.
        const QString texto =
            base ? u8("Emitir Boleto, Carnê ou Recibo") : u8("Emitir Carnê ou Recibo");
        if (auto* b = qobject_cast<QWidget*>(mainWindowNamed(Named::BillingButton)))
            b->setToolTip(c.CadastraLang(texto));
        for (const LinhaCobranca& l : kLinhasCobranca)
            c.ListGroupBox.setLine(QString::fromLatin1(l.lista), l.linha, texto);
        if (QAction* emissao = asAction(mainWindowNamed(Named::BillingIssueItem)))
            emissao->setVisible(base);
    } else {
        // With billing off the three option lines are blanked.
        for (const LinhaCobranca& l : kLinhasCobranca)
            c.ListGroupBox.setLine(QString::fromLatin1(l.lista), l.linha, QString());
    }

    // The state combos of the addresses: the Brazilian states in Portuguese, free text otherwise.
    for (QWidget* w : janelas)
        for (QComboBox* combo : w->findChildren<QComboBox*>())
            if (combo->objectName()
                    .chopped(combo->objectName().isEmpty() ? 0 : 1)
                    .contains(QLatin1String("ComboBoxEstado"), Qt::CaseInsensitive))
                AplicaComboEstado(combo);
}
