#include "ui/CompSystem.h"

#include <malloc.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QSysInfo>

#include "platform/system/Launcher.h"
#include "platform/system/Paths.h"
#include "platform/system/Version.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

namespace {

QString withSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

// The letter sets of the case helpers (16-bit code units).
bool isVowel(QChar c) {
    static const QString vowels = QString::fromUtf8("AEIOUaeiouÁÂÄÉÊËÍÏÓÔÖÚÜáâäéêëíïóôöúü");
    return vowels.contains(c);
}

bool isConsonantSet(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return true;
    return u == 138 || u == 142 || u == u'Ð' || u == u'Ñ' || u == u'Ý' || u == u'ð';
}

bool isLetter(QChar c) {
    return isVowel(c) || isConsonantSet(c);
}

qsizetype firstLetter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isLetter(text[i])) return i;
    return -1;
}

// Upper-casing by the plain rule: only "a" to "z" change.
QString plainUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- folders, files, the machine

const QString CompSystem::DatabaseName = QStringLiteral("Quarvel");

QString CompSystem::AplicationDataPath() const {
    return withSlash(qv::sys::Paths::dataDir());
}

QString CompSystem::IniFileBase() const {
    // Named after the database's name, whatever file it points to.
    return AplicationDataPath() + DatabaseName + QStringLiteral(".Ini");
}

// There are no volume serial numbers here: the station ID stands for it on every volume.
QString CompSystem::GetVolSN(const QString&) const {
    return qv::sys::stationId();
}

// The root of the folder tree callers build their paths from.
QChar CompSystem::GetWindowsDrive() const {
    return QLatin1Char('/');
}

// Callers put helper files there that every program of the machine shares; here the program
// keeps them in a folder of its own under the data folder and never touches the system's.
QString CompSystem::GetSystemDir() const {
    return AplicationDataPath() + QStringLiteral("System/");
}

QString CompSystem::GetTempDir() const {
    const QString dir = qv::sys::Paths::tempDir();
    QDir().mkpath(dir);
    return withSlash(dir);
}

// The folder a per-user installation goes into (~/.local/opt); "/opt/" without a home folder.
QString CompSystem::GetProgramFilesDir() const {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/")) return QStringLiteral("/opt/");
    return withSlash(home + QStringLiteral("/.local/opt"));
}

QString CompSystem::GetVersion() const {
    return QString::fromLatin1(qv::sys::kVersion);
}

QString CompSystem::GetWindowsName() const {
    const QString name = QSysInfo::prettyProductName();
    if (!name.isEmpty() && name != QLatin1String("unknown")) return name;
    return qv::hasPart<CompUi>() ? qv::ui::lang("Desconhecido") : QString();
}

// Every system this program runs on counts as a current one.
bool CompSystem::IsSuperOS() const {
    return true;
}

bool CompSystem::IsNetworkPresent() const {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

void CompSystem::TrimAppMemorySize() {
    ::malloc_trim(0);  // hands free heap pages back to the system
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CompSystem::GetDefaultBrowser() const {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool CompSystem::OpenSoftware(const QString& Soft, const QString& Param) {
    return OpenSoftware(Soft, Param.isEmpty() ? QStringList() : QStringList{Param});
}

bool CompSystem::OpenSoftware(const QString& Soft, const QStringList& Params) {
    if (Soft.trimmed().isEmpty()) {
        MessageDlgTraduz(
            qv::ui::lang(QStringLiteral(
                "Você deve instalar um programa específico no seu computador para poder "
                "realizar este procedimento!")),
            mtInformation, mbOKOnly);
        return false;
    }
    // A program and its arguments, never a command line for a shell.
    return qv::sys::launcher().run(Soft, Params, {}, false);
}

bool CompSystem::IsFolderEmpty(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return true;
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

// ---------------------------------------------------------------- strings

QString CompSystem::Palavra(const QString& Frase, int Numero) {
    // Blanks and line breaks separate the words; a trailing separator gives no extra word.
    QString text = Frase;
    text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const QStringList words = Frase.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (Numero < 1 || words.size() < Numero) return Frase;
    return words.at(Numero - 1);
}

QString CompSystem::ExtraiNumeros(const QString& Texto) {
    QString out;
    for (const QChar c : Texto)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') out += c;
    return out;
}

QString CompSystem::ExtraiDigitos(const QString& Texto) {
    return ExtraiNumeros(Texto);
}

bool CompSystem::EhMaiuscula(const QString& Texto) {
    return plainUpper(Texto) == Texto;
}

bool CompSystem::TemLetra(const QString& Texto) {
    return firstLetter(Texto) >= 0;
}

bool CompSystem::PrimeiraLetraMaiuscula(const QString& Texto) {
    const qsizetype i = firstLetter(Texto);
    return i >= 0 && EhMaiuscula(QString(Texto[i]));
}

QString CompSystem::AjustaCaixaPrimeiraLetra(unsigned char Modo, const QString& Texto) {
    QString result = Texto;
    const qsizetype i = firstLetter(Texto);
    if (i < 0) return result;
    const QString letter(Texto[i]);
    const bool upper = EhMaiuscula(letter);
    if (Modo == 1 && !upper)
        result.replace(i, 1, letter.toUpper());
    else if (Modo == 0 && upper)
        result.replace(i, 1, letter.toLower());
    return result;
}

QString RetornaTextoEntre(const QString& Texto, const QString& Inicio, QChar Fim) {
    if (Texto.isEmpty()) return QString();
    // Positions are 1-based as in the message texts these come from; 0 means "not found".
    const qsizetype found = Inicio.isEmpty() ? -1 : Texto.indexOf(Inicio);
    const qsizetype start = (found < 0 ? 0 : found + 1) + Inicio.size();
    const qsizetype last = Texto.lastIndexOf(Fim);
    const qsizetype p = last < 0 ? 0 : Texto.size() - last;  // position in the reversed text
    const qsizetype count = Texto.size() - start - (p - 1);
    const qsizetype from = start < 1 ? 0 : start - 1;
    if (count <= 0 || from >= Texto.size()) return QString();
    return Texto.mid(from, count);
}

bool IsWow64() {
    return QSysInfo::buildCpuArchitecture() != QSysInfo::currentCpuArchitecture() &&
           QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) &&
           !QSysInfo::buildCpuArchitecture().contains(QLatin1String("64"));
}
