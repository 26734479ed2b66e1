// The layouts built into the program: every one renders, names what its computations fill, and
// carries only texts of the default dictionary.
#include <QRegularExpression>
#include <set>

#include "ReportsFixture.h"
#include "ui/LangTable.h"

using namespace reptest;
using qv::report::ElementKind;
using qv::report::Layout;

namespace {

class Layouts : public ReportsTest {};

// Every fixed text a document can show: its title, its designer's caption, its labels and memos.
QStringList textsOf(const qv::reports::ReportInfo& info) {
    QStringList out{u8(info.title), u8(info.caption)};
    Layout l = qv::reports::compiledLayout(u8(info.report));
    for (const Layout::Found& f : l.allElements())
        if (f.element->kind == ElementKind::Label || f.element->kind == ElementKind::Memo)
            out << f.element->text;
    return out;
}

}  // namespace

TEST_F(Layouts, EveryFixedTextHasAnEnglishRow) {
    std::set<QString> english;
    for (const qv::ui::LangRow& r : comp.DicionarioPadrao())
        if (!r.text[std::size_t(qv::ui::kLangEn)].isEmpty())
            english.insert(r.text[std::size_t(qv::ui::kLangPt)]);
    static const QRegularExpression letter(QStringLiteral("[^\\W\\d_]"));
    QStringList missing;
    for (const qv::reports::ReportInfo& info : qv::reports::catalogue())
        for (const QString& t : textsOf(info))
            if (t.contains(letter) && !english.count(t) && !missing.contains(t)) missing << t;
    if (!missing.isEmpty())
        ADD_FAILURE() << "Fixed texts of the layouts without an English row:\n"
                      << missing.join(u8("\n")).toStdString();
}
