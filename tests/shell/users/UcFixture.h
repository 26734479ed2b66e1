#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/users/UserControl.h"
#include "support/TestEnv.h"

namespace uctest {

inline const QByteArray kRawKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The initial login the fixture hands to the component.
inline const QString kAdmin = QStringLiteral("quarvl");
inline const QString kAdminSenha = QStringLiteral("quarvl");
// Stored test passwords use few iterations: the count is read back from the stored text.
constexpr int kIteracoesTeste = 1000;

// Sets a line edit of a dialog by object name; fails the test when the dialog has none.
inline void escreve(QDialog& d, const char* nome, const QString& texto) {
    auto* e = d.findChild<QLineEdit*>(QLatin1String(nome));
    EXPECT_NE(e, nullptr) << nome;
    if (e) e->setText(texto);
}

// A keyed database file in the test's data folder and a component bound to it.
class UcTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::db::OpenOptions o;
        o.key = kRawKey;
        o.rawKey = true;
        o.create = true;
        o.attachMemory = false;
        db = qv::db::Connection::open(qvtest::tempPath(QStringLiteral("Quarvel.ABS")), o);
        uc = std::make_unique<qv::uc::UserControl>();
        uc->Conexao = [this] { return db.get(); };
        uc->MachineName = QStringLiteral("RECEPCAO1");
        uc->InitialLogin = {kAdmin, kAdminSenha, QStringLiteral("admin@hotel.test")};
    }

    void TearDown() override {
        uc.reset();
        db.reset();
    }

    qv::dlg::ScriptedDialogHost& dialogs() { return qvtest::dialogs(); }
    qint64 count(const QString& sql, const QVariantList& params = {}) {
        return db->scalar(sql, params).toLongLong();
    }

    // A user with a password that needs no change (stored with few iterations).
    qint64 novoUsuario(const QString& nome, const QString& login, const QString& senha,
                       qint64 perfil = 0) {
        qv::uc::Usuario u;
        u.nome = nome;
        u.login = login;
        u.perfil = perfil;
        const qint64 id = uc->GravaUsuario(u);
        db->exec(QStringLiteral("UPDATE UCTabUsers SET UCPassword = ?, UCPassExpired = "
                                "'01/01/2024' WHERE UCIdUser = ?"),
                 {qv::uc::senha::Hash(senha, kIteracoesTeste), id});
        return id;
    }
    qint64 novoPerfil(const QString& nome) {
        qv::uc::Usuario p;
        p.nome = nome;
        p.tipo = QLatin1Char('P');
        return uc->GravaUsuario(p);
    }

    // The login dialog answers with these (login, password) pairs in turn; after the last,
    // Cancel.
    void respondeLogin(QList<QPair<QString, QString>> tentativas) {
        auto fila = std::make_shared<QList<QPair<QString, QString>>>(std::move(tentativas));
        dialogs().onExec(QStringLiteral("UCLoginDialog"), [fila](QDialog& d) {
            if (fila->isEmpty()) return int(QDialog::Rejected);
            const auto [login, senha] = fila->takeFirst();
            escreve(d, "EditLogin", login);
            escreve(d, "EditSenha", senha);
            return int(QDialog::Accepted);
        });
    }
    // Logs in through the dialog with one login and password.
    bool entra(const QString& login, const QString& senha) {
        respondeLogin({{login, senha}});
        return uc->Execute();
    }

    std::unique_ptr<qv::db::Connection> db;
    std::unique_ptr<qv::uc::UserControl> uc;
};

}  // namespace uctest
