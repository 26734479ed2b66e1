// The administration windows of the users component: users and profiles register, rights
// editor, log viewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <vector>

#include "UcFixture.h"
#include "data/schema/Schema.h"
#include "platform/system/Clock.h"

namespace {

using qv::uc::ItemMenu;
using uctest::escreve;

// Finds a button by object name and clicks it. The assertions are inside a void helper, so a
// missing or disabled button records a fatal failure and returns from this helper only; the
// calling test goes on.
void clica(QDialog& d, const char* nome) {
    auto* b = d.findChild<QAbstractButton*>(QLatin1String(nome));
    ASSERT_NE(b, nullptr) << nome;
    ASSERT_TRUE(b->isEnabled()) << nome;
    b->click();
}

QString texto(QDialog& d, const char* nome) {
    auto* e = d.findChild<QLineEdit*>(QLatin1String(nome));
    return e ? e->text() : QStringLiteral("<none>");
}

// Selects the row of a list whose first cell reads that text.
void selecionaLinha(QDialog& d, const char* lista, const QString& primeiraColuna) {
    // Scans the rows from the top and selects the first one whose column 0 matches. Each row must
    // have an item in column 0, because its text is read with no null check.
    auto* t = d.findChild<QTableWidget*>(QLatin1String(lista));
    ASSERT_NE(t, nullptr) << lista;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == primeiraColuna) {
            t->selectRow(r);
            return;
        }
    // Reached only when no row matched. FAIL is fatal but, as in clica, it leaves only this
    // helper.
    FAIL() << "no row " << primeiraColuna.toStdString() << " in " << lista;
}

// A main menu, a pop-up menu, and what the component applied onto them.
class AlvoFalso : public qv::uc::UCAlvo {
public:
    // Returns a fixed menu layout. Judging by the rights-editor test, the first field is matched
    // against the tree item's tooltip, the third names the parent item (empty at the top), and the
    // fourth names the menu the item hangs on. Everything sits on MainMenu except CheckIn, which
    // is on a pop-up menu. RelHospLista is three levels deep, so cascades through two ancestors
    // can be checked.
    QList<ItemMenu> ItensMenu() const override {
        const QString mm = QStringLiteral("MainMenu");
        return {
            {QStringLiteral("Cadastros"), QStringLiteral("Cadastros"), {}, mm},
            {QStringLiteral("Hospede1"), QStringLiteral("Hóspedes"), QStringLiteral("Cadastros"),
             mm},
            {QStringLiteral("Apartamento1"), QStringLiteral("Apartamentos"),
             QStringLiteral("Cadastros"), mm},
            {QStringLiteral("Relatorios"), QStringLiteral("Relatórios"), {}, mm},
            {QStringLiteral("RelHosp"), QStringLiteral("Hospedagem"), QStringLiteral("Relatorios"),
             mm},
            {QStringLiteral("RelHospLista"), QStringLiteral("Listagem"), QStringLiteral("RelHosp"),
             mm},
            {QStringLiteral("CheckIn"),
             QStringLiteral("Check In"),
             {},
             QStringLiteral("PopupQuartos")},
        };
    }
    // Keeps only the last value given for each item, so after an action the map holds the final
    // state the component pushed for it.
    void AplicaDireito(const QString& item, bool temDireito) override {
        aplicados[item] = temDireito;
    }
    // Tests clear this after logging in, so only what a later call applies is seen.
    QMap<QString, bool> aplicados;
};

// Each test gets fresh tables and a component whose menu target is the member alvo. The base
// TearDown resets uc before the fixture's members are destroyed, so the component never outlives
// the target it points to.
class AdminTest : public uctest::UcTest {
protected:
    void SetUp() override {
        UcTest::SetUp();
        // The tables must exist before novoUsuario or any other helper writes user or rights rows.
        uc->CriaTabelas();
        uc->Alvo = &alvo;
    }

    // Reads the raw stored password text. Tests use it to show that it is not the plain password
    // and that a refused edit left it unchanged.
    QString senhaGuardada(qint64 id) {
        return db
            ->scalar(QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCIdUser = ?"), {id})
            .toString();
    }
    // Every later insert or delete on UCTabRights, kept as "+item" / "-item".
    void registraEscritasDeDireitos() {
        // An update is logged as '*', so a test that expects only '+' and '-' entries also proves
        // that no row was updated in place. Being TEMP, the table and triggers are not written to
        // the database file.
        db->execScript(QStringLiteral(
            "CREATE TEMP TABLE escritas (quem INTEGER, o TEXT);"
            "CREATE TEMP TRIGGER escr_ins AFTER INSERT ON main.UCTabRights BEGIN "
            "INSERT INTO escritas VALUES (NEW.UCIdUser, '+' || NEW.UCCompName); END;"
            "CREATE TEMP TRIGGER escr_del AFTER DELETE ON main.UCTabRights BEGIN "
            "INSERT INTO escritas VALUES (OLD.UCIdUser, '-' || OLD.UCCompName); END;"
            "CREATE TEMP TRIGGER escr_upd AFTER UPDATE ON main.UCTabRights BEGIN "
            "INSERT INTO escritas VALUES (NEW.UCIdUser, '*' || NEW.UCCompName); END"));
    }
    // Collects the logged writes into a set. Order and repeats are lost, so tests can prove which
    // items were written but not how many times.
    QSet<QString> escritas() {
        QSet<QString> out;
        qv::db::Statement q(*db, QStringLiteral("SELECT o FROM escritas"));
        while (q.step()) out.insert(q.value(0).toString());
        return out;
    }
    // Grants each listed item to the given id, which may be a user or a profile, through the
    // component itself.
    void daDireitos(qint64 id, const QStringList& itens) {
        for (const QString& i : itens) uc->AddRight(id, i, true);
    }
    // Builds a set so expected and actual rights can be compared regardless of order.
    static QSet<QString> conjunto(const QStringList& l) {
        return QSet<QString>(l.begin(), l.end());
    }

    AlvoFalso alvo;
};

// ---------------------------------------------------------------- register

TEST_F(AdminTest, RegisterCreatesProfileAndUserWithHashedPasswordToChange) {
    // Filled inside the dialog script from the profile row's UserRole data. It is checked after
    // the window has closed.
    qint64 idPerfil = 0;
    QStringList avisos;
    // Records each notice as "kind:login", so a test can tell which accounts were announced and
    // with what kind.
    uc->MailUserControl = [&](qv::uc::UserControl::Aviso aviso, const qv::uc::Usuario& u) {
        avisos << QString::number(int(aviso)) + QLatin1Char(':') + u.login;
    };
    // Drives the register window and then returns Rejected to close it. Rows saved while it was
    // open stay, since the checks after ShowUserRegister read them back from the database.
    dialogs().onExec(QStringLiteral("UCCadastroUsuarios"), [&](QDialog& d) {
        auto* abas = d.findChild<QTabWidget*>(QStringLiteral("AbasCadastro"));
        EXPECT_NE(abas, nullptr);
        if (!abas) return int(QDialog::Rejected);
        // The password button starts disabled while the user list is empty. It is enabled once a
        // user has been added.
        EXPECT_FALSE(d.findChild<QAbstractButton*>(QStringLiteral("BtnSenha"))->isEnabled());

        // A profile: its window asks for the name only.
        abas->setCurrentIndex(1);
        // Registered inside the outer script, so it answers the window that the next BtnIncluir
        // opens. A profile's window must have no login or password fields.
        dialogs().onExec(QStringLiteral("UCUsuarioDialog"), [](QDialog& p) {
            EXPECT_EQ(p.findChild<QLineEdit*>(QStringLiteral("EditLogin")), nullptr);
            EXPECT_EQ(p.findChild<QLineEdit*>(QStringLiteral("EditSenha")), nullptr);
            escreve(p, "EditNome", QStringLiteral("Recepção"));
            clica(p, "BtnOK");
            // Returns what BtnOK left as the result, so a refused OK shows up as not Accepted.
            return p.result();
        });
        clica(d, "BtnIncluir");
        auto* perfis = d.findChild<QTableWidget*>(QStringLiteral("ListaPerfis"));
        EXPECT_EQ(perfis->rowCount(), 1);
        // The profile row carries its id in UserRole. That id is later compared with the user's
        // profile.
        idPerfil = perfis->item(0, 0)->data(Qt::UserRole).toLongLong();

        // A user of that profile.
        abas->setCurrentIndex(0);
        // Scripted again before the second BtnIncluir, so the user window gets its own answers.
        dialogs().onExec(QStringLiteral("UCUsuarioDialog"), [](QDialog& u) {
            escreve(u, "EditNome", QStringLiteral("Maria d'Ávila"));
            escreve(u, "EditLogin", QStringLiteral("maria"));
            escreve(u, "EditEmail", QStringLiteral("maria@hotel.test"));
            auto* perfil = u.findChild<QComboBox*>(QStringLiteral("ComboPerfil"));
            // The combo holds one "none" entry plus the single profile.
            EXPECT_EQ(perfil->count(), 2);  // none + the profile
            perfil->setCurrentIndex(perfil->findText(QStringLiteral("Recepção")));
            escreve(u, "EditSenha", QStringLiteral("s3gredo"));
            escreve(u, "EditConfirma", QStringLiteral("s3gredo"));
            clica(u, "BtnOK");
            return u.result();
        });
        clica(d, "BtnIncluir");
        auto* usuarios = d.findChild<QTableWidget*>(QStringLiteral("ListaUsuarios"));
        EXPECT_EQ(usuarios->rowCount(), 1);
        // Column 1 of the user list shows the login and column 3 shows the profile's name.
        EXPECT_EQ(usuarios->item(0, 1)->text(), QStringLiteral("maria"));
        EXPECT_EQ(usuarios->item(0, 3)->text(), QStringLiteral("Recepção"));
        EXPECT_TRUE(d.findChild<QAbstractButton*>(QStringLiteral("BtnSenha"))->isEnabled());
        return int(QDialog::Rejected);
    });
    uc->ShowUserRegister();

    // The id from the list must name a stored row of type 'P'.
    const auto perfil = uc->BuscaUsuario(idPerfil);
    ASSERT_TRUE(perfil);
    EXPECT_EQ(perfil->tipo, QLatin1Char('P'));
    const auto maria = uc->BuscaLogin(QStringLiteral("maria"));
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->nome, QStringLiteral("Maria d'Ávila"));
    EXPECT_EQ(maria->perfil, idPerfil);
    // A password typed in the register must be changed at the next login. novoUsuario, by
    // contrast, writes a stored password directly so that its users need no change.
    EXPECT_TRUE(maria->trocarSenha);
    const QString guardada = senhaGuardada(maria->id);
    EXPECT_NE(guardada, QStringLiteral("s3gredo"));
    // Confere checks the plain text against the stored hash, which must differ from the plain
    // text.
    EXPECT_TRUE(qv::uc::senha::Confere(QStringLiteral("s3gredo"), guardada));
    // A successful register shows no warning at all.
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
    // Only the user's account is announced, not the profile.
    EXPECT_EQ(avisos,
              QStringList{QString::number(int(qv::uc::UserControl::Aviso::AdicionaUsuario)) +
                          QStringLiteral(":maria")});
}

// Each case must be refused with exactly one warning. The typed name, login and confirmation must
// stay in the window, and nothing may be written.
TEST_F(AdminTest, RefusedNewUserKeepsWhatWasTypedAndWritesNothing) {
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("x"));
    struct Caso {
        const char* login;
        const char* senha;
        const char* confirma;
        const char* mensagem;
    };
    // "ANA" is refused against the existing "ana", so logins are compared without regard to case.
    // A password of spaces alone counts as empty. Each case is built so that a single check fails.
    const Caso casos[] = {
        {"ANA", "abc", "abc", "Este login já está cadastrado!"},
        {"bruno", "abc", "abd", "A confirmação não confere com a senha digitada."},
        {"bruno", "  ", "  ", "Digite a senha do usuário."},
        {"", "abc", "abc", "Informe o login!"},
    };
    // Ana's stored password is taken before the loop, so each case can show it was left alone.
    const QString antes = senhaGuardada(ana);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Clears earlier warnings so that messagesShown holds only this case's.
        dialogs().clearShown();
        // One Ok is queued per case, matching the single warning each case expects.
        dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
        dialogs().onExec(QStringLiteral("UCCadastroUsuarios"), [&](QDialog& d) {
            dialogs().onExec(QStringLiteral("UCUsuarioDialog"), [&](QDialog& u) {
                escreve(u, "EditNome", QStringLiteral("Bruno"));
                escreve(u, "EditLogin", QString::fromUtf8(c.login));
                escreve(u, "EditSenha", QString::fromUtf8(c.senha));
                escreve(u, "EditConfirma", QString::fromUtf8(c.confirma));
                clica(u, "BtnOK");
                // After a refused OK the window stays open and is not Accepted.
                EXPECT_NE(u.result(), int(QDialog::Accepted));
                EXPECT_EQ(texto(u, "EditNome"), QStringLiteral("Bruno"));
                EXPECT_EQ(texto(u, "EditLogin"), QString::fromUtf8(c.login));
                EXPECT_EQ(texto(u, "EditConfirma"), QString::fromUtf8(c.confirma));
                return int(QDialog::Rejected);
            });
            clica(d, "BtnIncluir");
            return int(QDialog::Rejected);
        });
        uc->ShowUserRegister();
        EXPECT_EQ(dialogs().messagesShown(), QStringList{QString::fromUtf8(c.mensagem)});
        // Only Ana's row exists, so no refused case wrote a user.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsers")), 1);
        EXPECT_EQ(senhaGuardada(ana), antes);
    }
}

TEST_F(AdminTest, PasswordButtonSetsAHashThatMustChangeAtNextLogin) {
    // novoUsuario stores a password that needs no change, so the later change flag comes from the
    // password button alone.
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("velha"));
    ASSERT_FALSE(uc->BuscaUsuario(ana)->trocarSenha);
    std::vector<qv::uc::UserControl::Aviso> avisos;
    uc->MailUserControl = [&](qv::uc::UserControl::Aviso aviso, const qv::uc::Usuario&) {
        avisos.push_back(aviso);
    };
    // One Ok for the single mismatch warning of the first attempt.
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    // Counts the script's runs. A value of 1 shows the refused attempt did not close and reopen
    // the window.
    int tentativas = 0;
    dialogs().onExec(QStringLiteral("UCCadastroUsuarios"), [&](QDialog& d) {
        dialogs().onExec(QStringLiteral("UCDefineSenha"), [&](QDialog& s) {
            escreve(s, "EditSenha", QStringLiteral("nova1"));
            escreve(s, "EditConfirma", QStringLiteral("nova2"));
            // The mismatched confirmation is refused and the window stays open, so the same window
            // can be filled in again.
            clica(s, "BtnOK");  // refused: the window stays
            ++tentativas;
            EXPECT_NE(s.result(), int(QDialog::Accepted));
            escreve(s, "EditConfirma", QStringLiteral("nova1"));
            clica(s, "BtnOK");
            return s.result();
        });
        selecionaLinha(d, "ListaUsuarios", QStringLiteral("Ana"));
        clica(d, "BtnSenha");
        return int(QDialog::Rejected);
    });
    uc->ShowUserRegister();
    // The password window opened once even though OK was clicked twice.
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{QStringLiteral("A confirmação não confere com a senha digitada.")});
    const QString guardada = senhaGuardada(ana);
    EXPECT_TRUE(qv::uc::senha::Confere(QStringLiteral("nova1"), guardada));
    // The stored text must not contain the plain password anywhere.
    EXPECT_FALSE(guardada.contains(QStringLiteral("nova1")));
    EXPECT_TRUE(uc->BuscaUsuario(ana)->trocarSenha);
    // Exactly one notice, of the forced-password kind, goes out for the change.
    EXPECT_EQ(avisos, std::vector{qv::uc::UserControl::Aviso::SenhaForcada});
}

TEST_F(AdminTest, CurrentUserAndInitialLoginCannotBeDeleted) {
    // This user is registered as the initial login through the config key below.
    const qint64 admin =
        novoUsuario(QStringLiteral("Administrador"), QStringLiteral("adm"), QStringLiteral("a"));
    qv::uc::UserControl::GravaConfig(*db, QStringLiteral("IdLoginInicial"), QString::number(admin));
    const qint64 gerente =
        novoUsuario(QStringLiteral("Gerente"), QStringLiteral("ger"), QStringLiteral("g"));
    // Outro belongs to this profile and holds its own right, so deleting Outro must also remove
    // its rights rows before the profile goes.
    const qint64 perfil = novoPerfil(QStringLiteral("Camareiras"));
    const qint64 outro =
        novoUsuario(QStringLiteral("Outro"), QStringLiteral("out"), QStringLiteral("o"), perfil);
    daDireitos(outro, {QStringLiteral("Hospede1")});
    // Logging in as Gerente makes it the current user, which the register must refuse to delete.
    ASSERT_TRUE(entra(QStringLiteral("ger"), QStringLiteral("g")));

    const QString recusa =
        QStringLiteral("O usuário atual e o login inicial não podem ser excluídos.");
    // Answers are queued per message kind in the order asked. Two Oks serve the refusals for
    // Gerente and Administrador. Then No serves the first Outro confirmation, Yes the second, and
    // Yes the profile's.
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    dialogs().answerMessage(QStringLiteral("UCConfirma"), qv::dlg::No);
    dialogs().answerMessage(QStringLiteral("UCConfirma"), qv::dlg::Yes);
    dialogs().answerMessage(QStringLiteral("UCConfirma"), qv::dlg::Yes);
    dialogs().onExec(QStringLiteral("UCCadastroUsuarios"), [&](QDialog& d) {
        // Outro is tried twice: the first attempt is answered No and keeps the row, the second is
        // answered Yes and deletes it.
        for (const char* nome : {"Gerente", "Administrador", "Outro", "Outro"}) {
            selecionaLinha(d, "ListaUsuarios", QString::fromUtf8(nome));
            clica(d, "BtnExcluir");
        }
        // BtnExcluir acts on the current tab, so switching to tab 1 makes it delete a profile.
        d.findChild<QTabWidget*>(QStringLiteral("AbasCadastro"))->setCurrentIndex(1);
        selecionaLinha(d, "ListaPerfis", QStringLiteral("Camareiras"));
        clica(d, "BtnExcluir");
        EXPECT_EQ(d.findChild<QTableWidget*>(QStringLiteral("ListaPerfis"))->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    uc->ShowUserRegister();

    const QStringList msgs = dialogs().messagesShown();
    // Five messages in order: two refusals, two user confirmations and one profile confirmation.
    // The fourth is not checked here.
    ASSERT_EQ(msgs.size(), 5);
    EXPECT_EQ(msgs.at(0), recusa);
    EXPECT_EQ(msgs.at(1), recusa);
    EXPECT_EQ(msgs.at(2),
              QStringLiteral("Confirma a exclusão do usuário \"Outro\"?"));  // answered No
    // Only the start is compared, so the profile confirmation may carry more text after the
    // question.
    EXPECT_TRUE(
        msgs.at(4).startsWith(QStringLiteral("Confirma a exclusão do perfil \"Camareiras\"?")));
    EXPECT_TRUE(uc->BuscaUsuario(admin));
    EXPECT_TRUE(uc->BuscaUsuario(gerente));
    EXPECT_FALSE(uc->BuscaUsuario(outro));
    EXPECT_FALSE(uc->BuscaUsuario(perfil));
    // Deleting a user also deletes its rows in UCTabRights.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabRights WHERE UCIdUser = ?"), {outro}),
              0);
}

// ---------------------------------------------------------------- rights editor

TEST_F(AdminTest, RightsEditorShowsTheMenuTreeAndOkWritesExactlyTheDifferences) {
    const qint64 perfil = novoPerfil(QStringLiteral("Gerência"));
    // ItemAntigo is not among the target's menu items, so it never appears in the tree. It must
    // survive an OK untouched.
    daDireitos(perfil, {QStringLiteral("Cadastros"), QStringLiteral("Apartamento1"),
                        QStringLiteral("Relatorios"), QStringLiteral("RelHosp"),
                        QStringLiteral("ItemAntigo")});
    // Recording starts after the grants above, so only writes made by the editor are seen.
    registraEscritasDeDireitos();

    // Cancel: the header follows the item in the window, nothing is written.
    dialogs().onExec(QStringLiteral("UCDireitos"), [](QDialog& d) {
        auto* arvore = d.findChild<QTreeWidget*>(QStringLiteral("ArvoreDireitos"));
        EXPECT_NE(arvore, nullptr);
        if (!arvore) return int(QDialog::Rejected);
        QMap<QString, QTreeWidgetItem*> itens;
        // Indexes the tree items by tooltip, which holds each item's name from ItensMenu.
        for (QTreeWidgetItemIterator it(arvore); *it; ++it) itens[(*it)->toolTip(0)] = *it;
        // Cadastros, Relatorios and one node for the pop-up menu.
        EXPECT_EQ(arvore->topLevelItemCount(),
                  3);  // two menus of the main menu and the pop-up menu
        EXPECT_EQ(itens[QStringLiteral("Hospede1")]->parent(), itens[QStringLiteral("Cadastros")]);
        EXPECT_EQ(itens[QStringLiteral("RelHospLista")]->parent(),
                  itens[QStringLiteral("RelHosp")]);
        // Pop-up items hang under a node whose text names their menu.
        QTreeWidgetItem* popup = itens[QStringLiteral("CheckIn")]->parent();
        EXPECT_NE(popup, nullptr);
        if (popup) {
            EXPECT_TRUE(popup->text(0).contains(QStringLiteral("PopupQuartos")));
        }
        // Granted items start checked and ungranted ones unchecked.
        EXPECT_EQ(itens[QStringLiteral("Apartamento1")]->checkState(0), Qt::Checked);
        EXPECT_EQ(itens[QStringLiteral("Hospede1")]->checkState(0), Qt::Unchecked);

        // Unchecking a header unchecks its descendants. Checking RelHospLista, which was never
        // granted, checks both of its ancestors.
        itens[QStringLiteral("Relatorios")]->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(itens[QStringLiteral("RelHosp")]->checkState(0), Qt::Unchecked);
        itens[QStringLiteral("RelHospLista")]->setCheckState(0, Qt::Checked);
        EXPECT_EQ(itens[QStringLiteral("RelHosp")]->checkState(0), Qt::Checked);
        EXPECT_EQ(itens[QStringLiteral("Relatorios")]->checkState(0), Qt::Checked);
        // Cancel makes ShowRights return false and writes nothing, even after the edits above.
        clica(d, "BtnCancelar");
        return d.result();
    });
    EXPECT_FALSE(uc->ShowRights(perfil));
    EXPECT_TRUE(escritas().isEmpty());

    // OK: an item added, a header removed with what it holds, a pop-up item added.
    dialogs().onExec(QStringLiteral("UCDireitos"), [](QDialog& d) {
        auto* arvore = d.findChild<QTreeWidget*>(QStringLiteral("ArvoreDireitos"));
        QMap<QString, QTreeWidgetItem*> itens;
        for (QTreeWidgetItemIterator it(arvore); *it; ++it) itens[(*it)->toolTip(0)] = *it;
        // From the stored state, Hospede1 and CheckIn are added. Unchecking Relatorios cascades to
        // RelHosp, and both were granted, so both are deleted. RelHospLista was never granted, so
        // it gets no write. Cadastros and Apartamento1 are unchanged, so they are not rewritten
        // either.
        itens[QStringLiteral("Hospede1")]->setCheckState(0, Qt::Checked);
        itens[QStringLiteral("Relatorios")]->setCheckState(0, Qt::Unchecked);
        itens[QStringLiteral("CheckIn")]->setCheckState(0, Qt::Checked);
        clica(d, "BtnOK");
        return d.result();
    });
    EXPECT_TRUE(uc->ShowRights(perfil));
    EXPECT_EQ(escritas(), conjunto({QStringLiteral("+Hospede1"), QStringLiteral("-Relatorios"),
                                    QStringLiteral("-RelHosp"), QStringLiteral("+CheckIn")}));
    // Direitos returns the rows stored for that id. ItemAntigo is still among them.
    EXPECT_EQ(uc->Direitos(perfil),
              conjunto({QStringLiteral("Cadastros"), QStringLiteral("Apartamento1"),
                        QStringLiteral("Hospede1"), QStringLiteral("CheckIn"),
                        QStringLiteral("ItemAntigo")}));
}

TEST_F(AdminTest, UserRightsShowTheProfilesLockedAndApplyAtOnceToTheSession) {
    const qint64 perfil = novoPerfil(QStringLiteral("Recepção"));
    // The profile's rights are Cadastros and Hospede1, and Maria's own right is Relatorios. The
    // editor must tell these apart.
    daDireitos(perfil, {QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    const qint64 maria =
        novoUsuario(QStringLiteral("Maria"), QStringLiteral("maria"), QStringLiteral("m"), perfil);
    daDireitos(maria, {QStringLiteral("Relatorios")});
    ASSERT_TRUE(entra(QStringLiteral("maria"), QStringLiteral("m")));
    // Clears what the login applied, so only what ShowRights applies is checked.
    alvo.aplicados.clear();

    dialogs().onExec(QStringLiteral("UCDireitos"), [](QDialog& d) {
        auto* arvore = d.findChild<QTreeWidget*>(QStringLiteral("ArvoreDireitos"));
        QMap<QString, QTreeWidgetItem*> itens;
        for (QTreeWidgetItemIterator it(arvore); *it; ++it) itens[(*it)->toolTip(0)] = *it;
        // Rights that come from the profile show checked and cannot be unticked by the user.
        for (const char* doPerfil : {"Cadastros", "Hospede1"}) {
            QTreeWidgetItem* i = itens[QLatin1String(doPerfil)];
            EXPECT_EQ(i->checkState(0), Qt::Checked) << doPerfil;
            EXPECT_FALSE(i->flags() & Qt::ItemIsUserCheckable) << doPerfil;
        }
        EXPECT_EQ(itens[QStringLiteral("Relatorios")]->checkState(0), Qt::Checked);
        EXPECT_TRUE(itens[QStringLiteral("Relatorios")]->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(itens[QStringLiteral("Apartamento1")]->checkState(0), Qt::Unchecked);
        // Marking all and then unchecking RelHosp also unchecks its child RelHospLista, while
        // Relatorios stays checked. Saved as own rights: the checked items minus the profile's
        // two, that is Relatorios, Apartamento1 and CheckIn.
        clica(d, "BtnMarcarTodos");
        itens[QStringLiteral("RelHosp")]->setCheckState(0, Qt::Unchecked);
        clica(d, "BtnOK");
        return d.result();
    });
    ASSERT_TRUE(uc->ShowRights(maria));
    // Own rows: what was ticked and is not the profile's; effective: the union.
    EXPECT_EQ(uc->Direitos(maria),
              conjunto({QStringLiteral("Relatorios"), QStringLiteral("Apartamento1"),
                        QStringLiteral("CheckIn")}));
    // Effective rights are the union of the user's own rows and the profile's.
    EXPECT_EQ(uc->DireitosEfetivos(maria),
              conjunto({QStringLiteral("Relatorios"), QStringLiteral("Apartamento1"),
                        QStringLiteral("CheckIn"), QStringLiteral("Cadastros"),
                        QStringLiteral("Hospede1")}));
    // Maria is the session user, so her new rights reach the target as soon as OK is pressed.
    EXPECT_TRUE(alvo.aplicados.value(QStringLiteral("Apartamento1")));
    EXPECT_TRUE(alvo.aplicados.value(QStringLiteral("Hospede1")));
    // The default of true makes this fail if RelHosp was never applied. It must have been applied
    // as false.
    EXPECT_FALSE(alvo.aplicados.value(QStringLiteral("RelHosp"), true));

    // The session's profile edited: applied at once as well.
    alvo.aplicados.clear();
    dialogs().onExec(QStringLiteral("UCDireitos"), [](QDialog& d) {
        auto* arvore = d.findChild<QTreeWidget*>(QStringLiteral("ArvoreDireitos"));
        // Checking RelHospLista in the profile's editor also checks RelHosp, its parent.
        for (QTreeWidgetItemIterator it(arvore); *it; ++it)
            if ((*it)->toolTip(0) == QStringLiteral("RelHospLista"))
                (*it)->setCheckState(0, Qt::Checked);
        clica(d, "BtnOK");
        return d.result();
    });
    ASSERT_TRUE(uc->ShowRights(perfil));
    // Maria's profile was edited, so the change is applied to her session, including the ancestor
    // ticked by the cascade.
    EXPECT_TRUE(alvo.aplicados.value(QStringLiteral("RelHospLista")));
    EXPECT_TRUE(alvo.aplicados.value(QStringLiteral("RelHosp")));
}

// ---------------------------------------------------------------- log viewer

class LogViewerTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // The clock is fixed so the viewer's default dates and its own log line do not depend on
        // when the test runs.
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        admin = novoUsuario(QStringLiteral("Administrador"), QStringLiteral("adm"),
                            QStringLiteral("a"));
        // Only a privileged user gets to delete log lines.
        db->exec(QStringLiteral("UPDATE UCTabUsers SET UCPrivileged = 1 WHERE UCIdUser = ?"),
                 {admin});
        // The login holds an apostrophe, so filtering by this user exercises quoting.
        obrien = novoUsuario(QStringLiteral("Sean O'Brien"), QStringLiteral("o'brien"),
                             QStringLiteral("o"));
        // Nine rows. One is stamped before the period the tests filter on, one belongs to the id
        // 77 that has no user row, one was written with id 0, and one has another application id.
        // The rest fall inside the period.
        linha(admin, 0, "20240301080000", "Conectou-se");
        linha(obrien, 1, "20240305120000", "Alterou o hóspede 'Zé'");
        linha(obrien, 1, "20240310235959", "Alterou o apartamento 101");
        linha(obrien, 2, "20240311090000", "Erro de login do usuário: \"o'brien\"");
        linha(admin, 1, "20240314170000", "Alterou o hóspede 'Zé' de novo");
        linha(obrien, 0, "20240201100000", "Conectou-se em fevereiro");
        linha(77, 0, "20240312100000", "Linha de usuário excluído");
        linha(0, 2, "20240309100000", "Erro de login do usuário: \"x\"");
        // This row falls inside the period yet never appears, so the viewer only shows rows of its
        // own application.
        linha(admin, 1, "20240313100000", "Outra aplicação", QStringLiteral("OutroApp"));
    }
    // DATA is 14-digit text giving year, month, day, hour, minute and second. The viewer shows it
    // as day/month/year and time.
    void linha(qint64 user, int nivel, const char* data, const char* msg,
               const QString& app = QStringLiteral("Quarvel")) {
        db->exec(QStringLiteral("INSERT INTO UCTabLog (APPLICATIONID, IDUSER, MSG, DATA, NIVEL) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {app, user, QString::fromUtf8(msg), QString::fromLatin1(data), nivel});
    }
    // An invalid value selects combo index 0, meaning all.
    struct Filtro {
        QVariant usuario;  // id, invalid for all
        QVariant nivel;
        QDate inicio, fim;
        QString texto;
    };
    // Sets every filter, then clicks Filtrar. The viewer reads the filters only on that click.
    static void aplica(QDialog& d, const Filtro& f) {
        auto* u = d.findChild<QComboBox*>(QStringLiteral("ComboUsuario"));
        // findData gives -1 for a value the combo lacks. The combo must therefore list the id for
        // the filter to take it.
        u->setCurrentIndex(f.usuario.isValid() ? u->findData(f.usuario) : 0);
        auto* n = d.findChild<QComboBox*>(QStringLiteral("ComboNivel"));
        n->setCurrentIndex(f.nivel.isValid() ? n->findData(f.nivel) : 0);
        d.findChild<QDateEdit*>(QStringLiteral("DataInicial"))->setDate(f.inicio);
        d.findChild<QDateEdit*>(QStringLiteral("DataFinal"))->setDate(f.fim);
        escreve(d, "EditTexto", f.texto);
        clica(d, "BtnFiltrar");
    }
    // Column 0 is the date, 1 the login, 2 the level's name and 3 the message.
    static QStringList coluna(QDialog& d, int c) {
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("TabelaLog"));
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
        return out;
    }
    qint64 admin = 0, obrien = 0;
};

TEST_F(LogViewerTest, FiltersByUserLevelPeriodAndTextNewestFirst) {
    const QDate ini(2024, 3, 1), fim(2024, 3, 15);
    struct Caso {
        const char* nome;
        Filtro filtro;
        QStringList mensagens;
    };
    // "period" keeps seven of the nine rows, newest first; the early row and the other
    // application's row are left out. "last day whole" shows that the end date covers up to the
    // last second of that day. "wildcards are literal" finds nothing, since no message holds a
    // percent sign. So the typed text is matched as literal text, and quotes in it are taken as
    // plain characters too.
    const std::vector<Caso> casos = {
        {"period",
         {{}, {}, ini, fim, {}},
         {"Alterou o hóspede 'Zé' de novo", "Linha de usuário excluído",
          "Erro de login do usuário: \"o'brien\"", "Alterou o apartamento 101",
          "Erro de login do usuário: \"x\"", "Alterou o hóspede 'Zé'", "Conectou-se"}},
        {"user with a quote",
         {obrien, {}, ini, fim, {}},
         {"Erro de login do usuário: \"o'brien\"", "Alterou o apartamento 101",
          "Alterou o hóspede 'Zé'"}},
        {"level",
         {obrien, 1, ini, fim, {}},
         {"Alterou o apartamento 101", "Alterou o hóspede 'Zé'"}},
        {"last day whole",
         {{}, {}, QDate(2024, 3, 10), QDate(2024, 3, 10), {}},
         {"Alterou o apartamento 101"}},
        {"text with quotes",
         {{}, {}, ini, fim, QStringLiteral("hóspede 'Zé'")},
         {"Alterou o hóspede 'Zé' de novo", "Alterou o hóspede 'Zé'"}},
        {"wildcards are literal", {{}, {}, ini, fim, QStringLiteral("%")}, {}},
        {"quote only",
         {{}, {}, ini, fim, QStringLiteral("'brien\"")},
         {"Erro de login do usuário: \"o'brien\""}},
        {"gone user by id", {qint64(77), {}, ini, fim, {}}, {"Linha de usuário excluído"}},
    };
    dialogs().onExec(QStringLiteral("UCLogViewer"), [&](QDialog& d) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            aplica(d, c.filtro);
            EXPECT_EQ(coluna(d, 3), c.mensagens);
        }
        // Level 2 is named "Erro" in column 2.
        aplica(d, {obrien, 2, ini, fim, {}});
        EXPECT_EQ(coluna(d, 0), QStringList{QStringLiteral("11/03/2024 09:00:00")});
        EXPECT_EQ(coluna(d, 1), QStringList{QStringLiteral("o'brien")});
        EXPECT_EQ(coluna(d, 2), QStringList{QStringLiteral("Erro")});
        // Rows written with user 0 show "(nenhum)" instead of a login.
        aplica(d, {qint64(0), {}, ini, fim, {}});  // written with nobody logged in
        EXPECT_EQ(coluna(d, 1), QStringList{QStringLiteral("(nenhum)")});
        return int(QDialog::Rejected);
    });
    uc->ShowLogViewer();
    // Viewing never changes the log.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog")), 9);
}

TEST_F(LogViewerTest, PrivilegedUserDeletesOnlyTheLinesShownAfterConfirmation) {
    ASSERT_TRUE(entra(QStringLiteral("adm"), QStringLiteral("a")));
    // The first deletion is answered No and the second Yes.
    dialogs().answerMessage(QStringLiteral("UCConfirma"), qv::dlg::No);
    dialogs().answerMessage(QStringLiteral("UCConfirma"), qv::dlg::Yes);
    dialogs().onExec(QStringLiteral("UCLogViewer"), [&](QDialog& d) {
        // This filter shows O'Brien's two level-1 rows in the period.
        aplica(d, {obrien, 1, QDate(2024, 3, 1), QDate(2024, 3, 15), {}});
        // Filters changed but not applied: the lines shown are still the ones deleted.
        d.findChild<QComboBox*>(QStringLiteral("ComboNivel"))->setCurrentIndex(0);
        // No leaves both rows in place.
        clica(d, "BtnExcluir");  // No
        EXPECT_EQ(coluna(d, 3).size(), 2);
        // Yes deletes the two rows shown, then reloads with the current filters: O'Brien at all
        // levels in the period. Only the login error is left.
        clica(d, "BtnExcluir");  // Yes
        // Read again with the filters as they are now.
        EXPECT_EQ(coluna(d, 3),
                  QStringList{QStringLiteral("Erro de login do usuário: \"o'brien\"")});
        return int(QDialog::Rejected);
    });
    uc->ShowLogViewer();
    // Both confirmations count. The deletion itself shows no further message.
    EXPECT_EQ(dialogs().messagesShown().size(), 2);
    // Seven lines are left, and one more says who deleted how many.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog")), 8);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog WHERE NIVEL = 1 AND MSG LIKE ?"),
                    {QStringLiteral("Linhas excluídas do log: 2 pelo usuário: adm nome: %")}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog WHERE IDUSER = ? AND NIVEL = 1"),
                    {obrien}),
              0);
    // O'Brien keeps his login error and the row stamped before the period.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog WHERE IDUSER = ?"), {obrien}), 2);
}

TEST_F(LogViewerTest, OtherUsersCannotDelete) {
    ASSERT_TRUE(entra(QStringLiteral("o'brien"), QStringLiteral("o")));
    dialogs().onExec(QStringLiteral("UCLogViewer"), [](QDialog& d) {
        // For a user without privilege the delete button is hidden, not just disabled.
        EXPECT_TRUE(d.findChild<QAbstractButton*>(QStringLiteral("BtnExcluir"))->isHidden());
        return int(QDialog::Rejected);
    });
    uc->ShowLogViewer();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog")), 9);
}

// A number other rows refer to is never given twice. The highest user or message deleted, the
// next one takes a number above it, so the log filtered by the new user shows none of the lines
// of the one deleted; a file numbered before the counters numbers on above its highest.
TEST_F(LogViewerTest, ADeletedUsersOrMessagesNumberIsNeverGivenAgain) {
    // Sets up the numbering table that later steps empty to imitate a file numbered before it
    // existed.
    db->exec(quarvel::schema::numeracaoSql());
    ASSERT_TRUE(entra(QStringLiteral("adm"), QStringLiteral("a")));
    int n = 0;
    struct Caso {
        const char* nome;
        std::function<qint64()> cria;
        std::function<bool(qint64)> exclui;
        bool registra;  // the log has lines of it
    };
    const std::vector<Caso> casos = {
        {"user",
         [&] {
             // Each call takes a fresh k, so the names and logins never collide.
             const int k = ++n;
             return novoUsuario(QStringLiteral("Temporário %1").arg(k),
                                QStringLiteral("temp%1").arg(k), QStringLiteral("t"));
         },
         [&](qint64 id) { return uc->ExcluiUsuario(id); }, true},
        {"message",
         [&] {
             EXPECT_TRUE(uc->EnviaMensagem(obrien, QStringLiteral("Aviso"), QStringLiteral("x")));
             // The message just sent is the one with the highest number.
             return count(QStringLiteral("SELECT MAX(IdMsg) FROM UCTabMSGs"));
         },
         [&](qint64 id) {
             // Deleted directly, so exec's count of affected rows must be one.
             return db->exec(QStringLiteral("DELETE FROM UCTabMSGs WHERE IdMsg = ?"), {id}) == 1;
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The new row is the highest of its kind, which is the case that could otherwise hand its
        // number out again.
        const qint64 velho = c.cria();
        ASSERT_GT(velho, 0);
        if (c.registra) linha(velho, 1, "20240314120000", "Linha do usuário excluído");
        ASSERT_TRUE(c.exclui(velho));
        const qint64 novo = c.cria();
        EXPECT_GT(novo, velho);
        // Messages have no log lines, so only the number is checked.
        if (!c.registra) continue;
        dialogs().onExec(QStringLiteral("UCLogViewer"), [&](QDialog& d) {
            // Filtering by the new user must show none of the deleted user's line.
            aplica(d, {novo, {}, QDate(2024, 3, 1), QDate(2024, 3, 15), {}});
            EXPECT_EQ(coluna(d, 3), QStringList{});
            return int(QDialog::Rejected);
        });
        uc->ShowLogViewer();
    }
    // Rows written before the counters, up to 90 (above every number the log names): the next
    // number is 91.
    db->exec(QStringLiteral("DELETE FROM QV_NUMERACAO"));
    db->exec(QStringLiteral("UPDATE UCTabUsers SET UCIdUser = 90 WHERE UCIdUser = ?"),
             {count(QStringLiteral("SELECT MAX(UCIdUser) FROM UCTabUsers"))});
    db->exec(QStringLiteral("UPDATE UCTabMSGs SET IdMsg = 90 WHERE IdMsg = ?"),
             {count(QStringLiteral("SELECT MAX(IdMsg) FROM UCTabMSGs"))});
    EXPECT_EQ(novoUsuario(QStringLiteral("Depois"), QStringLiteral("depois"), QStringLiteral("d")),
              91);
    ASSERT_TRUE(uc->EnviaMensagem(obrien, QStringLiteral("Depois"), QStringLiteral("y")));
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(IdMsg) FROM UCTabMSGs")), 91);
}

// A file numbered before the counters (their table added empty): the newest user, deleted, still
// named by its log lines or by a message, keeps its number; the next user takes one above it, so
// the log viewer shows the new clerk none of the deleted one's lines (its login error, its
// changes), which stay under the deleted number, and no message of the deleted one reaches it.
TEST_F(LogViewerTest, OnAFileNumberedBeforeTheCountersTheNewUserGetsNoneOfTheDeletedOnesLines) {
    db->exec(quarvel::schema::numeracaoSql());
    ASSERT_TRUE(entra(QStringLiteral("adm"), QStringLiteral("a")));
    int n = 0;
    struct Caso {
        const char* nome;
        std::function<void(qint64)> rastro;  // what still names the user once it is gone
        int linhas;                          // its log lines
    };
    const std::vector<Caso> casos = {
        {"its log lines",
         [&](qint64 id) {
             linha(id, 2, "20240312090000", "Erro de login do usuário: \"temp\"");
             linha(id, 1, "20240312100000", "Alterou o hóspede 'Zé'");
             linha(id, 1, "20240312110000", "Alterou o apartamento 102");
         },
         3},
        {"a message to it",
         [&](qint64 id) {
             ASSERT_TRUE(uc->EnviaMensagem(id, QStringLiteral("Turno"), QStringLiteral("x")));
         },
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int k = ++n;
        const qint64 velho = novoUsuario(QStringLiteral("Temporário %1").arg(k),
                                         QStringLiteral("temp%1").arg(k), QStringLiteral("t"));
        // The new user is the highest, so its number is the one at risk once it is deleted.
        ASSERT_EQ(velho, count(QStringLiteral("SELECT MAX(UCIdUser) FROM UCTabUsers")));
        // The counters are emptied before the trace is written and the user deleted, so numbering
        // must look beyond the user table.
        db->exec(QStringLiteral("DELETE FROM QV_NUMERACAO"));  // numbered before the counters
        // Leaves the log lines or the message that still name the user after it is gone.
        c.rastro(velho);
        ASSERT_TRUE(uc->ExcluiUsuario(velho));
        const qint64 novo = novoUsuario(QStringLiteral("Recepção %1").arg(n),
                                        QStringLiteral("nova%1").arg(n), QStringLiteral("n"));
        EXPECT_GT(novo, velho);
        // A message addressed to the deleted number must not land on the new user.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabMSGs WHERE UsrTo = ?"), {novo}),
                  0);
        dialogs().onExec(QStringLiteral("UCLogViewer"), [&](QDialog& d) {
            const QDate ini(2024, 1, 1), fim(2024, 3, 15);
            aplica(d, {novo, {}, ini, fim, {}});
            EXPECT_EQ(coluna(d, 3), QStringList{});
            // For a user that no longer exists, column 1 shows its number in place of a login.
            if (c.linhas > 0) {  // the viewer lists a gone user by the number its lines carry
                aplica(d, {velho, {}, ini, fim, {}});
                EXPECT_EQ(coluna(d, 3).size(), c.linhas);
                // Builds a list of c.linhas copies of the number, one per log line.
                EXPECT_EQ(coluna(d, 1), QStringList(c.linhas, QString::number(velho)));
            }
            return int(QDialog::Rejected);
        });
        uc->ShowLogViewer();
    }
}

}  // namespace
