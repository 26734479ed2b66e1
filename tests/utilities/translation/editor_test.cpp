// The translation editor over the dictionary: its layouts and caption, the search, the clearing
// questions, an edit saved to the user's dictionary and read back, machine translation through
// the configured service, the download of the maker's dictionary, the review mail, and the gate
// of its menu item.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QUrlQuery>
#include <functional>

#include "data/CompErrors.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/net/NetError.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"
#include "ui/MenuImages.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/Email.h"
#include "utilities/TranslationEditor.h"

using qv::ui::kLangEn;
using qv::ui::kLangPt;
using qv::ui::u8;
using qv::utilities::EditorTraducao;
using qvtest::dialogs;

namespace {

qv::ui::LangRow linha(const char* pt, const char* en) {
    qv::ui::LangRow r;
    r.text[kLangPt] = u8(pt);
    r.text[kLangEn] = u8(en);
    return r;
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        comp.InicializaLang();
        comp.RegLang.assign({linha("Consultar saldo", "Check balance"), linha("Salvar", "Save"),
                             linha("Sim", "Yes"), linha("Saída", ""), linha("Zebra", " ")});
        comp.CarregaListLang();
        comp.LangNaoGravado = false;
        comp.SincronizaBotoesLang();
        // Translating: the editor's own texts are not collected as new phrases.
        comp.Assimilar = true;
        comp.ComboIndex = kLangEn;
        comp.LangPadrao = kLangEn;
        dialogs().clearShown();
    }
    // The editor opened from the menu's function; `body` runs while it is shown.
    void abre(const std::function<void(EditorTraducao&)>& body) {
        bool aberto = false;
        dialogs().onExec(u8("JanelaTraducao"), [&](QDialog& d) {
            auto* e = qobject_cast<EditorTraducao*>(&d);
            EXPECT_TRUE(e);
            if (e) {
                aberto = true;
                body(*e);
            }
            return int(QDialog::Rejected);
        });
        qv::utilities::JanelaTraducao();
        EXPECT_TRUE(aberto);
    }
    // The RegLang row of a Portuguese text.
    int row(const char* pt) {
        for (int i = 0; i < comp.RegLang.rowCount(); ++i)
            if (comp.RegLang.row(i).text[kLangPt] == u8(pt)) return i;
        return -1;
    }
    QString cell(const char* pt, int lang) {
        return comp.RegLang.row(row(pt)).text[std::size_t(lang)];
    }
    // The grid row showing a Portuguese text.
    static int gridRow(EditorTraducao& e, const char* pt) {
        for (int r = 0; r < e.model()->rowCount(); ++r)
            if (e.model()->index(r, 1).data().toString() == u8(pt)) return r;
        return -1;
    }
    // "T&odos" ticked or not, as a click leaves it.
    static void todos(EditorTraducao& e, bool on) {
        e.CheckBoxLang->setChecked(on);
        e.CheckBoxLangClick();
    }
    static QStringList headers(EditorTraducao& e) {
        QStringList out;
        for (int c = 0; c < e.model()->columnCount(); ++c)
            out << e.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    TComponentes comp;
};

}  // namespace

// Collect mode shows Traduzido, Portuguese and English; the caption counts the phrases, times the
// 44 language columns with "T&odos"; the marks follow the cells; the lent controls go back.
TEST_F(Editor, LayoutsCaptionAndMarks) {
    comp.Assimilar = false;
    const auto titulo = [&](int colunas) {
        return u8("Tradução - ") + QString::number(comp.RegLang.rowCount() * colunas) +
               u8(" frases");
    };
    abre([&](EditorTraducao& e) {
        EXPECT_EQ(e.size(), QSize(640, 433));
        EXPECT_EQ(headers(e), (QStringList{u8("Traduzido"), u8("português"), u8("inglês")}));
        EXPECT_EQ(e.windowTitle(), titulo(1));
        // Two columns: a row is translated when its target is not empty (a blank counts).
        EXPECT_TRUE(comp.RegLang.row(row("Zebra")).Traduzido);
        EXPECT_FALSE(comp.RegLang.row(row("Saída")).Traduzido);
        comp.LangNaoGravado = false;
        comp.SincronizaBotoesLang();
        e.MarcaTraduzidos(false);
        e.MarcaTraduzidos(true);
        EXPECT_TRUE(comp.BtnLangAplicar->isEnabled()) << "marks are no changes";
        EXPECT_EQ(comp.ComboBoxLang2->parentWidget()->window(), &e);

        todos(e, true);
        EXPECT_EQ(e.model()->columnCount(), 45);
        EXPECT_EQ(e.windowTitle(), titulo(44));
        // All columns: every shown cell must hold more than a blank.
        EXPECT_FALSE(comp.RegLang.row(row("Sim")).Traduzido);
        todos(e, false);
        EXPECT_EQ(e.model()->columnCount(), 3);

        // A phrase registered meanwhile counts in the caption.
        const int antes = comp.RegLang.rowCount();
        comp.CadastraLang(u8("Uma frase nova"), kLangPt, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(comp.RegLang.rowCount(), antes + 1);
        EXPECT_EQ(e.windowTitle(), titulo(1));
    });
    EXPECT_EQ(comp.ComboBoxLang2->window(), comp.FormComponentes());
    EXPECT_EQ(comp.ComboBoxLang2->currentIndex(), comp.LangPadrao);

    // After a language was applied the editor shows it next to Portuguese.
    comp.Assimilar = true;
    comp.LangPadrao = qv::ui::langIndex("es");
    comp.ComboBoxLang2->setCurrentIndex(comp.LangPadrao);
    abre([&](EditorTraducao& e) { EXPECT_EQ(headers(e).value(2), qv::ui::lang(u8("espanhol"))); });
}

// The search: the first shown column holding a row that starts with the text, in any case; a
// text only inside a cell is not found and leaves the current cell.
TEST_F(Editor, SearchFindsTheStartOfACellInTheFirstColumnHavingOne) {
    abre([&](EditorTraducao& e) {
        const struct {
            const char* text;
            const char* row;  // null: not found
            int column;
        } cases[] = {{"sal", "Salvar", 1},
                     {"YE", "Sim", 2},
                     {"aldo", nullptr, 0},
                     {"check", "Consultar saldo", 2}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Zebra"), 1));
            e.EditLang->setText(u8(c.text));
            e.BtnLangProcura->click();
            const QModelIndex i = e.DBGridLang->currentIndex();
            if (!c.row) {
                EXPECT_EQ(i.row(), gridRow(e, "Zebra"));
                EXPECT_EQ(i.column(), 1);
                continue;
            }
            EXPECT_EQ(i.row(), gridRow(e, c.row));
            EXPECT_EQ(i.column(), c.column);
        }
    });
}

// "Limpar Coluna" and "Limpar Tabela" ask first: No changes nothing, Yes clears every row of the
// column (or every language but Portuguese) and leaves unsaved changes. "Limpar Célula" is off
// on Portuguese and on an empty cell.
TEST_F(Editor, ClearingAsksAndNoChangesNothing) {
    abre([&](EditorTraducao& e) {
        QAction* celula = e.PopupMenuTranslate->findChild<QAction*>(u8("LimpaCelula"));
        QAction* coluna = e.PopupMenuTranslate->findChild<QAction*>(u8("LimpaColuna"));
        e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Sim"), 1));
        e.PopupMenuTranslatePopup();
        EXPECT_FALSE(celula->isEnabled());
        EXPECT_FALSE(coluna->isEnabled());
        e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Saída"), 2));
        e.PopupMenuTranslatePopup();
        EXPECT_FALSE(celula->isEnabled());
        EXPECT_TRUE(coluna->isEnabled());

        dialogs().answerMessage(qv::dlg::No);
        e.LimpaColunaClick();
        EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Deseja realmente limpar a coluna?")});
        EXPECT_EQ(cell("Sim", kLangEn), u8("Yes"));
        EXPECT_FALSE(comp.LangNaoGravado);

        dialogs().answerMessage(qv::dlg::Yes);
        e.LimpaColunaClick();
        for (const char* pt : {"Consultar saldo", "Salvar", "Sim", "Zebra"}) {
            EXPECT_TRUE(cell(pt, kLangEn).isEmpty()) << pt;
            EXPECT_EQ(cell(pt, kLangPt), u8(pt)) << "Portuguese is never cleared";
        }
        EXPECT_TRUE(comp.BtnLangGravar->isEnabled());
        EXPECT_FALSE(comp.BtnLangAplicar->isEnabled());
        EXPECT_TRUE(e.DBGridLang->isEnabled());
        EXPECT_TRUE(e.BtnLangCancelar->isHidden());

        todos(e, true);
        const int es = qv::ui::langIndex("es");
        comp.RegLang.setText(row("Sim"), es, u8("Sí"));
        dialogs().clearShown();
        dialogs().answerMessage(qv::dlg::No);
        e.LimpaTabelaClick();
        EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Deseja realmente limpar a tabela?")});
        EXPECT_EQ(cell("Sim", es), u8("Sí"));
        dialogs().answerMessage(qv::dlg::Yes);
        e.LimpaTabelaClick();
        EXPECT_TRUE(cell("Sim", es).isEmpty());
        EXPECT_EQ(cell("Sim", kLangPt), u8("Sim"));
    });
}

// "Repetir Texto" fills every shown language but Portuguese and marks the row; an empty answer
// changes nothing.
TEST_F(Editor, RepeatTextFillsEveryShownLanguageButPortuguese) {
    abre([&](EditorTraducao& e) {
        todos(e, true);
        e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Zebra"), 2));
        dialogs().answerInput(u8("RepetirTexto"), QString());
        e.RepetirTextoClick();
        EXPECT_EQ(cell("Zebra", kLangEn), u8(" "));
        dialogs().answerInput(u8("RepetirTexto"), u8("Zebra"));
        e.RepetirTextoClick();
        for (int l = 0; l < qv::ui::kLangLists; ++l) EXPECT_EQ(cell("Zebra", l), u8("Zebra"));
        EXPECT_TRUE(comp.RegLang.row(row("Zebra")).Traduzido);
    });
}

// A cell typed in the grid is saved by "Gravar" into the user's dictionary (not the shipped one)
// and is what lang() answers after the language is loaded again.
TEST_F(Editor, AnEditIsSavedAndReadBackAfterALanguageReload) {
    const auto padrao = comp.DicionarioPadrao();
    abre([&](EditorTraducao& e) {
        const QModelIndex i = e.model()->index(gridRow(e, "Salvar"), 2);
        EXPECT_FALSE(e.model()->flags(e.model()->index(i.row(), 1)) & Qt::ItemIsEditable);
        ASSERT_TRUE(e.model()->setData(i, u8("Store"), Qt::EditRole));
        EXPECT_TRUE(comp.BtnLangGravar->isEnabled());
        EXPECT_FALSE(comp.BtnLangAplicar->isEnabled());
        comp.BtnLangGravar->click();
        EXPECT_FALSE(comp.BtnLangGravar->isEnabled());
    });
    comp.RegLang.clear();
    ASSERT_TRUE(comp.CarregaLangArquivo());
    comp.LangPadrao = kLangEn;
    comp.ComboIndex = kLangEn;
    comp.Assimilar = true;
    EXPECT_EQ(qv::ui::lang("Salvar"), u8("Store"));
    EXPECT_EQ(qv::ui::lang("Sim"), u8("Yes"));
    // The shipped dictionary is as it was.
    bool salvar = false;
    for (const auto& r : comp.DicionarioPadrao())
        if (r.text[kLangPt] == u8("Salvar")) salvar = salvar || r.text[kLangEn] == u8("Store");
    EXPECT_FALSE(salvar);
    EXPECT_EQ(comp.DicionarioPadrao().size(), padrao.size());
}

// An import of a file that is no dictionary leaves the table; a good one replaces it and counts
// as unsaved; export writes a file that reads back.
TEST_F(Editor, ImportAndExport) {
    const QString bom = qvtest::dataDir() + u8("/exportado.xls");
    const QString ruim = qvtest::dataDir() + u8("/ruim.xls");
    {
        QFile f(ruim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    abre([&](EditorTraducao& e) {
        dialogs().answerFiles({bom});
        e.ExportarLangClick();
        auto lidas = qv::ui::readLangFile(bom);
        ASSERT_TRUE(lidas);
        EXPECT_EQ(lidas->size(), 5u);

        dialogs().answerFiles({ruim});
        dialogs().answerMessage(qv::dlg::Ok);
        e.ImportarLangClick();
        EXPECT_EQ(comp.RegLang.rowCount(), 5);
        EXPECT_EQ(e.model()->rowCount(), 5);

        comp.RegLang.deleteRow(row("Zebra"));
        dialogs().answerFiles({bom});
        e.ImportarLangClick();
        EXPECT_EQ(comp.RegLang.rowCount(), 5);
        EXPECT_EQ(e.model()->rowCount(), 5);
        EXPECT_TRUE(comp.BtnLangGravar->isEnabled());
    });
}

// "Traduzir a Linha" and "Traduzir Tudo" ask the service of the settings for the empty target
// cells only; without a service nothing is sent and nothing changes.
TEST_F(Editor, MachineTranslationThroughTheConfiguredService) {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    qvtest::HttpStandIn server{true, id};
    QStringList enviados;
    server.routes[u8("/translate")] = {200, "{\"translatedText\": \"Exit\"}", {}, -1};
    comp.WriteSetting(u8("Config"), u8("CAArquivo"), qvtest::writeCaFile(id, qvtest::dataDir()));
    comp.RegIniCtrl.writeString(u8("Config"), u8("TraducaoURL"), server.base() + u8("/translate"));
    comp.RegLang.setText(row("Zebra"), kLangEn, QString());
    abre([&](EditorTraducao& e) {
        todos(e, false);
        e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Saída"), 1));
        e.BtnLangLinha->click();
        EXPECT_EQ(cell("Saída", kLangEn), u8("Exit"));
        EXPECT_TRUE(comp.RegLang.row(row("Saída")).Traduzido);
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(QUrlQuery(QString::fromUtf8(server.requests[0].body))
                      .queryItemValue(u8("q"), QUrl::FullyDecoded),
                  u8("Saída"));
        EXPECT_TRUE(comp.BtnLangGravar->isEnabled());

        server.routes[u8("/translate")] = {200, "{\"translatedText\": \"Zebra\"}", {}, -1};
        e.BtnLangTodos->click();
        EXPECT_EQ(cell("Zebra", kLangEn), u8("Zebra"));
        EXPECT_EQ(server.requests.size(), 2u) << "only the row not translated";
        EXPECT_EQ(cell("Sim", kLangEn), u8("Yes"));
        EXPECT_TRUE(e.DBGridLang->isEnabled());
    });
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());

    comp.RegIniCtrl.writeString(u8("Config"), u8("TraducaoURL"), QString());
    comp.RegLang.setText(row("Saída"), kLangEn, QString());
    abre([&](EditorTraducao& e) {
        todos(e, false);
        e.DBGridLang->setCurrentIndex(e.model()->index(gridRow(e, "Saída"), 1));
        e.BtnLangLinha->click();
        e.BtnLangTodos->click();
    });
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_TRUE(cell("Saída", kLangEn).isEmpty());
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
}

// "Download" fetches lang.xls from the maker's site: a file that reads as a dictionary takes the
// place of the user's and fills the table; one that does not leaves both as they were; a failed
// transfer goes on to the error handler as a network error, the old file kept.
TEST_F(Editor, DownloadReplacesTheDictionaryOnlyWithOneThatReads) {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    qvtest::HttpStandIn server{true, id};
    comp.WriteSetting(u8("Config"), u8("CAArquivo"), qvtest::writeCaFile(id, qvtest::dataDir()));
    comp.WriteSetting(u8("Config"), u8("EnderecoSite"), server.base());
    ASSERT_TRUE(qv::ui::writeLangFile(comp.LangFileName(), comp.RegLang));
    const auto conteudo = [](const QString& arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray antigo = conteudo(comp.LangFileName());
    qv::ui::LangTable maior;
    maior.assign({linha("Consultar saldo", "Check balance"), linha("Salvar", "Save"),
                  linha("Sim", "Yes"), linha("Saída", "Exit"), linha("Zebra", "Zebra"),
                  linha("Novo", "New")});
    const QString oficial = qvtest::dataDir() + u8("/oficial.xls");
    ASSERT_TRUE(qv::ui::writeLangFile(oficial, maior));
    const QString caminho = u8("/Langs/Quarvel/lang.xls");
    const auto pedidos = [&] {
        int n = 0;
        for (const auto& r : server.requests) n += r.path == caminho;
        return n;
    };

    abre([&](EditorTraducao& e) {
        // Not a workbook: told, nothing replaced.
        server.routes[caminho] = {200, "not a workbook", {}, -1};
        dialogs().answerMessage(mrYes);  // replace the dictionary?
        dialogs().answerMessage(mrYes);  // download lang.xls?
        dialogs().answerMessage(qv::dlg::Ok);
        e.DownloadLangClick();
        EXPECT_EQ(pedidos(), 1);
        EXPECT_EQ(conteudo(comp.LangFileName()), antigo);
        EXPECT_EQ(comp.RegLang.rowCount(), 5);
        EXPECT_TRUE(dialogs().messagesShown().last().startsWith(
            u8("Não foi possível ler o dicionário de idiomas")));

        // Gone from the site: the error handler's rule for a missing file.
        server.routes.remove(caminho);
        dialogs().answerMessage(mrYes);
        dialogs().answerMessage(mrYes);
        try {
            e.DownloadLangClick();
            ADD_FAILURE() << "a 404 is not a success";
        } catch (const qv::net::NetError& erro) {
            EXPECT_EQ(erro.httpStatus(), 404);
            EXPECT_EQ(errorMessageFor(erro),
                      u8("Arquivo não encontrado ou indisponível no momento, verifique sua "
                         "conexão com a internet ou tente novamente mais tarde!"));
        }
        EXPECT_EQ(conteudo(comp.LangFileName()), antigo);
        EXPECT_EQ(comp.RegLang.rowCount(), 5);

        // The maker's dictionary: the file replaced, the table and grid filled from it.
        server.routes[caminho] = {200, conteudo(oficial), {}, -1};
        dialogs().answerMessage(mrYes);
        dialogs().answerMessage(mrYes);
        e.DownloadLangClick();
        EXPECT_EQ(conteudo(comp.LangFileName()), conteudo(oficial));
        EXPECT_EQ(comp.RegLang.rowCount(), 6);
        EXPECT_EQ(e.model()->rowCount(), 6);
        EXPECT_EQ(cell("Novo", kLangEn), u8("New"));
        EXPECT_TRUE(comp.BtnLangGravar->isEnabled());

        // Declined: nothing fetched.
        dialogs().answerMessage(mrNo);
        e.DownloadLangClick();
        EXPECT_EQ(pedidos(), 3);
    });
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_TRUE(QDir(qvtest::dataDir()).entryList({u8("*.part")}, QDir::Files).isEmpty());
}

// "Enviar": after the question, the review mail with the user's dictionary goes to the support
// address through the program's mailer; the mail component is left empty.
TEST_F(Editor, SendMailsTheDictionaryToTheSupportAddress) {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    const QString senha = u8("Xq7-senha-da-conta");
    qvtest::SmtpStandIn::Script script;
    script.identity = id;
    script.password = senha;
    qvtest::SmtpStandIn server{script};
    qv::ui::setMailAccount(qvtest::standInAccount(server, id, senha, qvtest::dataDir()));
    const QString suporte = u8("suporte@quarvel.test");
    comp.WriteSetting(u8("Config"), u8("EmailSuporte"), suporte);
    qv::utilities::ImputDlgEmail().clear();
    ASSERT_TRUE(qv::ui::writeLangFile(comp.LangFileName(), comp.RegLang));
    abre([&](EditorTraducao& e) {
        dialogs().answerMessage(mrNo);
        e.EnviarLangClick();
        EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());

        dialogs().answerMessage(mrYes);
        dialogs().answerChoice(u8("SendMailOPC"), 0);
        dialogs().answerInput(u8("tradutor@casa.test"));
        dialogs().answerMessage(qv::dlg::Ok);  // sent
        e.EnviarLangClick();
    });
    EventHandlers::CloseDialogProgress();
    EXPECT_EQ(dialogs().shownOfKind(u8("choice")).size(), 1u);
    ASSERT_EQ(server.messages.size(), 1u);
    const auto& m = server.messages.front();
    EXPECT_EQ(m.to, QStringList{suporte});
    EXPECT_TRUE(m.data.contains("filename=\"lang.xls\"")) << m.data.left(2000).toStdString();
    EXPECT_TRUE(qvtest::quotedPrintableBody(m.data).startsWith(u8("Quarvel ")));
    EXPECT_TRUE(qv::utilities::EMail().Destinatarios.isEmpty());
    EXPECT_TRUE(qv::utilities::EMail().Anexos.isEmpty());
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

// The menu's command: without the right the refusal and no window; with it the editor.
TEST_F(Editor, TheMenuCommandPassesTheGate) {
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("Traducao"); };
    dialogs().answerMessage(qv::dlg::Ok);
    qv::utilities::MenuTraducaoExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
    comp.MenuItemEnabledHook = nullptr;
    int janelas = 0;
    dialogs().onExec(u8("JanelaTraducao"), [&](QDialog&) {
        ++janelas;
        return int(QDialog::Rejected);
    });
    qv::utilities::MenuTraducaoExecute();
    EXPECT_EQ(janelas, 1);
}

// "Registrar Produto" runs by name; the image list gives every window built at run time its
// picture.
TEST_F(Editor, ProductRegisterByNameAndTheImageList) {
    ASSERT_TRUE(comp.AcaoDisponivel(u8("RegProd")));
    dialogs().answerChoice(u8("CadProdWinOPC"), std::nullopt);
    comp.ExecutaAcao(u8("RegProd"));
    EXPECT_EQ(dialogs().shownOfKind(u8("choice")).size(), 1u);

    // Each index has a picture of its own, and the same one every time it is asked for.
    QHash<qint64, int> porChave;
    for (int i : {22, 32, 33, 36, 64, 65, 66, 68, 69, 70, 71, 72, 73, 74, 75, 77, 5}) {
        const QIcon primeira = qv::ui::MenuListaImagens(i);
        ASSERT_FALSE(primeira.isNull()) << i;
        EXPECT_EQ(qv::ui::MenuListaImagens(i).cacheKey(), primeira.cacheKey()) << i;
        EXPECT_FALSE(porChave.contains(primeira.cacheKey()))
            << i << " shares its picture with " << porChave.value(primeira.cacheKey());
        porChave.insert(primeira.cacheKey(), i);
    }
    abre([&](EditorTraducao& e) {
        EXPECT_EQ(e.windowIcon().cacheKey(), qv::ui::MenuListaImagens(66).cacheKey());
        EXPECT_EQ(e.BtnLangTodos->icon().cacheKey(), qv::ui::MenuListaImagens(68).cacheKey());
    });
}
