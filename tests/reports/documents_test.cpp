// A document's layout files and devices: the normal file written once, the personalised layout
// made the default in the designer, the print settings and where each one sends the document.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <cstdio>

#include "ReportsFixture.h"
#include "platform/report/Designer.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/PreviewDialog.h"
#include "platform/system/Paths.h"
#include "platform/system/PrivateFiles.h"
#include "reports/layouts/Layouts.h"
#include "support/ResidentMemory.h"
#include "ui/CompUi.h"
#include "ui/LangTable.h"
#include "ui/Traduz.h"

using namespace reptest;
using qv::report::Layout;

namespace {

class Documents : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        hotelWithAGuest();
        Totais t;
        stay("000001", "000001", "000001", t);
        board("000001");
        ASSERT_TRUE(comp.ProcessaNotSQLExecute());
    }
    void setImp(const char* value) { comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8(value)); }
    QString normal() const { return comp.ArquivoNormal(u8("RBNotCobr")); }
    QString personal() const { return comp.DocsFolder() + u8("MinhaNota.dft"); }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the designer of the bill; fill does what the user does in it.
    void design(const std::function<void(qv::report::Designer&)>& fill) {
        dialogs().onExec(u8("ReportDesigner"), [&](QDialog& d) {
            fill(static_cast<qv::report::Designer&>(d));
            return int(QDialog::Rejected);
        });
        comp.LoadDoc(u8("DesigNotCobr"), true);
    }
};

}  // namespace

// The first print of a document on a new installation writes its normal layout file; a second
// print leaves it as it is.
TEST_F(Documents, TheNormalLayoutFileIsWrittenAtTheFirstPrintOnly) {
    setImp("2");
    ASSERT_FALSE(QFileInfo::exists(comp.DocsFolder()));
    comp.LoadDoc(u8("DesigNotCobr"), false);
    ASSERT_TRUE(QFileInfo::exists(normal()));
    EXPECT_EQ(qv::report::loadLayout(normal()), qv::reports::compiledLayout(u8("RBNotCobr")));
    QFile f(normal());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();
    const QByteArray before = bytes(normal());
    comp.LoadDoc(u8("DesigNotCobr"), false);
    EXPECT_EQ(QFileInfo(normal()).lastModified(), old);
    EXPECT_EQ(bytes(normal()), before);
}

// ConfigImp sends the document to the PDF file (opened once, no dialog), the printer (through the
// print dialog) or the preview (at the page width, a thumbnail per page).
TEST_F(Documents, ThePrintSettingChoosesTheDevice) {
    struct Caso {
        const char* valor;  // nullptr: no setting
        const char* janela;
        bool pdf;
    } casos[] = {{nullptr, "ReportPreview", false},
                 {"0", "ReportPreview", false},
                 {"1", "ReportPrintDialog", false},
                 {"2", nullptr, true},
                 {"7", "ReportPreview", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "absent");
        if (c.valor)
            setImp(c.valor);
        else
            comp.RegIniCtrl.writeString(u8("Config"), u8("ConfigImp"), QString());
        QFile::remove(comp.ArquivoPDF());
        opener->opened.clear();
        dialogs().clearShown();
        int paginas = -1, miniaturas = -1;
        bool largura = false;
        dialogs().onExec(u8("ReportPreview"), [&](QDialog& d) {
            auto& p = static_cast<qv::report::PreviewDialog&>(d);
            paginas = int(p.pane()->document().pages.size());
            miniaturas = p.thumbnails()->count();
            largura = p.view()->zoomMode() == QPrintPreviewWidget::FitToWidth;
            return int(QDialog::Rejected);
        });
        dialogs().onExec(u8("ReportPrintDialog"), [](QDialog&) { return int(QDialog::Rejected); });
        comp.LoadDoc(u8("DesigNotCobr"), false);
        const auto janelas = dialogs().shownOfKind(u8("window"));
        if (c.janela) {
            ASSERT_EQ(janelas.size(), 1u);
            EXPECT_EQ(janelas[0].objectName, u8(c.janela));
        } else {
            EXPECT_TRUE(janelas.empty());
        }
        EXPECT_EQ(QFileInfo::exists(comp.ArquivoPDF()), c.pdf);
        EXPECT_EQ(opener->opened, c.pdf ? QStringList{comp.ArquivoPDF()} : QStringList{});
        // A PDF is never a silent end: a notice names where it is.
        const auto avisos = dialogs().shownOfKind(u8("notice"));
        EXPECT_EQ(avisos.size(), c.pdf ? 1u : 0u);
        if (c.pdf && !avisos.empty()) {
            EXPECT_EQ(avisos.back().text, QDir::toNativeSeparators(comp.ArquivoPDF()));
        }
        if (u8(c.janela ? c.janela : "") == u8("ReportPreview")) {
            EXPECT_GE(paginas, 1);
            EXPECT_EQ(miniaturas, paginas);
            EXPECT_TRUE(largura);
        }
    }
}

// "Impressão" keeps the choice as "0", "1" or "2"; Cancel keeps it; without the right nothing.
TEST_F(Documents, ThePrintSettingIsKeptAsChosen) {
    const auto valor = [&] { return comp.RegIniCtrl.readString(u8("Config"), u8("ConfigImp")); };
    for (const auto& [escolha, esperado] :
         std::vector<std::pair<int, const char*>>{{2, "2"}, {1, "1"}, {0, "0"}}) {
        dialogs().answerChoice(u8("ConfigImpOPC"), escolha);
        comp.PrintConfigExecute();
        EXPECT_EQ(valor(), u8(esperado));
    }
    setImp("2");
    dialogs().answerChoice(u8("ConfigImpOPC"), std::nullopt);
    comp.PrintConfigExecute();
    EXPECT_EQ(valor(), u8("2"));

    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("ConfigImp"); };
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    comp.PrintConfigExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());
    EXPECT_EQ(valor(), u8("2"));
}

// A label moved and saved under another name in the designer, made the default on closing: the
// next bill prints that layout, its amount filled.
TEST_F(Documents, ALayoutSavedAsTheDefaultIsTheOneTheNextBillUses) {
    dialogs().answerFiles({personal()});
    dialogs().answerMessage(mrYes);  // make it the default
    design([&](qv::report::Designer& d) {
        d.select(u8("LBNotCobr"));
        d.moveSelected(-20, 0);
        d.saveAs();
    });
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Você deseja definir o formato atual deste layout como padrão para "
                             "este documento?")});
    EXPECT_EQ(comp.RegIniCtrl.readString(u8("RBNotCobr"), u8("CFPath")), personal());
    Layout saved = qv::report::loadLayout(personal());
    Layout compiled = qv::reports::compiledLayout(u8("RBNotCobr"));
    const double x = compiled.find(u8("LBNotCobr")).element->x;
    EXPECT_DOUBLE_EQ(saved.find(u8("LBNotCobr")).element->x, x - 20);

    // A new run: the report holds the compiled layout until it prints.
    lr = std::make_unique<TListReport>();
    setImp("2");
    comp.LoadDoc(u8("DesigNotCobr"), false);
    const qv::report::Page page = gera("RBNotCobr").pages.at(0);
    bool achou = false;
    for (const qv::report::Primitive& p : page.items)
        if (p.element == u8("LBNotCobr")) {
            achou = true;
            EXPECT_NEAR(p.rect.left(), 6.35 + x - 20, 0.01);
            EXPECT_EQ(p.text, u8("R$ 100,00"));
        }
    EXPECT_TRUE(achou);
    EXPECT_EQ(lr->Doc(u8("RBNotCobr"))->fileName, personal());
}

// "Salvar" on the normal layout never writes it: the name is asked, and the normal file itself is
// refused.
TEST_F(Documents, SavingTheNormalLayoutNeverWritesIt) {
    setImp("2");
    comp.LoadDoc(u8("DesigNotCobr"), false);
    const QByteArray before = bytes(normal());
    struct Caso {
        const char* nome;
        QStringList resposta;
        QStringList mensagens;
    } casos[] = {
        {"cancelled", {}, {}},
        {"the normal file chosen",
         {normal()},
         {u8("O layout normal deste documento não pode ser substituído. Salve o layout com outro "
             "nome.")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogs().clearShown();
        dialogs().answerFiles(c.resposta);
        if (!c.mensagens.isEmpty()) dialogs().answerMessage(mrOk);
        dialogs().answerMessage(u8("DesignerSaveChanges"), qv::dlg::No);
        design([](qv::report::Designer& d) {
            d.select(u8("LBNotCobr"));
            d.moveSelected(5, 0);
            d.save();
        });
        EXPECT_EQ(dialogs().shownOfKind(u8("file")).size(), 1u);
        EXPECT_EQ(dialogs().messagesShown().mid(0, c.mensagens.size()), c.mensagens);
        EXPECT_EQ(bytes(normal()), before);
        EXPECT_TRUE(comp.RegIniCtrl.readString(u8("RBNotCobr"), u8("CFPath")).isEmpty());
    }
}

// A layout file carries its document's name: the bill's designer refuses to open the coupon's
// layout with a message naming the file, keeps the bill's layout, and the closing asks nothing,
// so it never becomes the bill's default.
TEST_F(Documents, TheDesignerRefusesAnotherDocumentsLayout) {
    const QString cupom = comp.DocsFolder() + u8("CupomPersonalizado.dft");
    qv::sys::Paths::makePrivateDir(comp.DocsFolder());
    qv::report::saveLayout(qv::reports::compiledLayout(u8("RBCupom")), cupom);
    dialogs().answerFiles({cupom});
    dialogs().answerMessage(u8("LayoutLoadError"), mrOk);
    QString depois, arquivo;
    design([&](qv::report::Designer& d) {
        d.open();
        depois = d.layout().name;
        arquivo = d.fileName();
    });
    EXPECT_EQ(depois, u8("RBNotCobr"));
    EXPECT_EQ(arquivo, normal());
    const QStringList shown = dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 1) << shown.join(u8(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(u8("CupomPersonalizado.dft")));
    EXPECT_TRUE(shown[0].contains(u8("outro documento (RBCupom)")));
    EXPECT_TRUE(comp.RegIniCtrl.readString(u8("RBNotCobr"), u8("CFPath")).isEmpty());
    EXPECT_EQ(lr->Doc(u8("RBNotCobr"))->layout, qv::reports::compiledLayout(u8("RBNotCobr")));

    // The same file opens in the coupon's own designer.
    dialogs().clearShown();
    dialogs().answerFiles({cupom});
    dialogs().answerMessage(mrNo);  // not made the default
    dialogs().onExec(u8("ReportDesigner"), [&](QDialog& d) {
        auto& designer = static_cast<qv::report::Designer&>(d);
        designer.open();
        arquivo = designer.fileName();
        return int(QDialog::Rejected);
    });
    comp.LoadDoc(u8("DesigCupom"), true);
    EXPECT_EQ(arquivo, cupom);
}

// A query kept in the default layout runs under a row, a time and a memory limit and stops at
// Cancel in its progress window: the print stops with a message naming the query, nothing is
// written or opened, and the file takes writes again afterwards.
TEST_F(Documents, ALayoutsQueryStopsAtItsLimitsOrAtCancel) {
    constexpr qint64 kMiB = 1024 * 1024, kMiB64 = 64 * kMiB;
    const char* conta =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) ";
    struct Caso {
        const char* nome;
        QString sql;
        int linhas, ms;
        qint64 bytes;
        bool cancela;
        const char* mensagem;
    } casos[] = {
        {"counts to 10^9", u8(conta) + u8("SELECT count(*) AS n FROM c"), 100000, 300, kMiB64,
         false,
         "A consulta \"Conta\" do relatório passou do limite de 0.3 segundos e foi interrompida."},
        {"a billion rows", u8(conta) + u8("SELECT x FROM c"), 1000, 30000, kMiB64, false,
         "A consulta \"Conta\" do relatório passou do limite de 1000 linhas e foi interrompida."},
        {"wide rows", u8(conta) + u8("SELECT x, printf('%4000d', x) AS largo FROM c"), 100000,
         30000, 2 * kMiB, false,
         "A consulta \"Conta\" do relatório passou do limite de 2 MB de dados e foi "
         "interrompida."},
        {"one value past the limit",
         u8("SELECT replace(printf('%2000s', ''), ' ', printf('%2000s', '')) AS largo"), 100000,
         30000, 2 * kMiB, false,
         "A consulta \"Conta\" do relatório passou do limite de 2 MB de dados e foi "
         "interrompida."},
        {"cancelled", u8(conta) + u8("SELECT count(*) AS n FROM c"), 100000, 30000, kMiB64, true,
         "A consulta \"Conta\" do relatório foi cancelada."},
    };
    setImp("2");
    qv::sys::Paths::makePrivateDir(comp.DocsFolder());
    const qint64 hospedes = conn().scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toLongLong();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Layout l = qv::reports::compiledLayout(u8("RBNotCobr"));
        l.dataViews.push_back({u8("Conta"), c.sql, {}, {}, {}});
        qv::report::saveLayout(l, personal());
        comp.WriteSetting(u8("RBNotCobr"), u8("CFPath"), personal());
        lr->LimiteLinhasConsulta = c.linhas;
        lr->LimiteTempoConsultaMs = c.ms;
        lr->LimiteMemoriaConsulta = c.bytes;
        dialogs().clearShown();
        if (c.cancela) dialogs().cancelProgressAt(1);
        dialogs().answerMessage(mrOk);
        QFile::remove(comp.ArquivoPDF());
        const qsizetype abertos = opener->opened.size();
        comp.LoadDoc(u8("DesigNotCobr"), false);
        EXPECT_EQ(dialogs().messagesShown(), QStringList{u8(c.mensagem)});
        EXPECT_EQ(dialogs().shownOfKind(u8("progress")).size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(comp.ArquivoPDF()));
        EXPECT_EQ(opener->opened.size(), abertos);
        EXPECT_EQ(comp.RegIniCtrl.readString(u8("RBNotCobr"), u8("CFPath")), personal());
        EXPECT_FALSE(conn().inTransaction());
        conn().exec(u8("UPDATE HOSPEDE SET HOS_SALARIO = HOS_SALARIO"));
        EXPECT_EQ(conn().scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toLongLong(), hospedes);
    }
    // Within its limits the same kind of query prints.
    Layout l = qv::reports::compiledLayout(u8("RBNotCobr"));
    l.dataViews.push_back({u8("Conta"),
                           u8("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE"
                              " x < 500) SELECT x FROM c"),
                           {},
                           {},
                           {}});
    qv::report::saveLayout(l, personal());
    dialogs().clearShown();
    comp.LoadDoc(u8("DesigNotCobr"), false);
    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
        << dialogs().messagesShown().join(u8(" | ")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(comp.ArquivoPDF()));
}

// A query kept in a layout is held to the memory its rows take as the program keeps them, whatever
// their values: 99,000 rows of 200 empty texts, or 600 columns, stop near the limit with the
// message; a query within it prints. Either way what the rows held goes back to the system once
// the report is done.
TEST_F(Documents, ALayoutsQueryIsHeldToTheMemoryItsRowsTake) {
    constexpr qint64 kMiB = 1024 * 1024;
    struct Caso {
        const char* nome;
        int linhas, colunas;
        bool para;
    } casos[] = {
        {"200 empty texts", 99000, 200, true},
        {"600 columns", 20000, 600, true},
        {"within the limit", 20000, 60, false},
    };
    setImp("2");
    qv::sys::Paths::makePrivateDir(comp.DocsFolder());
    comp.WriteSetting(u8("RBNotCobr"), u8("CFPath"), personal());
    ASSERT_EQ(lr->LimiteMemoriaConsulta, 64 * kMiB);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList colunas;
        for (int k = 0; k < c.colunas; ++k) colunas << u8("'' AS c%1").arg(k);
        Layout l = qv::reports::compiledLayout(u8("RBNotCobr"));
        l.dataViews.push_back(
            {u8("Larga"),
             u8("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT %2 FROM n")
                 .arg(c.linhas)
                 .arg(colunas.join(u8(", "))),
             {},
             {},
             {}});
        qv::report::saveLayout(l, personal());
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        QFile::remove(comp.ArquivoPDF());
        if (!qvtest::ResidentMemory::resetPeak())
            GTEST_SKIP() << "the kernel does not let the peak of memory be reset";
        const qint64 antes = qvtest::ResidentMemory::now();
        comp.LoadDoc(u8("DesigNotCobr"), false);
        const qint64 pico = qvtest::ResidentMemory::peak() - antes;
        const qint64 depois = qvtest::ResidentMemory::now() - antes;
        std::printf("%s: peak +%.1f MiB, after the report +%.1f MiB\n", c.nome, double(pico) / kMiB,
                    double(depois) / kMiB);
        if (c.para) {
            EXPECT_EQ(dialogs().messagesShown(),
                      QStringList{u8("A consulta \"Larga\" do relatório passou do limite de 64 MB "
                                     "de dados e foi interrompida.")});
            EXPECT_FALSE(QFileInfo::exists(comp.ArquivoPDF()));
        } else {
            EXPECT_TRUE(dialogs().messagesShown().isEmpty())
                << dialogs().messagesShown().join(u8(" | ")).toStdString();
            EXPECT_TRUE(QFileInfo::exists(comp.ArquivoPDF()));
            dialogs().dropAnswers();
        }
        EXPECT_LT(pico, lr->LimiteMemoriaConsulta + 24 * kMiB);
        EXPECT_LT(depois, 8 * kMiB);
    }
}

// A default personalised file that is gone is passed over silently; one that cannot be read or
// weighs more than a layout may is named in a message, and the layout held prints.
TEST_F(Documents, AMissingOrDamagedDefaultLeavesTheHeldLayout) {
    QFile damaged(comp.DocsFolder() + u8("Estragado.dft"));
    qv::sys::Paths::makePrivateDir(comp.DocsFolder());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"format\":\"quarvel-layout\",\"version\":1,");
    damaged.close();
    Layout refused = qv::reports::compiledLayout(u8("RBNotCobr"));
    refused.dataViews.push_back({u8("Apaga"), u8("DELETE FROM HOSPEDE"), {}, {}, {}});
    const QString refusedPath = comp.DocsFolder() + u8("Recusado.dft");
    qv::report::saveLayout(refused, refusedPath);
    const QString cupomPath = comp.DocsFolder() + u8("Cupom.dft");
    qv::report::saveLayout(qv::reports::compiledLayout(u8("RBCupom")), cupomPath);
    // The bill's own layout, one byte over what a layout may weigh.
    const QString grandePath = comp.DocsFolder() + u8("Grande.dft");
    {
        QByteArray json = qv::report::toJson(qv::reports::compiledLayout(u8("RBNotCobr")));
        json.append(QByteArray(qv::report::kMaxLayoutFileBytes + 1 - json.size(), ' '));
        QFile grande(grandePath);
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        ASSERT_EQ(grande.write(json), qv::report::kMaxLayoutFileBytes + 1);
    }
    struct Caso {
        const char* nome;
        QString arquivo;
        bool mensagem;
    } casos[] = {{"missing", comp.DocsFolder() + u8("Sumiu.dft"), false},
                 {"not JSON", damaged.fileName(), true},
                 {"a view that writes", refusedPath, true},
                 {"another document's layout", cupomPath, true},
                 {"larger than a layout may be", grandePath, true}};
    setImp("2");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogs().clearShown();
        comp.WriteSetting(u8("RBNotCobr"), u8("CFPath"), c.arquivo);
        if (c.mensagem) dialogs().answerMessage(u8("LayoutLoadError"), mrOk);
        QFile::remove(comp.ArquivoPDF());
        comp.LoadDoc(u8("DesigNotCobr"), false);
        const QStringList shown = dialogs().messagesShown();
        EXPECT_EQ(shown.size(), c.mensagem ? 1 : 0);
        if (c.mensagem) {
            EXPECT_TRUE(shown.value(0).contains(QFileInfo(c.arquivo).fileName()));
        }
        if (c.arquivo == grandePath) {
            EXPECT_TRUE(shown.value(0).contains(u8("limite")));
        }
        EXPECT_TRUE(QFileInfo::exists(comp.ArquivoPDF()));
        EXPECT_EQ(lr->Doc(u8("RBNotCobr"))->fileName, normal());
        EXPECT_EQ(lr->Doc(u8("RBNotCobr"))->layout, qv::reports::compiledLayout(u8("RBNotCobr")));
    }
    EXPECT_EQ(conn().scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toInt(), 1);
}

// The Layouts menu: "Normal" without its file, or while it is open, says so; from a personalised
// layout it opens the normal one and the closing asks to make it the default. A designer where
// nothing was opened, saved or switched closes without a question.
TEST_F(Documents, TheLayoutsMenuSwitchesToTheNormalLayout) {
    const auto normalClick = [](qv::report::Designer& d) {
        d.menuBar()->findChild<QAction*>(u8("DocNormal"))->trigger();
    };
    // No file yet: the designer of a document never printed writes it first, so remove it.
    dialogs().answerMessage(mrOk);
    design([&](qv::report::Designer& d) {
        QFile::remove(normal());
        normalClick(d);
    });
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("O arquivo '") + normal() + u8("' não foi encontrado!")});

    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    design(normalClick);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("O layout normal já está aberto!")});

    dialogs().clearShown();
    design([](qv::report::Designer&) {});
    EXPECT_TRUE(dialogs().messagesShown().isEmpty()) << "nothing opened, saved or switched";

    // From a personalised default back to the normal layout.
    Layout own = qv::reports::compiledLayout(u8("RBNotCobr"));
    own.find(u8("LBNotCobr")).element->x += 7;
    qv::report::saveLayout(own, personal());
    comp.WriteSetting(u8("RBNotCobr"), u8("CFPath"), personal());
    dialogs().clearShown();
    dialogs().answerMessage(mrYes);
    bool pessoal = false;
    design([&](qv::report::Designer& d) {
        pessoal = d.menuBar()->findChild<QAction*>(u8("DocPersonal"))->isChecked();
        normalClick(d);
        EXPECT_TRUE(d.menuBar()->findChild<QAction*>(u8("DocNormal"))->isChecked());
    });
    EXPECT_TRUE(pessoal);
    EXPECT_EQ(comp.RegIniCtrl.readString(u8("RBNotCobr"), u8("CFPath")), normal());
    EXPECT_EQ(lr->Doc(u8("RBNotCobr"))->layout, qv::reports::compiledLayout(u8("RBNotCobr")));
}

// The data folder of an older installation, open to everyone, is tightened as the start does;
// then what a print (the normal layout and Report.pdf), a dictionary write and a layout saved
// in the designer leave there is its owner's only: files 0600, folders 0700.
TEST_F(Documents, WhatIsWrittenInTheDataFolderIsTheOwnersOnly) {
    const QString data = qv::sys::Paths::dataDir();
    const mode_t before = ::umask(022);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    ASSERT_TRUE(QDir(data).mkpath(u8("Docs/Antigos")));
    ::chmod(QFile::encodeName(data + u8("/Docs")).constData(), 0755);
    {
        QFile old(data + u8("/Docs/Antigos/Velho.dft"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                           QFile::ReadOther);
    }
    EXPECT_TRUE(qv::sys::makePrivate(data).isEmpty());

    setImp("2");
    QFile::remove(comp.ArquivoPDF());
    QFile::remove(normal());
    comp.LoadDoc(u8("DesigNotCobr"), false);
    ASSERT_TRUE(QFileInfo::exists(comp.ArquivoPDF()));
    ASSERT_TRUE(QFileInfo::exists(normal()));
    qv::ui::LangTable table;
    table.assign(comp.DicionarioPadrao());
    ASSERT_TRUE(qv::ui::writeLangFile(comp.LangFileName(), table));
    qv::report::saveLayout(qv::reports::compiledLayout(u8("RBNotCobr")), personal());
    ASSERT_TRUE(QFileInfo::exists(personal()));

    int files = 0;
    const QStringList wrong = qvtest::notPrivate(data, &files);
    ::umask(before);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u8("\n")).toStdString();
    EXPECT_GE(files, 5);
}
