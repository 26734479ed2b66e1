#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/net/Curl.h"

class QWidget;
namespace qv::db {
class Field;
}

// The small web services of the operations form: the internet test, the postal-code lookup, the
// address shortener and the way an address is shown and opened. Their addresses are settings;
// an empty address is a service switched off, and nothing is sent for it.
namespace qv::utilities {

// The settings' addresses (Config: EnderecoSite, EmailSuporte, EnderecoCEP, EnderecoEncurtador,
// EnderecoAtualizacao, EnderecoAjuda), without a trailing "/".
QString SiteFabricante();
QString EmailSuporte();
QString EnderecoCEP();
QString EnderecoEncurtador();
QString EnderecoAtualizacao();
QString PaginaAjuda();
// The time limits and further authorities (Config: CAArquivo) of the web services.
qv::net::TransferLimits webLimits();

// One probe of an address: at most about 100 bytes, 5000 ms to connect and between bytes.
bool TestaURL(const QString& url);
// The system's network reachability (unknown counts as present), then the maker's site over
// https and http while its address is set.
bool TestaInternet();
// TestaInternet again while the user answers Yes to the question.
bool PerguntaReconectar(const QString& pergunta);

// The address of a postal code into the four fields: only in Portuguese, only with 8 digits
// (dots and dashes taken out), only while the service is set; the button is disabled meanwhile.
// A field already holding text is replaced only with overwrite; an empty line never clears one.
bool PegaCEP(QWidget* botao, const QString& cep, qv::db::Field* rua, qv::db::Field* bairro,
             qv::db::Field* cidade, qv::db::Field* estado, bool sobrescreve);
// The offline lookup after the service failed twice: no address book here, so no lines.
bool PegaCEPDll(const QString& cep, QStringList& linhas);
// The address shortened by the shortener of the settings; empty when unset or failing.
QString EncurtaURL(const QString& url);
// "Link de Acesso": the address to copy or open. True after "&Copiar" or "&OK".
bool DialogoLink(const QString& url);
// Shows the address in "Link de Acesso" (shortened when asked and possible), then opens it in
// the browser. Only http and https addresses are opened.
void AbreLink(const QString& url, bool encurta = false);

}  // namespace qv::utilities
