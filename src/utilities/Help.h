#pragma once

#include <QString>

// The help, the desktop shortcut and the record of where the program runs.
namespace qv::utilities {

// The help folder of the data folder: help/pt/index.html and help/en/index.html.
QString pastaAjuda();
// CriarAjuda: the help pages written into the data folder (files 0600, folders 0700); true when
// both are there afterwards.
bool CriarAjuda();
// ConteudoAjudaExecute: in the base language the local Portuguese index; in another language
// the web help (its address + "/Langs/Quarvel/", through "Link de Acesso"), or the local English
// index while no web help is set. A local index that cannot be written, or that no program of
// the desktop opens (also told when the desktop's opener reports it after the hand-over), is
// named in a message.
void ConteudoAjudaExecute();
// CriarAtalhoDeskTopExecute: "quarvel.desktop" (0755) in the desktop folder, made again when
// there; Config/CriaIcon := "Não". The desktop folder is Paths::desktopDir() unless given.
bool CriarAtalhoDeskTop(const QString& desktopFolder = {});

}  // namespace qv::utilities
