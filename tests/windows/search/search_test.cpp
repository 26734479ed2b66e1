// The search windows: what the grid lists under the tabs, order, situation, listing and period;
// the tab task; the incremental search; OK, Cancel, multi-choice and the two slots.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>

#include "SearchFixture.h"
#include "platform/db/Connection.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordView.h"
#include "windows/search/SearchSql.h"

using namespace searchtest;

namespace {
QStringList l(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items) out << u8(i);
    return out;
}
}  // namespace

// The guests under letter, country and state tabs, listing and order.
TEST_F(Busca, GuestsFollowTheTabsListingAndOrder) {
    struct Caso {
        const char* what;
        const char* letter;
        const char* country;
        const char* state;
        int listing;
        int order;
        QStringList codes;   // in the grid's order
        QStringList fields;  // the columns shown; empty: not checked
    };
    const Caso casos[] = {
        {"letter A, persons, by name",
         "A",
         "",
         "",
         0,
         1,
         l({"000011", "000003", "000004", "000001", "000002"}),
         {}},
        {"companies by code", "", "", "", 1, 2, l({"000005", "000006", "000010"}),
         l({"HOS_HOSPEDE", "HOS_CODHOSPEDE"})},
        {"a country with a quote", "", "COTE D'IVOIRE", "", 0, 0, l({"000003", "000012"}), {}},
        {"a state stored in lower case", "", "", "SP", 0, 1, l({"000001", "000002"}), {}},
        {"country and state", "", "BRASIL", "RJ", 0, 1, l({"000004"}), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        QStringList codes, fields;
        const bool ok = busca(hospedes(), [&](TBuscWin& w) {
            esperaAbas(w);
            if (*c.letter) {
                EXPECT_TRUE(escolheAba(w.PagS, u8(c.letter)));
            }
            if (*c.country) {
                EXPECT_TRUE(escolheAba(w.PagI, u8(c.country)));
            }
            if (*c.state) {
                EXPECT_TRUE(escolheAba(w.PagD, u8(c.state)));
            }
            if (c.listing) w.RadioGroupButtons->button(c.listing)->click();
            w.Combo2->setCurrentIndex(c.order);
            EXPECT_TRUE(w.gridShowsQuery());
            codes = coluna(w, "HOS_CODHOSPEDE");
            fields = w.columnFields();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(codes, c.codes);
        if (!c.fields.isEmpty()) {
            EXPECT_EQ(fields, c.fields);
        }
    }
}

// With every tab on "all", no order and no situation the grid shows the caller's dataset itself,
// restricted by listing and period; afterwards the dataset has its own filter back.
TEST_F(Busca, FilterModeShowsTheCallersDatasetAndGivesItBack) {
    dm.TBHosp.setFilter(DMRegisters::FiltroHospEmpresas);  // as the companies' register has it
    dm.TBHosp.setFiltered(true);
    dm.TBHosp.open();
    QStringList pessoas, periodo;
    busca({.Tabela = &dm.TBHosp, .Tipo = u8("Cliente"), .DataChecked = true}, [&](TBuscWin& w) {
        EXPECT_FALSE(w.gridShowsQuery());
        EXPECT_EQ(w.gridDataSet(), &dm.TBHosp);
        w.Data1->setDate(QDate(1970, 1, 1));
        w.Data2->setDate(QDate(1985, 12, 31));
        w.ButA->click();
        periodo = coluna(w, "HOS_CODHOSPEDE");
        w.CheckData->click();  // the period off
        pessoas = coluna(w, "HOS_CODHOSPEDE");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(periodo, l({"000001", "000002", "000004", "000007"}));
    EXPECT_EQ(pessoas, l({"000001", "000002", "000003", "000004", "000007", "000008", "000009",
                          "000011", "000012"}));
    EXPECT_EQ(dm.TBHosp.filter(), DMRegisters::FiltroHospEmpresas);
    EXPECT_TRUE(dm.TBHosp.filterParams().isEmpty());
    EXPECT_EQ(dm.TBHosp.recordCount(), 3);
}

TEST_F(Busca, ClosingsBySituationAndPeriod) {
    struct Caso {
        int situation;
        bool period;
        QStringList codes;
    };
    // Natural persons' closings (000004 is a company's); never the open stay 000005.
    const Caso casos[] = {
        {0, false, l({"000001", "000002", "000003"})},
        {1, false, l({"000001", "000003"})},  // "Pendentes": an amount due
        {2, false, l({"000002"})},
        {0, true, l({"000001", "000002"})},  // exits from the 1st of the month on
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.situation);
        QStringList codes, situacoes;
        bool sitShown = false;
        dm.QryTBFechEntr.open();
        busca({.Tabela = &dm.QryTBFechEntr,
               .Tipo = u8("Fechamento"),
               .DataChecked = c.period,
               .SitIndex = c.situation},
              [&](TBuscWin& w) {
                  sitShown = !w.Combo3->isHidden();
                  for (int i = 0; i < w.Combo3->count(); ++i) situacoes << w.Combo3->itemText(i);
                  codes = coluna(w, "ENT_CODENTRADA");
                  return int(QDialog::Rejected);
              });
        EXPECT_TRUE(sitShown);
        EXPECT_EQ(situacoes, l({"Qualquer registro", "Pendentes", "Não pendentes"}));
        EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()),
                  QSet<QString>(c.codes.begin(), c.codes.end()));
        EXPECT_FALSE(dm.QryTBFechEntr.active());  // the closings search closes its query
    }
}

// A billing search with the billing window's condition: no tabs, OK at once, the records of
// that stay only; the situation narrows them.
TEST_F(Busca, BillingRecordsUnderTheBillingWindowsCondition) {
    dm.TBCobr.open();
    comp.CobrFilter = {.stay = u8("000001"), .reservation = {}, .withDataDoc = false};
    struct Caso {
        int situation;
        QStringList payers;
    };
    for (const Caso& c : {Caso{0, l({"Ana Souza", "Ana Souza"})}, Caso{1, l({"Ana Souza"})},
                          Caso{2, l({"Ana Souza"})}}) {
        SCOPED_TRACE(c.situation);
        QStringList payers, pagas;
        busca({.Tabela = &dm.TBCobr,
               .Tipo = u8("Cobranca"),
               .Relatorio = u8("&Emissão"),
               .DataEnabled = false,
               .RGroupListEnabled = false,
               .SitIndex = c.situation},
              [&](TBuscWin& w) {
                  EXPECT_TRUE(w.ButO->isEnabled());
                  EXPECT_EQ(w.PagS->count(), 1);  // no tab task
                  EXPECT_TRUE(w.RadioGroupList->isHidden());
                  payers = coluna(w, "NomeSacado");
                  pagas = coluna(w, "DataPagamento");
                  return int(QDialog::Rejected);
              });
        EXPECT_EQ(payers, c.payers);
        const QStringList pagasEsperadas[] = {{}, {QString()}, l({"2024-03-03"})};
        if (c.situation > 0) {
            EXPECT_EQ(pagas, pagasEsperadas[c.situation]);
        }
    }
    EXPECT_TRUE(dm.TBCobr.filter().isEmpty());
}

// The tabs come from the tab task; until then OK and Cancel wait. The state tabs follow the
// letter chosen.
TEST_F(Busca, TabsArriveLaterAndStatesFollowTheLetter) {
    bool okAntes = true, cancelAntes = true, okDepois = false;
    int letras = 0;
    QStringList paises, estados, estadosC, estadosTodos;
    busca(hospedes(), [&](TBuscWin& w) {
        okAntes = w.ButO->isEnabled();
        cancelAntes = w.ButX->isEnabled();
        esperaAbas(w);
        okDepois = w.ButO->isEnabled() && w.ButX->isEnabled();
        letras = w.PagS->count() - 1;
        paises = abasVisiveis(w.PagI);
        estados = abasVisiveis(w.PagD);
        escolheAba(w.PagS, u8("C"));
        estadosC = abasVisiveis(w.PagD);
        w.PagS->setCurrentIndex(0);
        estadosTodos = abasVisiveis(w.PagD);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(okAntes);
    EXPECT_FALSE(cancelAntes);
    EXPECT_TRUE(okDepois);
    EXPECT_EQ(letras, 26);
    EXPECT_EQ(paises, l({"BRASIL", "COTE D'IVOIRE", "PORTUGAL"}));
    EXPECT_EQ(estados, l({"AB", "MG", "RJ", "SP"}));
    EXPECT_EQ(estadosC, l({"MG"}));
    EXPECT_EQ(estadosTodos, estados);
}

// A state tab whose state leaves the list under a new letter goes back to "all".
TEST_F(Busca, AStateTabThatLeavesTheListFallsBackToAll) {
    QStringList codes;
    int estado = -1;
    busca(hospedes(), [&](TBuscWin& w) {
        esperaAbas(w);
        escolheAba(w.PagD, u8("SP"));
        escolheAba(w.PagS, u8("C"));
        estado = w.PagD->currentIndex();
        codes = coluna(w, "HOS_CODHOSPEDE");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(estado, 0);
    codes.sort();
    EXPECT_EQ(codes, l({"000008", "000009"}));
}

TEST_F(Busca, IncrementalSearch) {
    QStringList mensagens;
    busca(hospedes(), [&](TBuscWin& w) {
        esperaAbas(w);
        // Two characters never search; blanks never do.
        w.Edit->setText(u8("ab"));
        EXPECT_FALSE(w.BuscTimer->isActive());
        w.Edit->setText(u8("   "));
        EXPECT_FALSE(w.BuscTimer->isActive());
        // The third character arms the timer; deleting back to two disarms it.
        w.Edit->setText(u8("bru"));
        EXPECT_TRUE(w.BuscTimer->isActive());
        EXPECT_EQ(w.BuscTimer->interval(), 1000);
        w.Edit->setText(u8("br"));
        EXPECT_FALSE(w.BuscTimer->isActive());
        w.Edit->setText(u8("bru"));
        w.BuscWinTimerTimer();
        EXPECT_FALSE(w.BuscTimer->isActive());
        EXPECT_EQ(atual(w, "HOS_HOSPEDE"), u8("Bruno Dias"));

        // Found outside the letter tab: every tab back to "all", the record current.
        escolheAba(w.PagS, u8("A"));
        escolheAba(w.PagD, u8("SP"));
        w.Edit->setText(u8("Davi"));
        w.BuscWinTimerTimer();
        EXPECT_EQ(w.PagS->currentIndex(), 0);
        EXPECT_EQ(w.PagD->currentIndex(), 0);
        EXPECT_FALSE(w.gridShowsQuery());
        EXPECT_EQ(atual(w, "HOS_CODHOSPEDE"), u8("000012"));

        // Not found: silent from the timer, told by "&Procurar".
        w.Edit->setText(u8("Zeca"));
        w.BuscWinTimerTimer();
        EXPECT_TRUE(dialogs().messagesShown().isEmpty());
        dialogs().answerMessage(qv::dlg::Ok);
        w.ButP->click();

        // An empty box: asked for a text, and the box has the focus.
        w.Combo2->setFocus();
        w.Edit->clear();
        dialogs().answerMessage(qv::dlg::Ok);
        w.ButP->click();
        EXPECT_EQ(w.focusWidget(), w.Edit);

        // An empty listing.
        escolheAba(w.PagS, u8("Z"));
        EXPECT_EQ(w.recordCount(), 0);
        w.Edit->setText(u8("Ana"));
        dialogs().answerMessage(qv::dlg::Ok);
        w.ButP->click();
        mensagens = dialogs().messagesShown();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(mensagens,
              l({"Nenhum registro foi encontrado!", "Digite o texto que deseja procurar na tabela!",
                 "Nenhum registro foi encontrado!"}));
}

TEST_F(Busca, NoPromptOpensTheWindowByItself) {
    bool armado = true;
    busca(hospedes(), [&](TBuscWin& w) {
        armado = w.BuscTimer->isActive();
        esperaAbas(w);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(armado);
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
}

// The companies' listing has no period: a ticked period stops restricting and comes back with
// the persons' listing. A start after the end moves the end to the day after the start.
TEST_F(Busca, TheListingAndThePeriod) {
    QStringList comPeriodo, empresas, pessoasDeNovo;
    bool periodoVisivel = true, periodoDeVolta = false;
    QDate fim;
    busca({.Tabela = &dm.TBHosp, .Tipo = u8("Cliente"), .DataChecked = true}, [&](TBuscWin& w) {
        esperaAbas(w);
        w.Data1->setDate(QDate(1970, 1, 1));
        w.Data2->setDate(QDate(1985, 12, 31));
        escolheAba(w.PagI, u8("BRASIL"));  // query mode
        comPeriodo = coluna(w, "HOS_CODHOSPEDE");
        w.RadioGroupButtons->button(1)->click();
        periodoVisivel = !w.CheckData->isHidden();
        empresas = coluna(w, "HOS_CODHOSPEDE");
        w.RadioGroupButtons->button(0)->click();
        periodoDeVolta = !w.CheckData->isHidden() && w.CheckData->isChecked();
        pessoasDeNovo = coluna(w, "HOS_CODHOSPEDE");
        w.Data1->setDate(QDate(1990, 6, 1));
        w.Data2->setDate(QDate(1980, 1, 1));
        w.ButA->click();
        fim = w.Data2->date();
        return int(QDialog::Rejected);
    });
    comPeriodo.sort();
    empresas.sort();
    pessoasDeNovo.sort();
    EXPECT_EQ(comPeriodo, l({"000001", "000002", "000004"}));
    EXPECT_FALSE(periodoVisivel);
    EXPECT_EQ(empresas, l({"000005"}));  // the company of Brazil, birth date or not
    EXPECT_TRUE(periodoDeVolta);
    EXPECT_EQ(pessoasDeNovo, comPeriodo);
    EXPECT_EQ(fim, QDate(1990, 6, 2));
}

// A guest search keeps the search-by choice across searches; a closings search goes back to its
// first item at every search.
TEST_F(Busca, TheSearchByChoiceAcrossSearches) {
    QString deHospedes, fechamentos;
    busca(hospedes(), [&](TBuscWin& w) {
        esperaAbas(w);
        w.Combo1->setCurrentIndex(w.Combo1->findText(u8("Telefone")));
        escolheAba(w.PagS, u8("C"));
        deHospedes = w.Combo1->currentText() + u8("|") + w.columnTitles().first();
        return int(QDialog::Rejected);
    });
    dm.QryTBFechEntr.open();
    busca({.Tabela = &dm.QryTBFechEntr, .Tipo = u8("Fechamento")}, [&](TBuscWin& w) {
        esperaAbas(w);
        w.Combo1->setCurrentIndex(w.Combo1->findText(u8("Apartamento")));
        w.Combo2->setCurrentIndex(2);
        fechamentos = w.Combo1->currentText() + u8("|") + w.columnTitles().first();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(deHospedes, u8("Telefone|Telefone"));
    EXPECT_EQ(fechamentos, u8("Nome do Hóspede|Nome do Hóspede"));
}

// The search-by column: the code column moves to the front and limits the box to the code's
// width; the search then runs on codes.
TEST_F(Busca, SearchByTheCodeColumn) {
    QStringList titulos, itens;
    int limite = 0;
    QString rotulo, achado;
    busca(hospedes(1), [&](TBuscWin& w) {
        esperaAbas(w);
        titulos = w.columnTitles();
        limite = w.Edit->maxLength();
        rotulo = w.PesqLabel->text();
        for (int i = 0; i < w.Combo1->count(); ++i) itens << w.Combo1->itemText(i);
        w.Edit->setText(u8("000009"));
        w.BuscWinTimerTimer();
        achado = atual(w, "HOS_HOSPEDE");
        return int(QDialog::Rejected);
    });
    ASSERT_FALSE(titulos.isEmpty());
    EXPECT_EQ(titulos.first(), u8("Código do Hóspede"));
    EXPECT_EQ(limite, 6);
    EXPECT_EQ(rotulo, u8("Pes&quisar caracteres por: Código do Hóspede"));
    EXPECT_EQ(itens, l({"Nome do Hóspede", "Código do Hóspede", "RG", "CPF", "Profissão",
                        "Telefone", "Endereço", "Bairro", "Cidade", "CEP"}));
    EXPECT_EQ(achado, u8("Carla Mendes"));
}

TEST_F(Busca, OkCancelAndTheStatusLine) {
    dm.TBHosp.open();
    dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), u8("000003"));
    QStringList titulos;
    const bool ok = busca(hospedes(), [&](TBuscWin& w) {
        esperaAbas(w);
        qv::models::DatasetModel* m = w.NJGrid->datasetModel();
        m->setMarked(0, true);
        m->setMarked(1, true);
        titulos << w.windowTitle();
        m->setMarked(0, false);
        titulos << w.windowTitle();
        m->markAll();
        titulos << w.windowTitle();
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000007"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000007"));
    EXPECT_FALSE(dm.TBHosp.filtered());
    EXPECT_EQ(titulos, l({"Registros na listagem: 9. Registros selecionados: 2",
                          "Registros na listagem: 9. Registros selecionados: 1",
                          "Registros na listagem: 9. Registros selecionados: 9"}));

    // Cancel: false, the dataset back where it was, the list of codes untouched.
    comp.CodList = l({"000001"});
    EXPECT_FALSE(busca(hospedes(), [&](TBuscWin& w) {
        esperaAbas(w);
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000012"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(comp.CodList, l({"000001"}));
}

// Several guests: the codes of the marked rows; with none marked, the current row's.
TEST_F(Busca, MultiChoiceCollectsTheMarkedCodes) {
    comp.MultiChoice = true;
    NewBuscWinArgs args = hospedes();
    args.MultReg = true;
    bool semBotoes = false, okJa = false;
    EXPECT_TRUE(busca(args, [&](TBuscWin& w) {
        semBotoes = !w.UserButton1 && !w.UserButton2;
        okJa = w.ButO->isEnabled() && w.PagS->count() == 1;
        qv::models::DatasetModel* m = w.NJGrid->datasetModel();
        m->setMarked(1, true);
        m->setMarked(3, true);
        return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(semBotoes);
    EXPECT_TRUE(okJa);
    EXPECT_EQ(comp.CodList, l({"000002", "000004"}));

    EXPECT_TRUE(busca(args, [&](TBuscWin& w) {
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000008"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(comp.CodList, l({"000008"}));
}

// A search opened from the guest record window opened from a search takes slot 2; a third one
// answers false; the outer window works again once the inner one is closed.
TEST_F(Busca, NestedSearchesTakeTheSecondSlot) {
    dm.TBHosp.open();
    int interna = 0, janelas = 0;
    bool terceira = true;
    QStringList codesDepois;
    std::function<int(TBuscWin&)> fill = [&](TBuscWin& w) -> int {
        if (comp.WinAtivo == 2) {
            interna = w.setup().slot;
            EXPECT_EQ(comp.BuscWin(2), &w);
            EXPECT_EQ(w.PagI->objectName(), u8("PagI2"));
            janelas = int(dialogs().shownOfKind(u8("window")).size());
            terceira = comp.NewBuscWin(hospedes());
            EXPECT_EQ(int(dialogs().shownOfKind(u8("window")).size()), janelas);
            return int(QDialog::Rejected);
        }
        esperaAbas(w);
        dialogs().answerChoice(u8("TypeCadPeople"), 0);
        dialogs().onExec(u8("EditRegHosp"), [](QDialog& d) {
            d.findChild<QPushButton*>(u8("nbProcurar"))->click();
            return int(QDialog::Rejected);
        });
        w.UserButton1->click();
        EXPECT_EQ(comp.WinAtivo, 1);
        EXPECT_EQ(comp.BuscWinAtivo(), &w);
        escolheAba(w.PagS, u8("B"));
        codesDepois = coluna(w, "HOS_CODHOSPEDE");
        return int(QDialog::Rejected);
    };
    busca(hospedes(), fill);
    EXPECT_EQ(interna, 2);
    EXPECT_FALSE(terceira);
    EXPECT_EQ(codesDepois, l({"000007"}));
    EXPECT_EQ(comp.WinAtivo, 0);
}

// The guest register's search: it starts from the register's guest and kind; nobody chosen puts
// the register back on its guest; the register keeps its own filter.
TEST_F(Busca, TheGuestRegistersSearchButton) {
    dm.TBHosp.setFilter(DMRegisters::FiltroHospPessoas);
    dm.TBHosp.setFiltered(true);
    dm.TBHosp.open();
    dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), u8("000008"));
    struct Caso {
        int answer;
        const char* after;
    };
    for (const Caso& c : {Caso{QDialog::Rejected, "000008"}, Caso{QDialog::Accepted, "000002"}}) {
        int listagem = -1;
        QString inicio;
        dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
            auto& w = static_cast<TBuscWin&>(d);
            listagem = w.RadioGroupButtons->checkedId();
            inicio = atual(w, "HOS_HOSPEDE");
            w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000002"));
            return c.answer;
        });
        dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), u8("000008"));
        comp.NavProcurarHospCliClick(&dm.DsTBHosp);
        EXPECT_EQ(listagem, 0);
        EXPECT_EQ(inicio, u8("Carlos Pereira"));
        EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8(c.after));
        EXPECT_EQ(dm.TBHosp.filter(), DMRegisters::FiltroHospPessoas);
    }
}

// The client register's search: over the guests, starting from the client's name; the client
// of the guest chosen becomes current, and the guests' table is closed again.
TEST_F(Busca, TheClientRegistersSearchButton) {
    client("000008", "Carlos Pereira");
    client("000002", "Antonio Lima");
    dm.TBCli.open();
    dm.TBCli.locate(u8("CODIGO"), u8("000008"));
    QString inicio;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<TBuscWin&>(d);
        inicio = atual(w, "HOS_CODHOSPEDE");
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000002"));
        return int(QDialog::Accepted);
    });
    comp.NavProcurarHospCliClick(&dm.DsTBCli);
    EXPECT_EQ(inicio, u8("000008"));
    EXPECT_EQ(dm.TBCli.field(u8("CODIGO")).asString(), u8("000002"));
    EXPECT_FALSE(dm.TBHosp.active());
}

// The guest of a reservation chosen in the search window.
TEST_F(Busca, TheReservationsGuestPicker) {
    reservation("000001", "000001", "000003");
    dm.TBRes.open();
    QString inicio;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<TBuscWin&>(d);
        inicio = atual(w, "HOS_CODHOSPEDE");
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000009"));
        return int(QDialog::Accepted);
    });
    comp.LookupComboHosp1ButtonClick(u8("LookupComboHosp2"));
    EXPECT_EQ(inicio, u8("000003"));
    EXPECT_TRUE(dm.TBRes.isEditing());
    EXPECT_EQ(dm.TBRes.field(u8("RES_CODHOSPEDE")).asString(), u8("000009"));
    dm.TBRes.cancel();
}

// A legal person as the starting record starts the listing on companies.
TEST_F(Busca, ACompanyStartsTheListingOnCompanies) {
    struct Caso {
        bool fechamento;  // a closing, whose guest decides
        const char* codigo;
        int listing;
    };
    for (const Caso& c : {Caso{false, "000005", 1}, Caso{false, "000001", 0},
                          Caso{true, "000004", 1}, Caso{true, "000001", 0}}) {
        SCOPED_TRACE(c.codigo);
        int listagem = -1;
        QString atualCode;
        NewBuscWinArgs a = hospedes();
        if (c.fechamento) {
            dm.QryTBFechEntr.open();
            a.Tabela = &dm.QryTBFechEntr;
            a.Tipo = u8("Fechamento");
        }
        a.Codigo = u8(c.codigo);
        busca(a, [&](TBuscWin& w) {
            listagem = w.RadioGroupButtons->checkedId();
            atualCode = atual(w, c.fechamento ? "ENT_CODENTRADA" : "HOS_CODHOSPEDE");
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(listagem, c.listing);
        EXPECT_EQ(atualCode, u8(c.codigo));
    }
}

TEST_F(Busca, AltKeysAndTheClosedWindowWhileTabsLoad) {
    busca({.Tabela = &dm.TBHosp, .Tipo = u8("Cliente"), .DataChecked = false}, [&](TBuscWin& w) {
        auto alt = [&](Qt::Key k) {
            QKeyEvent e(QEvent::KeyPress, k, Qt::AltModifier);
            QApplication::sendEvent(w.NJGrid, &e);
        };
        // F4 is swallowed and Esc does nothing until the tabs are there.
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
        QApplication::sendEvent(w.NJGrid, &f4);
        EXPECT_TRUE(f4.isAccepted());
        w.reject();
        EXPECT_EQ(w.result(), 0);
        alt(Qt::Key_Q);
        EXPECT_EQ(w.focusWidget(), w.Edit);
        alt(Qt::Key_N);
        EXPECT_EQ(w.focusWidget(), w.Combo2);
        alt(Qt::Key_M);  // the dates are off
        EXPECT_EQ(w.focusWidget(), w.Combo2);
        w.CheckData->click();
        alt(Qt::Key_M);
        EXPECT_EQ(w.focusWidget(), w.Data1);
        alt(Qt::Key_S);
        EXPECT_EQ(w.focusWidget(), w.Data2);
        esperaAbas(w);
        return int(QDialog::Rejected);
    });
}

// The user buttons whose targets come later stay disabled; installed, they run by name.
TEST_F(Busca, UserButtonsRunTheirTargetsByName) {
    // The guests' report options taken away, as before they were built; the closings' edit and
    // reports are there.
    comp.RegistraAcao(CompSearch::Alvos::BuscHospUserButton2Click, {});
    ASSERT_FALSE(comp.AcaoDisponivel(CompSearch::Alvos::BuscHospUserButton2Click));
    ASSERT_TRUE(comp.AcaoDisponivel(CompSearch::Alvos::BuscFechEntrUserButton1Click));
    ASSERT_TRUE(comp.AcaoDisponivel(CompSearch::Alvos::BuscFechEntrUserButton2Click));
    bool hosp2 = true;
    busca(hospedes(0), [&](TBuscWin& w) {
        esperaAbas(w);
        hosp2 = w.UserButton2->isEnabled();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(hosp2);

    dm.QryTBFechEntr.open();
    NewBuscWinArgs a{.Tabela = &dm.QryTBFechEntr,
                     .Tipo = u8("Fechamento"),
                     .Relatorio = u8("&Relatórios"),
                     .DataChecked = false};
    bool antes1 = false, antes2 = false;
    QString legenda;
    busca(a, [&](TBuscWin& w) {
        esperaAbas(w);
        antes1 = w.UserButton1->isEnabled();
        antes2 = w.UserButton2->isEnabled();
        legenda = w.UserButton1->text();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(antes1);
    EXPECT_TRUE(antes2);
    EXPECT_EQ(legenda, u8("&Editar"));

    QStringList chamadas;
    comp.RegistraAcao(CompSearch::Alvos::BuscFechEntrUserButton1Click, [&] {
        chamadas << u8("editar:") + comp.GetActiveDataSet()->field(u8("ENT_CODENTRADA")).asString();
    });
    comp.RegistraAcao(CompSearch::Alvos::BuscFechEntrUserButton2Click,
                      [&] { chamadas << u8("relatorios"); });
    dm.QryTBFechEntr.open();
    busca(a, [&](TBuscWin& w) {
        esperaAbas(w);
        EXPECT_TRUE(w.UserButton1->isEnabled());
        w.gridDataSet()->locate(u8("ENT_CODENTRADA"), u8("000002"));
        w.UserButton1->click();
        dialogs().answerMessage(qv::dlg::Ok);
        w.Combo2->setCurrentIndex(4);  // by checkout, in query mode
        EXPECT_TRUE(escolheAba(w.PagS, u8("Q")));
        EXPECT_EQ(w.recordCount(), 0);
        w.UserButton2->click();  // an empty listing
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(chamadas, l({"editar:000002"}));
    EXPECT_EQ(dialogs().messagesShown(), l({"A lista esta vazia!"}));
}

// Billing records: user button 1 opens the window the record asks for.
TEST_F(Busca, BillingUserButtonOneFollowsTheRecord) {
    QStringList chamadas;
    comp.RegistraAcao(CompSearch::Alvos::EditRegEntrCobr, [&] { chamadas << u8("com data"); });
    comp.RegistraAcao(CompSearch::Alvos::EditRegEntrCobrCBXDLL, {});
    dm.TBCobr.open();
    bool semData = true;
    busca({.Tabela = &dm.TBCobr, .Tipo = u8("Cobranca"), .Relatorio = u8("&Emissão"), .PesJur = 1},
          [&](TBuscWin& w) {
              EXPECT_EQ(coluna(w, "NomeSacado"), l({"Bruno Dias"}));
              EXPECT_TRUE(w.UserButton1->isEnabled());
              w.UserButton1->click();
              w.RadioGroupButtons->button(0)->setChecked(true);
              w.ButA->click();
              semData = w.UserButton1->isEnabled();  // EditRegEntrCobrCBXDLL is not there
              return int(QDialog::Rejected);
          });
    EXPECT_EQ(chamadas, l({"com data"}));
    EXPECT_FALSE(semData);
}

TEST_F(Busca, SimpleLookupVariants) {
    // Guests: the lookup window, searching on the code first with Coluna 1.
    comp.RegIniCtrl.writeString(u8("Config"), u8("SearchHosp"), u8("1"));
    QString titulo, primeira;
    dialogs().onExec(u8("BuscHosp"), [&](QDialog& d) {
        auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
        titulo = d.windowTitle();
        primeira = dlg.columns().first().first;
        dlg.dataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000010"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(comp.NewBuscWin(hospedes(1)));
    EXPECT_EQ(titulo, u8("Selecione o Cliente"));
    EXPECT_EQ(primeira, u8("HOS_CODHOSPEDE"));
    EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000010"));

    // Closings: the period first, then the closings whose exit lies in it.
    comp.RegIniCtrl.writeString(u8("Config"), u8("SearchFech"), u8("1"));
    NewBuscWinArgs a{.Tabela = &dm.QryTBFechEntr, .Tipo = u8("Fechamento")};
    dialogs().answerExec(u8("DateTimeDialog"), QDialog::Rejected);
    EXPECT_FALSE(comp.NewBuscWin(a));
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).size() == 2);  // no closings list

    QStringList janelas, codes;
    dialogs().onExec(u8("DateTimeDialog"), [&](QDialog& d) {
        janelas << d.windowTitle();
        d.findChild<QDateEdit*>(u8("DataInicial"))->setDate(QDate(2024, 3, 1));
        d.findChild<QTimeEdit*>(u8("HoraInicial"))->setTime(QTime(0, 0));
        d.findChild<QDateEdit*>(u8("DataFinal"))->setDate(QDate(2024, 3, 5));
        d.findChild<QTimeEdit*>(u8("HoraFinal"))->setTime(QTime(11, 0));
        d.done(QDialog::Accepted);  // the dialog writes the period
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
        janelas << d.windowTitle();
        auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
        for (dlg.dataSet()->first(); !dlg.dataSet()->eof(); dlg.dataSet()->next())
            codes << dlg.dataSet()->field(u8("ENT_CODENTRADA")).asString();
        return int(QDialog::Rejected);
    });
    const QString sql = dm.QryTBFechEntr.sql();
    EXPECT_FALSE(comp.NewBuscWin(a));
    EXPECT_EQ(janelas, l({"Intervalo de Tempo", "Listagem de Fechamentos"}));
    EXPECT_EQ(codes, l({"000002", "000001"}));
    EXPECT_EQ(dm.QryTBFechEntr.sql(), sql);
    EXPECT_FALSE(dm.MDateTime.active());
}

// The letter tab is a range on the name's search key, which the name index serves.
TEST_F(Busca, TheLetterTabUsesTheNameIndex) {
    qv::search::Criteria c;
    c.letter = u8("A");
    const qv::search::Sql q = qv::search::gridQuery(c);
    qv::db::Statement st(conn(), u8("EXPLAIN QUERY PLAN ") + q.text);
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it) st.bind(it.key(), it.value());
    QString plan;
    while (st.step()) plan += st.value(3).toString() + u8("\n");
    EXPECT_TRUE(plan.contains(u8("QV_HOSPEDE_BUSCA"))) << plan.toStdString();
}

// The window's country and state tabs are read from an index each, not from the guests' rows.
TEST_F(Busca, TheTabListsAreReadFromTheirIndexes) {
    qv::search::Criteria guests;
    guests.kind = qv::search::Kind::Guests;
    for (const auto& [q, index] :
         {std::pair{qv::search::countryList(), "COVERING INDEX QV_HOSPEDE_PAIS"},
          std::pair{qv::search::stateList(guests), "COVERING INDEX QV_HOSPEDE_ESTADO"}}) {
        qv::db::Statement st(conn(), u8("EXPLAIN QUERY PLAN ") + q.text);
        QString plan;
        while (st.step()) plan += st.value(3).toString() + u8("\n");
        EXPECT_TRUE(plan.contains(QLatin1String(index))) << plan.toStdString();
    }
}
