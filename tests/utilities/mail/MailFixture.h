#pragma once

#include <QFile>
#include <QRegularExpression>

#include "data/registers/RegFixture.h"
#include "platform/system/Launcher.h"
#include "support/MainWindowStandIn.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"
#include "ui/Traduz.h"
#include "utilities/Email.h"

namespace mailtest {

using qvtest::SmtpStandIn;
using regtest::u8;

// The same value goes into script() for the server and into the account set in SetUp, so the login
// matches.
inline const QString kPassword = QStringLiteral("Xq7-senha-da-conta");
inline const QString kSuporte = QStringLiteral("suporte@quarvel.test");

// A header of a received message, its encoded words decoded.
inline QString header(const QByteArray& data, const QByteArray& name) {
    for (const QByteArray& line : data.split('\n')) {
        // The name matches without regard to case, and only the first matching line is used;
        // folded continuation lines are not joined.
        if (!line.toLower().startsWith(name.toLower() + ":")) continue;
        const QString value = QString::fromUtf8(line.mid(name.size() + 1).trimmed());
        // Only base64 UTF-8 encoded words are decoded; any other encoding stays as text.
        static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
        QString out;
        qsizetype at = 0;
        bool afterWord = false;
        for (auto m = word.globalMatch(value); m.hasNext();) {
            const auto w = m.next();
            const QString between = value.mid(at, w.capturedStart() - at);
            // Text before the first word is kept. Text between two words is kept only when it is
            // not blank, so adjacent encoded words join without their separating space.
            if (!afterWord || !between.trimmed().isEmpty()) out += between;
            afterWord = true;
            out += QString::fromUtf8(QByteArray::fromBase64(w.captured(1).toLatin1()));
            at = w.capturedEnd();
        }
        return out + value.mid(at);
    }
    // Empty when the message has no such header.
    return {};
}

// The text part of a received message, quoted-printable decoded.
inline QString body(const QByteArray& data) {
    return qvtest::quotedPrintableBody(data);
}

// The hubs on a fresh database, the program's mail account pointed at a stand-in SMTPS server,
// the support address set and a recording launcher.
class MailTest : public regtest::Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        comp.LangPadrao = comp.Langpt;
        main.show();
        qv::ui::setMailAccount(qvtest::standInAccount(*server, id, kPassword, qvtest::dataDir()));
        comp.WriteSetting(u8("Config"), u8("EmailSuporte"), kSuporte);
        // Clearing these makes each test be asked the name and address again, instead of reusing
        // answers left from an earlier test.
        qv::utilities::ImputDlgNome().clear();
        qv::utilities::ImputDlgEmail().clear();
        qv::utilities::EMail().Limpa();
    }
    // Closes any progress dialog a test left open, so it does not carry over into the next test.
    void TearDown() override { EventHandlers::CloseDialogProgress(); }

    SmtpStandIn::Script script() {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kPassword;
        return s;
    }
    // The mail program's addresses: the arguments after the options.
    static QStringList enderecos(const qv::sys::RecordingLauncher::Call& c) {
        QStringList out;
        for (int i = 0; i < c.arguments.size(); ++i) {
            const QString& a = c.arguments[i];
            if (a == u8("--utf8")) continue;
            if (a.startsWith(u8("--"))) {
                ++i;
                continue;
            }
            out << a;
        }
        return out;
    }

    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    // Members initialise in declaration order, and script() reads id, so id must stay declared
    // above server.
    std::unique_ptr<SmtpStandIn> server = std::make_unique<SmtpStandIn>(script());
    qvtest::MainWindowStandIn main;
    // Tests read the programs handed over, and their arguments, from launcher.calls.
    qv::sys::ScopedRecordingLauncher launcher;
};

}  // namespace mailtest
