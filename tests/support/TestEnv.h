#pragma once

#include <QString>

namespace qv::dlg {
class ScriptedDialogHost;
}

// Every test runs in a fresh temporary data folder and settings file, with the scripted dialog
// host installed, the clock back on the system time and the Brazilian formats. The test main
// sets this up before each test and tears it down after it.
namespace qvtest {

QString dataDir();                      // this test's data folder
QString tempPath(const QString& name);  // a path inside this test's data folder
QString fixture(const QString& name);   // a committed file under tests/fixtures
// The family of the font committed under tests/fixtures/fonts (a monospace face), registered
// once: tests that measure or extract text use it, whatever fonts the machine has.
QString fixtureFont();
// The folder and what it holds that is not its owner's only (folders 0700, files no rights for
// others), one "path mode" per line; `files` counts the files looked at.
QStringList notPrivate(const QString& folder, int* files = nullptr);
qv::dlg::ScriptedDialogHost& dialogs();  // the scripted host of this test

void beginTest();
void endTest();

}  // namespace qvtest
