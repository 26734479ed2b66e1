// A record window's buttons read apart: no Alt+letter on two of them and no caption twice.
#include <QDialog>
#include <QMap>
#include <QPushButton>

#include "data/registers/RegFixture.h"
#include "ui/LangTable.h"
#include "windows/records/RecordView.h"

using namespace regtest;

namespace {

class Legendas : public Regras {};

// The guest window with its whole navigator, in Portuguese, English and Spanish through the
// program's own dictionary.
TEST_F(Legendas, ARecordWindowHasNoAcceleratorOrCaptionTwice) {
    dm.TBHosp.open();
    dm.TBTipAtiv.open();
    comp.LangPadrao = comp.Langpt;
    comp.RegLang.assign(comp.DicionarioPadrao());
    comp.CarregaListLang();
    ASSERT_GT(comp.RegLang.rowCount(), 100) << "the default dictionary";
    for (const char* code : {"pt", "en", "es"}) {
        SCOPED_TRACE(code);
        const int lang = qv::ui::langIndex(code);
        ASSERT_GE(lang, 0);
        comp.Assimilar = lang != qv::ui::kLangPt;
        comp.ComboIndex = lang;
        QStringList captions;
        QMap<QChar, QStringList> letters;
        int buttons = 0;
        dialogs().onExec(u8("EditRegHosp"), [&](QDialog& d) {
            // The window's buttons; the editors' own clear buttons carry no caption to read.
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                const QString text = b->text();
                if (b->isHidden() || text.trimmed().isEmpty()) continue;
                ++buttons;
                captions << QString(text).remove(QLatin1Char('&'));
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                if (at >= 0 && at + 1 < text.size()) letters[text.at(at + 1).toLower()] << text;
            }
            return int(QDialog::Rejected);
        });
        comp.ExecuteRecordView(u8("EditRegHosp"));
        EXPECT_GE(buttons, 12) << "the navigator, OK and Cancel";
        for (auto it = letters.cbegin(); it != letters.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "Alt+" << QString(it.key()).toStdString() << ": "
                                            << it.value().join(u8(" | ")).toStdString();
        QStringList twice;
        for (const QString& c : captions)
            if (captions.count(c) > 1 && !twice.contains(c)) twice << c;
        EXPECT_TRUE(twice.isEmpty()) << twice.join(u8(" | ")).toStdString();
    }
}

}  // namespace
