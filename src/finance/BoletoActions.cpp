// Bank slips and bank files from the billing list: the records chosen are printed, sent to the
// bank in a remittance file or settled by the bank's return file, each title with its record's own
// account. Every refusal comes before anything is printed or written.
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "data/CompErrors.h"
#include "data/DMData.h"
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
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"

using qv::db::OpenScope;
using qv::ui::lang;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

CompUi& ui() {
    return qv::part<CompUi>();
}

void informa(const QString& text) {
    MessageDlgTraduz(text, mtInformation, mbOKOnly);
}

const char* const kContaUnica =
    "Para gerar múltiplos boletos em sequencia para impressão é preciso selecionar uma única "
    "conta bancária para emissão! Deseja selecioná-la agora?";
const char* const kOutrasContas = "Cobranças de outra conta não incluídas: %1";

// The print layouts of the older kind's menu, by name, as the engine draws them.
qv::boleto::SlipKind kindOfLayout(const QString& name) {
    return name.startsWith(u("Carnet")) ? qv::boleto::SlipKind::Carne
                                        : qv::boleto::SlipKind::Boleto;
}

// The account chosen in the account picker; 0 when it was closed without a choice.
qint64 contaEscolhida() {
    DMData& m = qv::part<DMData>();
    OpenScope contas({&m.TBContCobr}, OpenScope::Mode::Shared);
    if (!qv::part<CompRecords>().ExecuteLookup(u("BuscContCobr")) || !m.TBContCobr.active() ||
        m.TBContCobr.isEmpty())
        return 0;
    return m.TBContCobr.field(u("ChaveContaCorrente")).value().toLongLong();
}

// Prints the slips: to the PDF file of the print settings, or on the printer chosen.
void imprime(qv::boleto::SlipKind kind, const qv::billing::RecordTitles& first,
             const std::vector<qv::boleto::Title>& titles) {
    CompReports& rel = qv::part<CompReports>();
    const qv::boleto::SlipTexts texts = qv::billing::slipTexts(first);
    QString erro;
    if (qv::part<CompSettings>().ConfigInt(u("ConfigImp")) == 2) {
        const QString pdf = qv::part<CompSystem>().AplicationDataPath() + u("Boletos.pdf");
        if (!qv::boleto::writeSlipsPdf(pdf, kind, first.account, texts, titles, &erro)) {
            informa(lang(erro));
            return;
        }
        qv::sys::launcher().openFile(pdf);
        qv::dlg::host().notice(lang(u("O relatório foi gravado em:")),
                               QDir::toNativeSeparators(pdf));
        return;
    }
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
        if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return;
    }
    if (!qv::boleto::paintSlips(*printer, kind, first.account, texts, titles, &erro))
        informa(lang(erro));
}

}  // namespace

QList<qint64> CompFinance::registrosSelecionados() {
    DMData& m = qv::part<DMData>();
    qv::search::TBuscWin* w = qv::part<CompSearch>().BuscWinAtivo();
    qv::db::Dataset* ds = w ? w->gridDataSet() : &m.TBCobr;
    QList<qint64> keys;
    if (!ds || !ds->active() || ds->isEmpty()) return keys;
    const qv::db::Field& chave = ds->field(u("ChaveBoleto"));
    if (w && w->NJGrid)
        for (qv::db::Bookmark b : w->NJGrid->datasetModel()->markedInOrder()) {
            const int row = ds->rowOf(b);
            if (row >= 0) keys << ds->valueAt(row, chave).toLongLong();
        }
    if (keys.isEmpty()) keys << chave.value().toLongLong();
    return keys;
}

void CompFinance::ExecutaCB(OperacaoCB op, const QList<qint64>& registros, int layout) {
    executaBoletos(true, op, registros,
                   static_cast<qv::boleto::SlipKind>(std::clamp(layout, 0, 3)));
}

void CompFinance::ExecutaCBXDLL(OperacaoCB op, const QList<qint64>& registros,
                                const QString& layout) {
    executaBoletos(false, op, registros, kindOfLayout(layout));
}

void CompFinance::executaBoletos(bool manual, OperacaoCB op, const QList<qint64>& registros,
                                 qv::boleto::SlipKind kind) {
    qv::part<CompErrors>().Comando([&] {
        if (op == OperacaoCB::Retorno) {
            retornoBoletos(manual);
            return;
        }
        if (registros.isEmpty()) {
            ui().MsgNotList();
            return;
        }
        qv::db::Connection& c = qv::part<DMData>().IBD.connection();
        const QDate hoje = qv::sys::Clock::now().date();
        QList<qint64> chaves = registros;
        // Several records go out under one account, asked for.
        if (chaves.size() > 1) {
            if (MessageDlgTraduz(lang(u(kContaUnica)), mtConfirmation, mbYesNo) != mrYes) return;
            const qint64 conta = contaEscolhida();
            if (conta == 0) return;
            QStringList fora;
            QList<qint64> mantidas;
            for (qint64 k : chaves) {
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
        // Every title checked before anything is printed or written.
        std::vector<qv::billing::RecordTitles> lotes;
        std::vector<qv::boleto::Title> titulos;
        for (qint64 k : chaves) {
            QString erro;
            auto r = qv::billing::recordTitles(c, k, hoje, &erro);
            if (!r) {
                informa(erro);
                return;
            }
            titulos.insert(titulos.end(), r->titles.begin(), r->titles.end());
            lotes.push_back(std::move(*r));
        }
        if (op == OperacaoCB::Imprimir) {
            qv::boleto::InstallCobrIMGs();
            imprime(kind, lotes.front(), titulos);
            return;
        }
        if (op == OperacaoCB::Remessa) remessaBoletos(manual, lotes.front(), titulos);
    });
}

void CompFinance::remessaBoletos(bool manual, const qv::billing::RecordTitles& primeiro,
                                 const std::vector<qv::boleto::Title>& titulos) {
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
        a.initialIndex = *doBanco == qv::boleto::Layout::C400 ? 0 : 1;
        if (!ui().GroupBoxDialog(a)) return;
        escolhido = ui().GBDItem2 == 0 ? qv::boleto::Layout::C400 : qv::boleto::Layout::C240;
    } else {
        if (!escolheLayoutDoBanco(u("ArqRemessaLayout"), *doBanco)) return;
    }
    const QString recusa = qv::boleto::layoutRefusal(banco, escolhido);
    if (!recusa.isEmpty()) {
        informa(lang(u(qv::boleto::kWrongLayout)).arg(qv::boleto::layoutName(*doBanco)));
        return;
    }
    qv::dlg::FileRequest f;
    f.mode = qv::dlg::FileRequest::Mode::Save;
    f.objectName = u("CriarArqRemessa");
    f.caption = lang(u("Gerar Arquivo de Remessa"));
    f.fileName = u("remessa.rem");
    const QStringList escolha = qv::dlg::host().chooseFiles(f);
    if (escolha.isEmpty() || escolha.first().isEmpty()) return;
    const auto r =
        qv::billing::writeRemittance(qv::part<DMData>().IBD.connection(), primeiro.accountKey,
                                     titulos, escolhido, escolha.first(), qv::sys::Clock::now());
    if (!r.written) informa(r.error);
}

bool CompFinance::escolheLayoutDoBanco(const QString& chave, qv::boleto::Layout layout) {
    TListGroupBox& listas = ui().ListGroupBox;
    listas.appendChoices(chave, {qv::boleto::layoutName(layout)});
    GroupBoxArgs a;
    a.key = chave;
    const bool ok = ui().GroupBoxDialog(a);
    listas.resetToCaption(chave);
    return ok;
}

void CompFinance::retornoBoletos(bool manual) {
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
    if (!QFileInfo(arquivo).isFile()) {
        ui().MSGNotFileExists(arquivo);
        return;
    }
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
        informa(erro);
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
        if (!o.applied) {
            informa(o.refusal);
            return;
        }
        commitBillingWrite(t);
    }
    informa(lang(u(qv::boleto::kReturnSummary)).arg(o.plan.settled).arg(o.plan.notFound));
    DMData& m = qv::part<DMData>();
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
    a.disabled = {4};  // slips by e-mail: not offered yet
    if (!ui().GroupBoxDialog(a)) return;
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
    a.disabled = {7};  // slips by e-mail: not offered yet
    if (!ui().GroupBoxDialog(a)) return;
    const int i = std::clamp(ui().GBDItem1, 0, 6);
    ExecutaCBXDLL(OperacaoCB::Imprimir, registrosSelecionados(), u(layouts[i]));
}

void CompFinance::registraBoletos() {
    CompUi& c = ui();
    c.RegistraAcao(u("MenuCobrOPC"), [this] { MenuCobrOPCExecute(); });
    c.RegistraAcao(u("MenuCobrCBXDLLOPC"), [this] { MenuCobrCBXDLLOPCExecute(); });
    c.RegistraAcao(u("RemessaCB"),
                   [this] { ExecutaCB(OperacaoCB::Remessa, registrosSelecionados()); });
    c.RegistraAcao(u("RemessaCBXDLL"),
                   [this] { ExecutaCBXDLL(OperacaoCB::Remessa, registrosSelecionados()); });
    c.RegistraAcao(u("RetornoCB"), [this] { ExecutaCB(OperacaoCB::Retorno, {}); });
    c.RegistraAcao(u("RetornoCBXDLL"), [this] { ExecutaCBXDLL(OperacaoCB::Retorno, {}); });
}
