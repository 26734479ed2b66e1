#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>

#include "platform/dialogs/DialogHost.h"
#include "platform/xls/Xls.h"
#include "shell/TComponentes.h"
#include "support/MainWindowStandIn.h"
#include "support/TestEnv.h"
#include "ui/LangTable.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::kLangEn;
using qv::ui::kLangPt;
using qv::ui::LangRow;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

LangRow row(const QString& pt, const QString& en = {}, bool traduzido = false) {
    LangRow r;
    r.text[std::size_t(kLangPt)] = pt;
    r.text[std::size_t(kLangEn)] = en;
    r.Traduzido = traduzido;
    return r;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Lang : public ::testing::Test {
protected:
    TComponentes comp;

    // A table in memory made the phrase lists, then translate mode towards `target`.
    void translateTo(std::vector<LangRow> rows, int target) {
        comp.RegLang.assign(std::move(rows));
        comp.CarregaListLang();
        comp.Assimilar = true;
        comp.ComboIndex = target;
    }
};

}  // namespace

TEST_F(Lang, CollectModeReturnsEveryTextAndRegistersNewPhrasesOnce) {
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Salvar"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Salvar"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("salvar")),
              QStringLiteral("salvar"));  // case counts
    EXPECT_EQ(comp.CadastraLang(QString()), QString());
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Save"), kLangEn),
              QStringLiteral("Save"));  // not Portuguese
    const QString longText = QString(310, QLatin1Char('a'));
    EXPECT_EQ(comp.CadastraLang(longText), longText);
    EXPECT_EQ(comp.CadastraLang(QString(300, QLatin1Char('a')) + QStringLiteral("bbbbb")),
              QString(300, QLatin1Char('a')) + QStringLiteral("bbbbb"));  // same first 300: known

    ASSERT_EQ(comp.RegLang.rowCount(), 3);
    EXPECT_EQ(comp.RegLang.row(0).text[kLangPt], QStringLiteral("Salvar"));
    EXPECT_EQ(comp.RegLang.row(1).text[kLangPt], QStringLiteral("salvar"));
    EXPECT_EQ(comp.RegLang.row(2).text[kLangPt], QString(300, QLatin1Char('a')));
    EXPECT_FALSE(comp.RegLang.row(0).Traduzido);  // a new phrase has no reviewed translation
    EXPECT_TRUE(comp.LangNaoGravado);
}

// A word of two senses: the stock's "Entrada|estoque" is a row of its own beside the guest's
// "Entrada"; each sense finds its translation, the Portuguese shows the word without its sense,
// collect mode registers the sense with the word, and a bar that is no sense stays as written.
TEST_F(Lang, EachSenseOfAWordHasItsOwnRowAndTheSenseNeverShows) {
    const struct {
        const char* text;
        const char* portuguese;  // shown in Portuguese
        const char* english;     // shown in English
    } cases[] = {
        {"Entrada", "Entrada", "Arrival"},
        {"Entrada|estoque", "Entrada", "Stock In"},
        {"Saída|estoque", "Saída", "Stock Out"},
        {"A|B", "A|B", "A|B"},     // not a sense: capitals
        {"sim|", "sim|", "sim|"},  // nothing after the bar
        {"Novo|x1", "Novo|x1", "Novo|x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(comp.CadastraLang(u8(c.text)), u8(c.portuguese));  // collect mode
    }
    QStringList registered;
    for (const LangRow& r : comp.RegLang.rows()) registered << r.text[kLangPt];
    EXPECT_TRUE(registered.contains(u8("Entrada|estoque")));
    EXPECT_TRUE(registered.contains(u8("Entrada")));

    translateTo({row(u8("Entrada"), u8("Arrival")), row(u8("Entrada|estoque"), u8("Stock In")),
                 row(u8("Saída|estoque"), u8("Stock Out"))},
                kLangEn);
    comp.LangPadrao = kLangEn;
    comp.ResgataCarregaLangListas(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(comp.CadastraLang(u8(c.text)), u8(c.english));
        EXPECT_EQ(TraduzTexto(u8(c.text)), u8(c.english));
    }
    comp.ComboIndex = kLangPt;  // Portuguese applied: the word without its sense
    EXPECT_EQ(comp.CadastraLang(u8("Saída|estoque")), u8("Saída"));
}

TEST_F(Lang, TranslateModeFindsTheTargetPhraseAndKeepsOneBlankAtEachEnd) {
    LangRow spanish = row(QStringLiteral("Salvar"), QStringLiteral("Save"));
    spanish.text[6] = QStringLiteral("Guardar");
    translateTo({spanish, row(u8("Sem tradução")),
                 row(QStringLiteral("Abrir"), QStringLiteral("Open first")),
                 row(QStringLiteral("Fechar"), QStringLiteral("Close")),
                 row(QStringLiteral("Abrir"), QStringLiteral("Open")),
                 row(QStringLiteral("Sair"), QStringLiteral("Exit"))},
                kLangEn);
    const int rows = comp.RegLang.rowCount();

    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("Salvar"), QStringLiteral("Save")},
        {QStringLiteral(" Salvar "), QStringLiteral(" Salvar ")},  // blanks count: another phrase
        {u8("Sem tradução"), u8("Sem tradução")},             // empty cell: the text as written
        {QStringLiteral("Abrir"), QStringLiteral("Open")},    // a repeated phrase: the later row
        {QStringLiteral("Fechar"), QStringLiteral("Close")},  // the rows around it keep their place
        {QStringLiteral("Sair"), QStringLiteral("Exit")},
        {QStringLiteral("Nada conhecido"), QStringLiteral("Nada conhecido")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(comp.CadastraLang(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(comp.RegLang.rowCount(), rows);  // nothing registered in translate mode

    comp.ComboIndex = 6;
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Guardar"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Save"), kLangEn, true),
              QStringLiteral("Guardar"));  // an English window
    comp.LangRestore = kLangEn;            // "Restaurar" goes to English whatever the combo says
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Save"));
}

TEST_F(Lang, OneBlankAtEachEndIsKept) {
    translateTo({row(QStringLiteral("Salvar"), QStringLiteral("Save")),
                 row(QStringLiteral(" de "), QStringLiteral("of")),
                 row(QStringLiteral(" a "), QStringLiteral(" to "))},
                kLangEn);
    EXPECT_EQ(comp.CadastraLang(QStringLiteral(" de ")), QStringLiteral(" of "));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral(" a ")), QStringLiteral(" to "));  // not doubled
    comp.RegLang.appendRow(row(QStringLiteral("Salvar "), QStringLiteral("Save")));
    comp.RegLang.appendRow(row(QStringLiteral(" Salvar"), QStringLiteral("Save")));
    comp.CarregaListLang();
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar ")), QStringLiteral("Save "));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral(" Salvar")), QStringLiteral(" Save"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Save"));
}

// A caption whose accelerator sits anywhere in it is found by the phrase without it; the
// translation gets an accelerator back, on the same letter when it has one. An exact row wins.
TEST_F(Lang, ACaptionWithAnAcceleratorIsFoundWithoutIt) {
    translateTo(
        {row(QStringLiteral("Reservas"), QStringLiteral("Reservations")),
         row(u8("Próximo"), QStringLiteral("Next")), row(u8("Último"), QStringLiteral("Last")),
         row(QStringLiteral("Sair"), QStringLiteral("&Quit")),
         row(QStringLiteral("Salvar"), QStringLiteral("Save")),
         row(QStringLiteral("&Salvar"), QStringLiteral("S&ave")),
         row(QStringLiteral("Ver"), QStringLiteral("1 - 2")),
         row(QStringLiteral("Dados"), QStringLiteral("Data && tools")), row(u8("Sem tradução"))},
        kLangEn);
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"Reser&vas", "Reser&vations"},  // the same letter
        {"Pró&ximo", "Ne&xt"},
        {"Ú&ltimo", "&Last"},  // the same letter in another case
        {"&Reservas", "&Reservations"},
        {"S&air", "&Quit"},    // the translation's own accelerator stays
        {"&Salvar", "S&ave"},  // an exact row wins
        {"Sal&var", "Sa&ve"},
        {"&Ver", "&1 - 2"},                  // no letter: the first digit
        {"&Dados", "&Data && tools"},        // "&&" is a plain "&"
        {"Da&&dos", "Da&&dos"},              // no accelerator: exact only
        {"Sem &tradução", "Sem &tradução"},  // no English: as written
        {"Nada &conhecido", "Nada &conhecido"},
        {" Reser&vas ", " Reser&vas "},  // blanks count, as for any phrase
    };
    for (const Case& c : cases) EXPECT_EQ(comp.CadastraLang(u8(c.in)), u8(c.out)) << c.in;

    // The same for the dialogs' lookup outside the operations form.
    comp.LangPadrao = kLangEn;
    comp.ResgataCarregaLangListas(false);
    EXPECT_EQ(TraduzTexto(u8("Pró&ximo")), QStringLiteral("Ne&xt"));
    EXPECT_EQ(TraduzTexto(QStringLiteral("&Salvar")), QStringLiteral("S&ave"));
    EXPECT_EQ(TraduzTexto(QStringLiteral("&Nada")), QStringLiteral("&Nada"));
    // The caption as written is what the next rescue registers, not the phrase found for it.
    comp.Assimilar = false;
    comp.ResgataCarregaLangListas(true);
    const auto& last = comp.RegLang.row(comp.RegLang.rowCount() - 1);
    EXPECT_EQ(last.text[kLangPt], QStringLiteral("&Nada"));
    EXPECT_EQ(comp.RegLang.row(comp.RegLang.rowCount() - 2).text[kLangPt], u8("Pró&ximo"));
}

// A caption collected without a translation (a row of its own, English empty) still finds the
// phrase without its accelerator, in both lookups.
TEST_F(Lang, ACaptionCollectedWithoutATranslationFindsThePhraseWithoutItsAccelerator) {
    translateTo({row(QStringLiteral("Reservas"), QStringLiteral("Reservations")),
                 row(QStringLiteral("Reser&vas"))},
                kLangEn);
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Reser&vas")), QStringLiteral("Reser&vations"));
    comp.LangPadrao = kLangEn;
    comp.ResgataCarregaLangListas(false);
    EXPECT_EQ(TraduzTexto(QStringLiteral("Reser&vas")), QStringLiteral("Reser&vations"));
}

// Taking the accelerator off and putting it back, for any text.
TEST(LangAccelerator, StripAndPlace) {
    struct Strip {
        const char *in, *out;
        char16_t letter;  // 0: none
    };
    const Strip strips[] = {
        {"Reser&vas", "Reservas", u'v'}, {"&Sim", "Sim", u'S'},          {"Sim", "Sim", 0},
        {"A && B", "A && B", 0},         {"&& &Ok", "&& Ok", u'O'},      {"Fim&", "Fim&", 0},
        {"Cor & Luz", "Cor & Luz", 0},   {"&Um &Dois", "Um Dois", u'U'},
    };
    for (const Strip& s : strips) {
        QChar letter;
        EXPECT_EQ(qv::ui::stripAccelerator(u8(s.in), &letter), u8(s.out)) << s.in;
        EXPECT_EQ(letter, QChar(s.letter)) << s.in;
    }
    struct Place {
        const char* in;
        char16_t letter;
        const char* out;
    };
    const Place places[] = {
        {"Reservations", u'v', "Reser&vations"},
        {"Last", u'l', "&Last"},
        {"Exit", u'q', "&Exit"},
        {"&Quit", u's', "&Quit"},
        {"... 12", u'x', "... &12"},
        {"...", u'x', "..."},
        {"R&&D plan", u'p', "R&&D &plan"},
        {"A & B", u'b', "A & &B"},
    };
    for (const Place& p : places)
        EXPECT_EQ(qv::ui::placeAccelerator(u8(p.in), QChar(p.letter)), u8(p.out)) << p.in;
}

TEST_F(Lang, NothingIsRegisteredOrTranslatedWhileTheProgramCloses) {
    qvtest::MainWindowStandIn main;
    main.closing = true;
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), QStringLiteral("Salvar"));
    EXPECT_EQ(comp.RegLang.rowCount(), 0);
}

// The carried dictionary goes to lang.xls; after English is applied a phrase with an English cell
// comes back in English and a phrase registered before without one comes back as written.
TEST_F(Lang, DefaultDictionaryThenEnglish) {
    ASSERT_FALSE(QFileInfo::exists(comp.LangFileName()));
    ASSERT_TRUE(comp.CarregaLangArquivo());
    ASSERT_TRUE(QFileInfo::exists(comp.LangFileName()));
    const int rows = comp.RegLang.rowCount();
    EXPECT_GT(rows, 250);
    EXPECT_FALSE(comp.LangNaoGravado);

    EXPECT_EQ(comp.CadastraLang(QStringLiteral("A lista esta vazia!")),
              QStringLiteral("A lista esta vazia!"));
    EXPECT_EQ(comp.RegLang.rowCount(), rows);  // known
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Frase nova do teste")),
              QStringLiteral("Frase nova do teste"));
    EXPECT_EQ(comp.RegLang.rowCount(), rows + 1);

    comp.Assimilar = true;
    comp.ComboIndex = kLangEn;
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("A lista esta vazia!")),
              QStringLiteral("The list is empty!"));
    EXPECT_EQ(comp.CadastraLang(u8("Esta mensagem se fechará automaticamente em ")),
              QStringLiteral("This message will close by itself in "));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Frase nova do teste")),
              QStringLiteral("Frase nova do teste"));

    // The lists of code outside the operations form follow the interface language.
    comp.LangPadrao = kLangEn;
    comp.ResgataCarregaLangListas(false);
    EXPECT_EQ(TraduzTexto(QStringLiteral("&Cancelar")), QStringLiteral("&Cancel"));
}

TEST(LangDefaultDictionary, EveryPhraseOnceWithItsEnglish) {
    QFile f(QStringLiteral(QUARVEL_TEST_FIXTURES "/../../resources/lang/dictionary.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto rows = qv::ui::parseDictionaryTsv(f.readAll());
    ASSERT_FALSE(rows.empty());
    QSet<QString> seen;
    for (const LangRow& r : rows) {
        const QString& pt = r.text[kLangPt];
        EXPECT_FALSE(seen.contains(pt)) << "repeated: " << pt.toStdString();
        seen.insert(pt);
        EXPECT_FALSE(r.text[kLangEn].isEmpty()) << "no English: " << pt.toStdString();
        EXPECT_LE(pt.size(), qv::ui::kPhraseLength);
    }
    // The file store carries the same dictionary.
    TComponentes comp;
    EXPECT_EQ(int(comp.DicionarioPadrao().size()), int(rows.size()));
}

// The joined form names its columns in a first line; unknown codes are skipped and a row may be
// shorter than the header.
TEST(LangDefaultDictionary, TheJoinedFormFillsTheColumnsItsHeaderNames) {
    const QByteArray tsv =
        "#lang\tpt\ten\tes\txx\tar\n"
        "Sair\tExit\tSalir\tzz\t\xd8\xae\xd8\xb1\xd9\x88\xd8\xac\n"
        "H\xc3\xb3spedes\tGuests\n"
        "\tnothing\tnada\n";
    const auto rows = qv::ui::parseDictionaryTsv(tsv);
    ASSERT_EQ(rows.size(), 2u);
    const int es = qv::ui::langIndex("es"), ar = qv::ui::langIndex("ar");
    EXPECT_EQ(rows[0].text[kLangPt], QStringLiteral("Sair"));
    EXPECT_EQ(rows[0].text[kLangEn], QStringLiteral("Exit"));
    EXPECT_EQ(rows[0].text[std::size_t(es)], QStringLiteral("Salir"));
    EXPECT_EQ(rows[0].text[std::size_t(ar)], u8("خروج"));
    EXPECT_TRUE(rows[0].Traduzido);
    EXPECT_EQ(rows[1].text[kLangEn], QStringLiteral("Guests"));
    EXPECT_TRUE(rows[1].text[std::size_t(es)].isEmpty());
    for (int lang = 0; lang < qv::ui::kLangColumns; ++lang)
        if (lang != kLangPt && lang != kLangEn && lang != es && lang != ar) {
            EXPECT_TRUE(rows[0].text[std::size_t(lang)].isEmpty()) << lang;
        }
}

// Every translation the program carries keeps what its Portuguese has: the accelerator (0 or 1),
// the blanks at each end, the placeholders, the line breaks; at most 300 characters.
TEST(LangDefaultDictionary, EveryTranslationKeepsTheShapeOfItsPortuguese) {
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+|[sd])"));
    const auto shape = [](const QString& s) {
        QString bare = s;
        bare.remove(QStringLiteral("&&"));
        QStringList marks;
        for (auto it = placeholder.globalMatch(s); it.hasNext();) marks << it.next().captured();
        marks.sort();
        qsizetype lead = 0, trail = 0;
        while (lead < s.size() && s[lead] == QLatin1Char(' ')) ++lead;
        while (trail < s.size() && s[s.size() - 1 - trail] == QLatin1Char(' ')) ++trail;
        return QStringList{QString::number(bare.count(QLatin1Char('&'))), QString::number(lead),
                           QString::number(trail), QString::number(s.count(QLatin1Char('\n'))),
                           marks.join(QLatin1Char(','))};
    };
    TComponentes comp;
    const auto rows = comp.DicionarioPadrao();
    ASSERT_FALSE(rows.empty());
    for (const LangRow& r : rows) {
        const QStringList expected = shape(r.text[kLangPt]);
        for (int lang = 0; lang < qv::ui::kLangColumns; ++lang) {
            const QString& text = r.text[std::size_t(lang)];
            if (lang == kLangPt || text.isEmpty()) continue;
            EXPECT_EQ(shape(text), expected)
                << qv::ui::langInfo(lang).code << ": " << r.text[kLangPt].toStdString() << " -> "
                << text.toStdString();
            EXPECT_LE(text.size(), qv::ui::kPhraseLength);
        }
    }
}

// No translation the program carries is its own Portuguese unless the keep list
// (tools/lang/keep.tsv: names, codes, abbreviations, words a language writes the same) names the
// phrase for that language; "Portuguese" alone there holds for every language.
TEST(LangDefaultDictionary, NoTranslationIsLeftAsItsPortugueseOutsideTheKeepList) {
    QFile f(QStringLiteral(QUARVEL_TEST_FIXTURES "/../../tools/lang/keep.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QHash<QString, QStringList> keep;  // no codes: every language
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        QString pt = l.section(QLatin1Char('\t'), 0, 0);  // written as in the dictionary's files
        pt.replace(QStringLiteral("\\\\"), QChar(0));
        pt.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        pt.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        pt.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
        keep.insert(pt.replace(QChar(0), QLatin1Char('\\')),
                    l.section(QLatin1Char('\t'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    ASSERT_TRUE(keep.contains(QStringLiteral("Quarvel")));
    TComponentes comp;
    const auto rows = comp.DicionarioPadrao();
    ASSERT_FALSE(rows.empty());
    QString left;
    int translated = 0;
    for (int lang = 0; lang < qv::ui::kLangLists; ++lang) {
        if (lang == kLangPt) continue;
        const QString code = QString::fromLatin1(qv::ui::langInfo(lang).code);
        for (const LangRow& r : rows) {
            const QString& pt = r.text[kLangPt];
            if (r.text[std::size_t(lang)].isEmpty()) continue;
            ++translated;
            const auto kept = keep.constFind(pt);
            if (r.text[std::size_t(lang)] == qv::ui::withoutSense(pt) &&
                (kept == keep.cend() || !(kept->isEmpty() || kept->contains(code))))
                left += QStringLiteral("  %1\t%2\n").arg(code, pt);
        }
    }
    EXPECT_GT(translated, int(rows.size()));  // English and at least one other language
    EXPECT_EQ(left.toStdString(), "") << "translations left as their Portuguese";
}

TEST_F(Lang, TraduzTextoCollectsUnknownPhrasesForTheRescue) {
    comp.RegLang.assign({row(QStringLiteral("Salvar"), QStringLiteral("Save"))});
    comp.CarregaListLang();
    comp.LangPadrao = kLangPt;  // the interface runs in Portuguese
    comp.ResgataCarregaLangListas(false);

    EXPECT_EQ(TraduzTexto(QStringLiteral("Salvar")), QStringLiteral("Salvar"));
    EXPECT_EQ(TraduzTexto(QStringLiteral("Mensagem do mailer")),
              QStringLiteral("Mensagem do mailer"));
    EXPECT_EQ(TraduzTexto(QStringLiteral("Mensagem do mailer")),
              QStringLiteral("Mensagem do mailer"));
    EXPECT_EQ(TraduzTexto(QStringLiteral("SALVAR")), QStringLiteral("SALVAR"));
    EXPECT_EQ(comp.RegLang.rowCount(), 1);

    comp.ResgataCarregaLangListas(true);
    ASSERT_EQ(comp.RegLang.rowCount(), 2);  // once; the case variant of a known phrase is left out
    EXPECT_EQ(comp.RegLang.row(1).text[kLangPt], QStringLiteral("Mensagem do mailer"));

    comp.LangPadrao = kLangEn;
    comp.ResgataCarregaLangListas(false);
    EXPECT_EQ(TraduzTexto(QStringLiteral("Salvar")), QStringLiteral("Save"));
}

// The lists answer from the rows they were made from: edits to the table, or to a copy of it,
// reach them only when they are made again.
TEST(LangPhraseLists, KeepTheRowsTheyWereMadeFromUntilMadeAgain) {
    qv::ui::LangTable table;
    table.assign({row(QStringLiteral("Salvar"), QStringLiteral("Save")),
                  row(QStringLiteral("Abrir"), QStringLiteral("Open"))});
    qv::ui::PhraseLists lists;
    lists.rebuild(table);
    const qv::ui::LangTable copy = table;

    table.setText(0, kLangEn, QStringLiteral("Store"));
    table.appendRow(row(QStringLiteral("Fechar"), QStringLiteral("Close")));
    table.deleteRow(1);
    EXPECT_EQ(lists.translate(QStringLiteral("Salvar"), kLangPt, kLangEn), QStringLiteral("Save"));
    EXPECT_EQ(lists.translate(QStringLiteral("Abrir"), kLangPt, kLangEn), QStringLiteral("Open"));
    EXPECT_EQ(lists.translate(QStringLiteral("Fechar"), kLangPt, kLangEn), QString());
    EXPECT_EQ(lists.count(kLangEn), 2);
    ASSERT_EQ(copy.rowCount(), 2);
    EXPECT_EQ(copy.row(0).text[kLangEn], QStringLiteral("Save"));
    EXPECT_EQ(copy.row(1).text[kLangPt], QStringLiteral("Abrir"));

    // A base phrase appended to the lists: its own text in the base list, empty in the others.
    EXPECT_TRUE(lists.appendBase(QStringLiteral("Sair")));
    EXPECT_FALSE(lists.appendBase(QStringLiteral("Sair")));
    EXPECT_EQ(lists.count(kLangEn), 3);
    EXPECT_EQ(lists.phrase(kLangPt, 2), QStringLiteral("Sair"));
    EXPECT_EQ(lists.phrase(kLangEn, 2), QString());
    EXPECT_EQ(lists.phrase(kLangEn, 3), QString());
    EXPECT_EQ(table.rowCount(), 2);

    lists.rebuild(table);
    EXPECT_EQ(lists.translate(QStringLiteral("Salvar"), kLangPt, kLangEn), QStringLiteral("Store"));
    EXPECT_EQ(lists.translate(QStringLiteral("Close"), kLangEn, kLangPt), QStringLiteral("Fechar"));
    EXPECT_EQ(lists.translate(QStringLiteral("Abrir"), kLangPt, kLangEn), QString());
    EXPECT_EQ(lists.count(kLangPt), 2);
}

TEST(LangWithoutOperationsForm, TraduzTextoPassesTextsThrough) {
    EXPECT_EQ(TraduzTexto(QStringLiteral("Salvar")), QStringLiteral("Salvar"));
}

// The dictionary as written by our writer and read back through the library reader.
TEST(LangFile, WrittenDictionaryReadsBackCellForCell) {
    qv::ui::LangTable table;
    LangRow a = row(u8("Ação"), QStringLiteral("Action"), true);
    a.text[35] = u8("行動");      // ja
    a.text[36] = u8("عمل");       // ar
    a.text[38] = u8("行动");      // zh-CN
    a.text[42] = u8("Действие");  // ru
    a.text[44] = u8("کنش");       // fa, the hidden column, is kept too
    LangRow b = row(QStringLiteral("abrir"), QString(), false);
    b.text[9] = u8("ouvrir");
    LangRow c = row(QStringLiteral("Abrir"), QStringLiteral("Open"), true);
    LangRow d = row(u8("Último"), u8("Last"), false);
    table.assign({d, a, c, b});

    const QString path = qvtest::tempPath(QStringLiteral("lang.xls"));
    QString error;
    ASSERT_TRUE(qv::ui::writeLangFile(path, table, &error)) << error.toStdString();

    const auto book = qv::xls::readWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->size(), 1u);
    EXPECT_EQ(book->front().name, QStringLiteral("Sheet 1"));
    EXPECT_EQ(book->front().cell(0, 0).text, QStringLiteral("Traduzido"));
    for (int lang = 0; lang < qv::ui::kLangColumns; ++lang)
        EXPECT_EQ(book->front().cell(0, lang + 1).text,
                  QString::fromUtf8(qv::ui::langInfo(lang).label));

    const auto read = qv::ui::readLangFile(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // Rows come in the order of the Portuguese text (accents and case only break ties).
    const std::vector<LangRow> expected = {b, c, a, d};
    ASSERT_EQ(read->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*read)[i].Traduzido, expected[i].Traduzido) << i;
        for (int lang = 0; lang < qv::ui::kLangColumns; ++lang)
            EXPECT_EQ((*read)[i].text[std::size_t(lang)], expected[i].text[std::size_t(lang)])
                << i << " " << lang;
    }
}

// What a start takes as the workbook's rows without reading it back: the same rows, cell for
// cell, as the workbook written from the table reads back ("Null" cells empty, texts cut, rows
// with no text left out, ties of letter case in their order).
TEST(LangFile, TheRowsAsStoredAreTheRowsTheWorkbookReadsBack) {
    LangRow nulo = row(QStringLiteral("Fechar"), QStringLiteral("NULL"), true);
    nulo.text[6] = QStringLiteral("null");
    LangRow vazio = row(QStringLiteral("Null"));
    vazio.text[9] = QStringLiteral("nUlL");
    LangRow longo = row(QStringLiteral("x").repeated(qv::ui::kPhraseLength + 20),
                        u8("é").repeated(qv::ui::kPhraseLength + 1));
    qv::ui::LangTable table;
    table.assign({row(QStringLiteral("Abrir"), QStringLiteral("Open"), true), nulo, vazio,
                  row(QStringLiteral("abrir"), QStringLiteral("open")), longo,
                  row(QStringLiteral("Abrir"), QStringLiteral("Open it"))});

    const QString path = qvtest::tempPath(QStringLiteral("lang.xls"));
    QString error;
    ASSERT_TRUE(qv::ui::writeLangFile(path, table, &error)) << error.toStdString();
    const auto read = qv::ui::readLangFile(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    const std::vector<LangRow> stored = qv::ui::rowsAsStored(table);
    ASSERT_EQ(stored.size(), 5u);
    ASSERT_EQ(read->size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ((*read)[i].Traduzido, stored[i].Traduzido) << i;
        for (int lang = 0; lang < qv::ui::kLangColumns; ++lang)
            EXPECT_EQ((*read)[i].text[std::size_t(lang)], stored[i].text[std::size_t(lang)])
                << i << " " << lang;
    }
}

// A dictionary saved by another spreadsheet program: flags as Booleans, texts and numbers,
// "Null" cells, numbers in text columns, long texts, Unicode columns.
TEST_F(Lang, ReadsADictionarySavedByAnotherProgram) {
    const QString fixture = qvtest::fixture(QStringLiteral("lang-other-writer.xls"));
    QString error;
    const auto rows = qv::ui::readLangFile(fixture, &error);
    ASSERT_TRUE(rows) << error.toStdString();
    ASSERT_EQ(rows->size(), 67u);
    const LangRow& salvar = (*rows)[0];
    EXPECT_EQ(salvar.text[kLangPt], QStringLiteral("Salvar"));
    EXPECT_TRUE(salvar.Traduzido);  // Boolean cell
    EXPECT_EQ(salvar.text[35], u8("保存"));
    EXPECT_EQ(salvar.text[42], u8("Сохранить"));
    EXPECT_EQ(salvar.text[6], QStringLiteral("Guardar"));
    EXPECT_FALSE((*rows)[1].Traduzido);  // the text "False"
    EXPECT_TRUE((*rows)[2].Traduzido);   // the number 1
    EXPECT_EQ((*rows)[2].text[kLangPt], u8("Ação concluída"));
    EXPECT_TRUE((*rows)[3].text[kLangEn].isEmpty());              // "Null"
    EXPECT_EQ((*rows)[4].text[kLangPt], QStringLiteral("2010"));  // a number in a text column
    EXPECT_TRUE((*rows)[4].Traduzido);                            // the text "True"
    EXPECT_FALSE((*rows)[5].Traduzido);                           // no flag cell
    EXPECT_EQ((*rows)[6].text[kLangPt].size(), qv::ui::kPhraseLength);
    EXPECT_EQ((*rows)[6].text[35], u8("長い文章").repeated(75));  // cut to 300

    ASSERT_TRUE(comp.ImportaLang(fixture));
    comp.CarregaListLang();
    comp.Assimilar = true;
    comp.ComboIndex = 42;
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Salvar")), u8("Сохранить"));
    EXPECT_EQ(comp.CadastraLang(QStringLiteral("Frase número 12")), u8("Фраза 12"));
}

TEST_F(Lang, AnUnreadableDictionaryIsReportedAndChangesNothing) {
    comp.RegLang.assign({row(QStringLiteral("Salvar"), QStringLiteral("Save"))});
    const QString bad = qvtest::tempPath(QStringLiteral("lang.xls"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Portuguese\tEnglish\n");
    f.close();
    qvtest::dialogs().answerMessage(mrOk);
    EXPECT_FALSE(comp.ImportaLang(bad));
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(qvtest::dialogs().messagesShown()[0].startsWith(
        u8("Não foi possível ler o dicionário de idiomas '") + bad));
    EXPECT_EQ(comp.RegLang.row(0).text[kLangPt], QStringLiteral("Salvar"));  // the table was kept
    for (int i = 0; i < comp.RegLang.rowCount(); ++i)
        EXPECT_NE(comp.RegLang.row(i).text[kLangPt], QStringLiteral("Portuguese\tEnglish"));
}

// A save cut short (here: the file size limit of the process, as a full disk would) leaves the
// previous lang.xls as it was and the changes marked unsaved.
TEST_F(Lang, InterruptedSaveLeavesThePreviousFileIntact) {
    comp.RegLang.assign({row(QStringLiteral("Salvar"), QStringLiteral("Save"), true)});
    ASSERT_TRUE(comp.BtnLangGravarClick());
    const QByteArray before = fileBytes(comp.LangFileName());
    ASSERT_FALSE(before.isEmpty());

    for (int i = 0; i < 3000; ++i)
        comp.CadastraLang(
            QStringLiteral("Frase de teste %1 com algum texto para ocupar espaço").arg(i));
    ASSERT_TRUE(comp.LangNaoGravado);

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = rlim_t(before.size() + 4096);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    qvtest::dialogs().answerMessage(mrOk);
    const bool saved = comp.BtnLangGravarClick();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(qvtest::dialogs().messagesShown()[0].startsWith(
        u8("Não foi possível gravar o dicionário de idiomas")));
    EXPECT_EQ(fileBytes(comp.LangFileName()), before);
    EXPECT_TRUE(comp.LangNaoGravado);
    EXPECT_EQ(QDir(qvtest::dataDir()).entryList(QDir::Files),
              QStringList{QStringLiteral("lang.xls")});

    ASSERT_TRUE(comp.BtnLangGravarClick());  // with room again the save goes through
    EXPECT_FALSE(comp.LangNaoGravado);
    const auto read = qv::ui::readLangFile(comp.LangFileName());
    ASSERT_TRUE(read);
    EXPECT_EQ(int(read->size()), comp.RegLang.rowCount());
}
