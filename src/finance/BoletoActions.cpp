// Bank slips and bank files from the billing list: the records chosen are printed, sent to the
// bank in a remittance file or settled by the bank's return file, each title with its record's own
// account. Every refusal comes before anything is printed or written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "finance/CompFinance.h"
#include "finance/billing/BoletoRuns.h"
#include "finance/boleto/BankFile.h"
#include "finance/boleto/Libraries.h"
#include "finance/boleto/SlipPdf.h"
#include "finance/boleto/Titles.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/OpenScope.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/system/Launcher.h"
#include "reports/CompReports.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/Mailer.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/Email.h"
#include "windows/records/CompRecords.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"

using qv::db::OpenScope;
using qv::ui::lang;

namespace {

// Builds a QString from UTF-8 bytes, so the accented Portuguese literals in this file keep their
// characters.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

CompUi& ui() {
    return qv::part<CompUi>();
}

// Shows an information box with only an OK button; each refusal and report in this file goes
// through it.
void informa(const QString& text) {
    MessageDlgTraduz(text, mtInformation, mbOKOnly);
}

// Asked before several records are printed or sent to the bank together; only a yes answer goes on
// to the account picker.
const char* const kContaUnica =
    "Para gerar múltiplos boletos em sequencia para impressão é preciso selecionar uma única "
    "conta bancária para emissão! Deseja selecioná-la agora?";
// %1 is filled with the comma-joined keys of the records dropped because their account differs
// from the one picked.
const char* const kOutrasContas = "Cobranças de outra conta não incluídas: %1";
const char* const kSemConta =
    "Para enviar boletos por e-mail, configure antes a conta de e-mail do programa.";
// %1 lists the record keys whose payer address failed the validity check; those records are
// skipped, not sent.
const char* const kSemEmail = "Cobranças sem e-mail do pagador não enviadas: %1";
const char* const kNaoEnviado = "O boleto da cobrança %1 não foi enviado: %2";
const char* const kEnviados = "Boleto(s) enviado(s) por e-mail: %1";

// Ends an issue's transaction: with the audit line and the other desks told when rows were
// numbered in it.
using Fecha = std::function<void(qv::db::Transaction&, bool numerou)>;

// The print layouts of the older kind's menu, by name, as the engine draws them.
qv::boleto::SlipKind kindOfLayout(const QString& name) {
    // Matched by prefix, so both carnet receipt layouts give Carne, both inverted layouts give
    // Invertido, and "Padrao", "PadraoEnderecadoVerso" or any unknown name fall back to Boleto.
    if (name.startsWith(u("Carnet"))) return qv::boleto::SlipKind::Carne;
    if (name.startsWith(u("Invertido"))) return qv::boleto::SlipKind::Invertido;
    return qv::boleto::SlipKind::Boleto;
}

// The account chosen in the account picker; 0 when it was closed without a choice.
qint64 contaEscolhida() {
    // The lookup leaves the picked row current in TBContCobr; a refused lookup, a closed table or
    // an empty table all give 0, which callers take as cancel.
    DMData& m = qv::part<DMData>();
    OpenScope contas({&m.TBContCobr}, OpenScope::Mode::Shared);
    if (!qv::part<CompRecords>().ExecuteLookup(u("BuscContCobr")) || !m.TBContCobr.active() ||
        m.TBContCobr.isEmpty())
        return 0;
    return m.TBContCobr.field(u("ChaveContaCorrente")).value().toLongLong();
}

// The slips of the records, titles issued in one transaction with the painting: a record's
// unnumbered rows keep their numbers only when the slips were made.
bool emiteSlips(const QList<qint64>& chaves, const Fecha& fecha,
                const std::function<bool(const qv::billing::RecordTitles& primeiro,
                                         const std::vector<qv::boleto::Title>&, QString*)>& pinta) {
    // Every record's titles are issued in this single transaction, and the slip is painted before
    // it closes, so numbers only stick when painting succeeds.
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    const QDate hoje = qv::sys::Clock::now().date();
    QString erro;
    {
        qv::db::Transaction t(c);
        bool numerou = false;
        std::optional<qv::billing::RecordTitles> primeiro;
        std::vector<qv::boleto::Title> titulos;
        for (qint64 k : chaves) {
            bool este = false;
            // The first refused record stops the loop with erro set; the check on erro below then
            // keeps pinta from running on a partial list.
            auto r = qv::billing::issueTitles(c, k, hoje, &este, &erro);
            if (!r) break;
            // Once any record numbers rows, numerou stays true, so fecha writes the audit line for
            // the whole batch.
            numerou = numerou || este;
            // Titles are appended in the order of chaves, so the slips come out in the selection's
            // order.
            titulos.insert(titulos.end(), r->titles.begin(), r->titles.end());
            // Only the first record is kept whole; its account and slip texts are used for every
            // slip, which is why several records must share one account.
            if (!primeiro) primeiro = std::move(*r);
        }
        if (erro.isEmpty() && primeiro && pinta(*primeiro, titulos, &erro)) {
            // fecha commits inside the scope; returning without it lets the transaction close
            // uncommitted.
            fecha(t, numerou);
            return true;
        }
    }
    // Said once the transaction is undone.
    informa(lang(erro));
    return false;
}

// Prints the slips: to the PDF file of the print settings, or on the printer chosen.
void imprime(qv::boleto::SlipKind kind, const QList<qint64>& chaves, const Fecha& fecha) {
    CompReports& rel = qv::part<CompReports>();
    // When the ConfigImp setting is 2 the slips are written to Boletos.pdf in the application data
    // folder and opened, instead of being printed.
    if (qv::part<CompSettings>().ConfigInt(u("ConfigImp")) == 2) {
        const QString pdf = qv::part<CompSystem>().AplicationDataPath() + u("Boletos.pdf");
        const bool feito = emiteSlips(
            chaves, fecha,
            [&](const qv::billing::RecordTitles& primeiro, const auto& titulos, QString* erro) {
                return qv::boleto::writeSlipsPdf(pdf, kind, primeiro.account,
                                                 qv::billing::slipTexts(primeiro), titulos, erro);
            });
        // A failed issue has already been reported by emiteSlips, so nothing is opened or
        // announced.
        if (!feito) return;
        qv::sys::launcher().openFile(pdf);
        qv::dlg::host().notice(lang(u("O relatório foi gravado em:")),
                               QDir::toNativeSeparators(pdf));
        return;
    }
    // Owns a printer only when reports has no default one; it is released when this function
    // returns.
    std::unique_ptr<QPrinter> proprio;
    QPrinter* printer = rel.DefaultPrinter;
    if (!printer) {
        proprio = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = proprio.get();
    }
    printer->setFullPage(true);
    printer->setDocName(u("Boletos"));
    {
        QPrintDialog dialog(printer);
        dialog.setObjectName(u("BoletoPrintDialog"));
        dialog.setWindowTitle(lang(u("Imprimir")));
        // Cancelling the dialog returns before any title is issued, so no numbers are taken.
        if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return;
    }
    emiteSlips(chaves, fecha,
               [&](const qv::billing::RecordTitles& primeiro, const auto& titulos, QString* erro) {
                   return qv::boleto::paintSlips(*printer, kind, primeiro.account,
                                                 qv::billing::slipTexts(primeiro), titulos, erro);
               });
}

// Mails each record's slips to its payer through the program's mailer: one PDF of that record's
// titles only, in a private temporary folder that goes once the send is over. Records whose
// payer has no address are named and left out; the first send that fails ends the run, said.
void enviaPorEmail(qv::boleto::SlipKind kind, const std::vector<qv::billing::RecordTitles>& lotes,
                   const Fecha& fecha) {
    QStringList sem;
    QList<qint64> chaves;
    for (const qv::billing::RecordTitles& r : lotes) {
        // Address checked on the trial batch's row; records without a valid one are named once,
        // then skipped.
        if (qv::utilities::EnderecoValido(r.recordRow.value(u("EnderecoEmailSacado")).toString()))
            chaves << r.record;
        else
            sem << QString::number(r.record);
    }
    if (!sem.isEmpty()) informa(lang(u(kSemEmail)).arg(sem.join(u(", "))));
    int enviados = 0;
    for (qint64 k : chaves) {
        // The XXXXXX is replaced with a unique suffix, and QTemporaryDir removes the folder with
        // its PDF when it leaves scope at the end of each pass.
        QTemporaryDir pasta(QDir::tempPath() + u("/quarvel-boleto-XXXXXX"));
        if (!pasta.isValid()) {
            informa(lang(u(kNaoEnviado)).arg(k).arg(pasta.errorString()));
            break;
        }
        const QString pdf = pasta.filePath(u("Boleto.pdf"));
        QString endereco;
        // Each record gets its own transaction, committed before the mail is sent, so a record
        // whose send fails keeps the numbers it was given.
        const bool feito = emiteSlips(
            {k}, fecha,
            [&](const qv::billing::RecordTitles& r, const auto& titulos, QString* erro) {
                // The address is re-read, trimmed, from the row issued inside the transaction, not
                // from the trial batch.
                endereco = r.recordRow.value(u("EnderecoEmailSacado")).toString().trimmed();
                return qv::boleto::writeSlipsPdf(pdf, kind, r.account, qv::billing::slipTexts(r),
                                                 titulos, erro);
            });
        if (!feito) break;
        QString erro;
        if (!qv::utilities::EnviaBoletoEmail(endereco, pdf, &erro)) {
            informa(lang(u(kNaoEnviado)).arg(k).arg(erro));
            break;
        }
        ++enviados;
    }
    // Reported even when a later send stopped the run, so the user learns how many did go out.
    if (enviados > 0) informa(lang(u(kEnviados)).arg(enviados));
}

}  // namespace

QList<qint64> CompFinance::registrosSelecionados() {
    DMData& m = qv::part<DMData>();
    qv::search::TBuscWin* w = qv::part<CompSearch>().BuscWinAtivo();
    // Without an active search window the billing table itself is the source.
    qv::db::Dataset* ds = w ? w->gridDataSet() : &m.TBCobr;
    QList<qint64> keys;
    if (!ds || !ds->active() || ds->isEmpty()) return keys;
    const qv::db::Field& chave = ds->field(u("ChaveBoleto"));
    // Marked grid rows are taken in marking order; a bookmark whose row is gone (rowOf gives -1)
    // is skipped.
    if (w && w->NJGrid)
        for (qv::db::Bookmark b : w->NJGrid->datasetModel()->markedInOrder()) {
            const int row = ds->rowOf(b);
            if (row >= 0) keys << ds->valueAt(row, chave).toLongLong();
        }
    // With no marks the current row's key is the only one, so an active non-empty source never
    // gives an empty list.
    if (keys.isEmpty()) keys << chave.value().toLongLong();
    return keys;
}

void CompFinance::ExecutaCB(OperacaoCB op, const QList<qint64>& registros, int layout) {
    // Manual path: the layout index is clamped to 0..3 before the cast, so an index of 7 becomes
    // 3.
    executaBoletos(true, op, registros,
                   static_cast<qv::boleto::SlipKind>(std::clamp(layout, 0, 3)));
}

void CompFinance::ExecutaCBXDLL(OperacaoCB op, const QList<qint64>& registros,
                                const QString& layout) {
    // Non-manual path: the layout arrives by name and is mapped by kindOfLayout.
    executaBoletos(false, op, registros, kindOfLayout(layout));
}

void CompFinance::executaBoletos(bool manual, OperacaoCB op, const QList<qint64>& registros,
                                 qv::boleto::SlipKind kind) {
    // The whole run goes through CompErrors::Comando, which receives any exception thrown below,
    // including one rethrown by remessaBoletos.
    qv::part<CompErrors>().Comando([&] {
        if (op == OperacaoCB::Retorno) {
            // A return file needs no selection; the records list is ignored.
            retornoBoletos(manual);
            return;
        }
        if (registros.isEmpty()) {
            ui().MsgNotList();
            return;
        }
        if (op == OperacaoCB::Email && !qv::ui::mailAccountSet()) {
            informa(lang(u(kSemConta)));
            return;
        }
        qv::db::Connection& c = qv::part<DMData>().IBD.connection();
        const QDate hoje = qv::sys::Clock::now().date();
        QList<qint64> chaves = registros;
        // Several records printed or sent to the bank go out under one account, asked for; each
        // mail carries one record with its own account.
        if (chaves.size() > 1 && op != OperacaoCB::Email) {
            if (MessageDlgTraduz(lang(u(kContaUnica)), mtConfirmation, mbYesNo) != mrYes) return;
            const qint64 conta = contaEscolhida();
            if (conta == 0) return;
            QStringList fora;
            QList<qint64> mantidas;
            for (qint64 k : chaves) {
                // Each record's account is read fresh from COBRANCAS rather than from the grid.
                const qint64 dela = c.scalar(u("SELECT ChaveContaCorrente FROM COBRANCAS"
                                               " WHERE ChaveBoleto = ?"),
                                             {k})
                                        .toLongLong();
                if (dela == conta)
                    mantidas << k;
                else
                    fora << QString::number(k);
            }
            if (!fora.isEmpty()) informa(lang(u(kOutrasContas)).arg(fora.join(u(", "))));
            if (mantidas.isEmpty()) return;
            chaves = mantidas;
        }
        // Every title checked before anything is printed, written or sent, with the numbers the
        // unnumbered rows would take; the trial is undone.
        std::vector<qv::billing::RecordTitles> lotes;
        QString recusa;
        {
            // The trial transaction is never committed, so numbers assigned here are dropped when
            // it closes; imprime, enviaPorEmail and issueRemittance issue again for real.
            qv::db::Transaction prova(c);
            for (qint64 k : chaves) {
                auto r = qv::billing::issueTitles(c, k, hoje, nullptr, &recusa);
                if (!r) break;
                lotes.push_back(std::move(*r));
            }
        }
        // A shorter batch means some record was refused; its reason is shown and nothing is
        // printed, written or sent.
        if (lotes.size() != size_t(chaves.size())) {
            informa(recusa);
            return;
        }
        // Rows numbered in the issue get the audit and notice commit; otherwise a plain commit is
        // enough.
        const Fecha fecha = [](qv::db::Transaction& t, bool numerou) {
            if (numerou)
                commitBillingWrite(t);
            else
                t.commit();
        };
        if (op == OperacaoCB::Imprimir || op == OperacaoCB::Email) qv::boleto::InstallCobrIMGs();
        if (op == OperacaoCB::Imprimir) imprime(kind, chaves, fecha);
        if (op == OperacaoCB::Email) enviaPorEmail(kind, lotes, fecha);
        // lotes is never empty here, since chaves is non-empty and every record passed the trial;
        // its first record's account drives the remittance.
        if (op == OperacaoCB::Remessa) remessaBoletos(manual, lotes.front(), chaves);
    });
}

void CompFinance::remessaBoletos(bool manual, const qv::billing::RecordTitles& primeiro,
                                 const QList<qint64>& registros) {
    // The bank of the first record decides the layout; an unsupported bank stops before any file
    // is chosen.
    const int banco = primeiro.account.bank;
    const auto doBanco = qv::boleto::bankLayout(banco);
    if (!doBanco) {
        informa(lang(u(qv::boleto::kNotSupported)));
        return;
    }
    qv::boleto::Layout escolhido = *doBanco;
    if (manual) {
        GroupBoxArgs a;
        a.key = u("EmitArqRemessaOPC");
        a.slot = 2;
        // The dialog opens on the bank's own layout: index 0 for C400, 1 otherwise; the answer
        // maps back the same way.
        a.initialIndex = *doBanco == qv::boleto::Layout::C400 ? 0 : 1;
        if (!ui().GroupBoxDialog(a)) return;
        escolhido = ui().GBDItem2 == 0 ? qv::boleto::Layout::C400 : qv::boleto::Layout::C240;
    } else {
        // The non-manual path only confirms the bank's own layout, so escolhido stays as the bank
        // gives it.
        if (!escolheLayoutDoBanco(u("ArqRemessaLayout"), *doBanco)) return;
    }
    const QString recusa = qv::boleto::layoutRefusal(banco, escolhido);
    if (!recusa.isEmpty()) {
        // The message names the layout the bank takes, not the one chosen.
        informa(lang(u(qv::boleto::kWrongLayout)).arg(qv::boleto::layoutName(*doBanco)));
        return;
    }
    qv::dlg::FileRequest f;
    f.mode = qv::dlg::FileRequest::Mode::Save;
    f.objectName = u("CriarArqRemessa");
    f.caption = lang(u("Gerar Arquivo de Remessa"));
    f.fileName = u("remessa.rem");
    const QStringList escolha = qv::dlg::host().chooseFiles(f);
    // A cancelled or blank file name stops before the transaction opens.
    if (escolha.isEmpty() || escolha.first().isEmpty()) return;
    const QDateTime agora = qv::sys::Clock::now();
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    qv::billing::RemittanceOutcome r;
    {
        // The file number, the rows numbered and the notices to the other desks: one commit.
        qv::db::Transaction t(c);
        // issueRemittance writes the file; written tells whether the transaction may be committed.
        r = qv::billing::issueRemittance(c, primeiro.accountKey, registros, agora.date(), escolhido,
                                         escolha.first(), agora);
        if (r.written) {
            try {
                if (r.numbered)
                    commitBillingWrite(t);
                else
                    qv::notices::commitAction(t);
            } catch (...) {
                // A failed commit deletes the file just written before rethrowing, so a remittance
                // file is never left without its numbers committed.
                QFile::remove(escolha.first());
                throw;
            }
        }
    }
    // When the file was not written the transaction closed uncommitted, and the error is shown
    // afterwards.
    if (!r.written) informa(r.error);
}

bool CompFinance::escolheLayoutDoBanco(const QString& chave, qv::boleto::Layout layout) {
    TListGroupBox& listas = ui().ListGroupBox;
    // The bank's layout is added as the only choice under the given key.
    listas.appendChoices(chave, {qv::boleto::layoutName(layout)});
    GroupBoxArgs a;
    a.key = chave;
    const bool ok = ui().GroupBoxDialog(a);
    // Reset whether or not the dialog was accepted, so the next call starts from the list's
    // caption alone.
    listas.resetToCaption(chave);
    return ok;
}

void CompFinance::retornoBoletos(bool manual) {
    // The account is picked before the file, and its row gives the bank used below.
    const qint64 conta = contaEscolhida();
    if (conta == 0) return;
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    const qv::boleto::Account account =
        qv::boleto::accountFromRow(qv::billing::accountRow(c, conta));
    qv::dlg::FileRequest f;
    f.mode = qv::dlg::FileRequest::Mode::Open;
    f.objectName = u("AbrirArqRetornoDlg");
    f.caption = lang(u("Carregar Arquivo de Retorno"));
    const QStringList escolha = qv::dlg::host().chooseFiles(f);
    if (escolha.isEmpty() || escolha.first().isEmpty()) return;
    const QString arquivo = escolha.first();
    // A path that is missing or is a folder is refused before any layout question.
    if (!QFileInfo(arquivo).isFile()) {
        ui().MSGNotFileExists(arquivo);
        return;
    }
    // The non-manual path needs a supported bank and a confirmed layout; the manual path asks
    // nothing.
    if (!manual) {
        const auto doBanco = qv::boleto::bankLayout(account.bank);
        if (!doBanco) {
            informa(lang(u(qv::boleto::kNotSupported)));
            return;
        }
        if (!escolheLayoutDoBanco(u("ArqRetornoLayout"), *doBanco)) return;
    }
    // The file read whole before anything is written.
    QString erro;
    const auto bytes = qv::boleto::readBankFile(arquivo, &erro);
    if (!bytes) {
        // The message names only the file; the reader's erro text is not shown here.
        informa(lang(u("Não foi possível ler o arquivo de retorno \"%1\"."))
                    .arg(QDir::toNativeSeparators(arquivo)));
        return;
    }
    const auto lido = qv::boleto::readReturn(*bytes, &erro);
    if (!lido) {
        informa(lang(erro));
        return;
    }
    qv::billing::ReturnOutcome o;
    {
        qv::db::Transaction t(c);
        o = qv::billing::settleReturn(c, conta, *lido);
        // A refused settlement returns inside the scope, leaving the transaction uncommitted.
        if (!o.applied) {
            informa(o.refusal);
            return;
        }
        // The titles to refund go to the log with the write.
        commitBillingWrite(
            t, qv::boleto::overpaidSummary(o.plan, [](const QString& text) { return lang(text); }));
    }
    // Shown only after the commit has gone through.
    informa(o.summary);
    DMData& m = qv::part<DMData>();
    // A table being edited is left alone so its open edit is not lost; a refresh error is
    // swallowed because the settlement is already committed.
    if (m.TBCobr.active() && !m.TBCobr.isEditing()) {
        try {
            m.TBCobr.refresh();
        } catch (const std::exception&) {
        }
    }
}

void CompFinance::MenuCobrOPCExecute() {
    GroupBoxArgs a;
    a.key = u("EmitCobrOPC");
    a.slot = 2;
    if (!ui().GroupBoxDialog(a)) return;
    // Option 4 sends by e-mail; any other option is a print layout index, clamped later by
    // ExecutaCB.
    if (ui().GBDItem2 == 4)
        ExecutaCB(OperacaoCB::Email, registrosSelecionados());
    else
        ExecutaCB(OperacaoCB::Imprimir, registrosSelecionados(), ui().GBDItem2);
}

void CompFinance::MenuCobrCBXDLLOPCExecute() {
    static const char* const layouts[] = {"Padrao",
                                          "PadraoEnderecadoVerso",
                                          "Invertido",
                                          "InvertidoEnderecadoVerso",
                                          "CarnetReciboLateralDireita",
                                          "CarnetReciboLateralEsquerda",
                                          "CarnetReciboTopo"};
    GroupBoxArgs a;
    a.key = u("EmitCobrCBXDLLOPC");
    if (!ui().GroupBoxDialog(a)) return;
    // Option 7 sends by e-mail; options 0 to 6 pick a layout name, the index clamped to the
    // table's 7 entries. Example: option 4 gives CarnetReciboLateralDireita, which kindOfLayout
    // turns into Carne.
    if (ui().GBDItem1 == 7) {
        ExecutaCBXDLL(OperacaoCB::Email, registrosSelecionados());
        return;
    }
    const int i = std::clamp(ui().GBDItem1, 0, 6);
    ExecutaCBXDLL(OperacaoCB::Imprimir, registrosSelecionados(), u(layouts[i]));
}

void CompFinance::registraBoletos() {
    CompUi& c = ui();
    // The CB actions take the manual path with its layout choices; the CBXDLL actions take the
    // non-manual path.
    c.RegistraAcao(u("MenuCobrOPC"), [this] { MenuCobrOPCExecute(); });
    c.RegistraAcao(u("MenuCobrCBXDLLOPC"), [this] { MenuCobrCBXDLLOPCExecute(); });
    c.RegistraAcao(u("RemessaCB"),
                   [this] { ExecutaCB(OperacaoCB::Remessa, registrosSelecionados()); });
    c.RegistraAcao(u("RemessaCBXDLL"),
                   [this] { ExecutaCBXDLL(OperacaoCB::Remessa, registrosSelecionados()); });
    c.RegistraAcao(u("RetornoCB"), [this] { ExecutaCB(OperacaoCB::Retorno, {}); });
    c.RegistraAcao(u("RetornoCBXDLL"), [this] { ExecutaCBXDLL(OperacaoCB::Retorno, {}); });
}
