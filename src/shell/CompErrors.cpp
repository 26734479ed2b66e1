/*
 * Turns exceptions that reach the application into messages for the user and, for some database
 * failures, into recovery steps. errorMessageFor maps an exception to text. An abort gives
 * nothing. Database errors are sorted by kind, and constraint errors also by SQLite extended code,
 * naming the field's label from the data module when one is found. Any other exception shows its
 * own text in capitals. ApplicationEventsException deals with a wrong key, a corrupt file and an
 * empty file itself, falls back on that text otherwise, and catches whatever its own handling
 * throws. DecryptError and BancoDanificado show their message and then let OpcoesReparo offer
 * whichever recovery choices are available.
 */
#include "shell/CompErrors.h"

#include <QCoreApplication>
#include <QObject>
#include <QRegularExpression>

#include "data/TDM.h"
#include "platform/db/DbError.h"
#include "shell/TComponentes.h"
#include "ui/Traduz.h"

using qv::db::DbError;
using qv::db::ErrorKind;

namespace {

// SQLite's extended constraint codes.
constexpr int kConstraintPrimaryKey = 1555;
constexpr int kConstraintNotNull = 1299;
constexpr int kConstraintUnique = 2067;

// Uses the operations form's language table when that form exists and TraduzTexto otherwise, so a
// message can still be built before the form is created.
QString tr(const QString& text) { return hasComponentes() ? Componentes().CadastraLang(text) : TraduzTexto(text); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The label of a column of a table of the data module; empty when it has none (a message never
// names the column itself).
QString labelOf(const QString& table, const QString& column) {
    // Without a data module every label is empty, so callers fall back to the wording that names
    // no field.
    return hasDM() ? DM().RotuloCampo(table, column) : QString();
}

// The label of the field a dataset error names ("TBHosp", "HOS_HOSPEDE").
QString fieldLabelOf(const DbError& e) {
    // The error's own label is used only when it differs from the column name, that is, when it is
    // a caption and not the column echoed back.
    if (!e.fieldLabel().isEmpty() && e.fieldLabel() != e.column()) return e.fieldLabel();
    if (!hasDM()) return {};
    // Otherwise the dataset the error names is looked up, and a label is taken only if it is a
    // Table, whose tableName gives the table to ask; any other dataset yields an empty label.
    const auto* t = qobject_cast<const qv::db::Table*>(DM().Datasets.find(e.table()));
    return t ? labelOf(t->tableName(), e.column()) : QString();
}

// The dataset named at the head of a dataset error ("TBHosp: the record was ...").
qv::db::Dataset* datasetOf(const DbError& e) {
    if (!hasDM()) return nullptr;
    // For "TBHosp: the record was ..." colon is 6 and left(6) gives "TBHosp"; a message with no
    // colon, or one starting with a colon, names no dataset.
    const int colon = e.message().indexOf(QLatin1Char(':'));
    return colon > 0 ? DM().Datasets.find(e.message().left(colon)) : nullptr;
}

QString databasePath() { return hasDM() ? DM().ArqABS : QString(); }

QString requiredMessage(const QString& label) {
    if (label.isEmpty()) return tr(QStringLiteral("Um campo obrigatório deste registro não foi preenchido."));
    return tr(QStringLiteral("É obrigatório o preenchimento do campo ")) + quoted(tr(label)) + QLatin1Char('.');
}

QString fileMessage(const QString& file) {
    return tr(QStringLiteral("O arquivo ")) + QLatin1Char('\'') + file + QLatin1Char('\'') +
           tr(QStringLiteral(" não pode ser acessado, ")) +
           tr(QStringLiteral("pode estar em uso ou indisponível para leitura ou gravação!"));
}

QString genericMessage(const std::exception& e) {
    return tr(QStringLiteral("Foi encontrado o erro ")) + quoted(QString::fromUtf8(e.what()).toUpper()) +
           QLatin1Char('.');
}

// Kinds and constraint codes not matched below leave the switch and end in genericMessage, so the
// user still sees the raw error text.
QString dbMessage(const DbError& e) {
    switch (e.kind()) {
        case ErrorKind::RequiredField:
            return requiredMessage(fieldLabelOf(e));
        case ErrorKind::Constraint:
            switch (e.extendedCode()) {
                case kConstraintNotNull: return requiredMessage(labelOf(e.table(), e.column()));
                case kConstraintUnique: {
                    const QString label = labelOf(e.table(), e.column());
                    if (label.isEmpty())
                        return tr(QStringLiteral("Existe outro registro com as mesmas informações cadastradas, estas "
                                                 "informações não podem se repetir, por favor efetue a alteração."));
                    return tr(QStringLiteral("Existe outro registro com as mesmas informações cadastradas no campo ")) +
                           quoted(tr(label)) +
                           tr(QStringLiteral(", estas informações não podem se repetir, por favor efetue a alteração."));
                }
                case kConstraintPrimaryKey: return tr(QStringLiteral("Não é permitida a duplicação de registros."));
                default: break;
            }
            // An unknown extended code reaches the generic message after the switch instead of
            // falling into the Busy case.
            break;
        case ErrorKind::Busy:
            return tr(QStringLiteral("Todos os registros desta tabela estão bloqueados pois estão sendo utilizados por "
                                     "outro usuário na rede."));
        case ErrorKind::RecordChanged:
        case ErrorKind::RecordDeleted: {
            const qv::db::Dataset* ds = datasetOf(e);
            // Which action failed is judged by whether the named dataset is being edited: editing
            // gives the "editar" wording, while anything else, including no dataset found, gives
            // the "excluir" wording.
            const bool editing = ds && ds->isEditing();
            const bool changed = e.kind() == ErrorKind::RecordChanged;
            if (editing)
                return changed ? tr(QStringLiteral("O registro que você está tentando editar foi alterado por outro "
                                                   "usuário na rede."))
                               : tr(QStringLiteral("O registro que você está tentando editar já foi excluído por outro "
                                                   "usuário na rede!"));
            return changed ? tr(QStringLiteral("O registro que você está tentando excluir foi alterado por outro "
                                               "usuário na rede."))
                           : tr(QStringLiteral("O registro que você está tentando excluir já foi excluído por outro "
                                               "usuário na rede!"));
        }
        case ErrorKind::ReadOnly:
        case ErrorKind::CannotModify:
            return tr(QStringLiteral("O banco de dados ")) + databasePath() +
                   tr(QStringLiteral(" não possui permissão de gravação pela rede!"));
        case ErrorKind::Conversion:
            // The integer wording is chosen only when the error's own text contains the English
            // phrase "valid integer"; other conversion failures get the general wording.
            if (e.message().contains(QLatin1String("valid integer")))
                return tr(QStringLiteral("Este não é um número inteiro válido para ser preenchido neste campo!"));
            return tr(QStringLiteral("Este não é um valor válido para ser preenchido neste campo!"));
        case ErrorKind::WrongKey:
            return tr(QStringLiteral("Ocorreu uma falha na leitura do banco de dados, o arquivo pode estar corrompido, "
                                     "você terá que reabrir o programa ")) +
                   QLatin1Char('\'') + tr(QStringLiteral("Quarvel")) + QStringLiteral("'.");
        case ErrorKind::Corrupt: return {};  // the repair shows its own progress
        case ErrorKind::DiskFull:
            return tr(QStringLiteral("O disco onde está o banco de dados ")) + QLatin1Char('\'') + databasePath() +
                   QLatin1Char('\'') + tr(QStringLiteral(" está cheio, libere espaço no disco e repita a operação!"));
        case ErrorKind::NotFound:
        case ErrorKind::CantOpen:
        // The database path is preferred; without a data module the error's own message stands in
        // as the file name.
        case ErrorKind::IO: return fileMessage(databasePath().isEmpty() ? e.message() : databasePath());
        default: break;
    }
    return genericMessage(e);
}

}  // namespace

QString errorMessageFor(const std::exception& e) {
    // An abort maps to empty text, which callers treat as nothing to show.
    if (dynamic_cast<const qv::db::Abort*>(&e)) return {};
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return dbMessage(*db);
    return genericMessage(e);
}

void CompErrors::ApplicationEventsException(QObject* sender, const std::exception& e) {
    Q_UNUSED(sender);
    // Showing a message can itself throw; the handler below logs both texts instead of letting a
    // second exception escape.
    try {
        if (dynamic_cast<const qv::db::Abort*>(&e)) return;
        if (const auto* db = dynamic_cast<const DbError*>(&e)) {
            // These three kinds never reach errorMessageFor. A wrong key closes the program, a
            // corrupt file queues a repair with network warnings switched off, and an empty file
            // offers repair options without the repair choice.
            if (db->kind() == ErrorKind::WrongKey) {
                DecryptError();
                return;
            }
            if (db->kind() == ErrorKind::Corrupt) {
                Componentes().SetAvisaRede(false);
                if (hasDM()) DM().QueueRepair();
                return;
            }
            if (db->kind() == ErrorKind::EmptyFile) {
                BancoDanificado(databasePath().isEmpty() ? db->message() : databasePath(), false);
                return;
            }
        }
        const QString msg = errorMessageFor(e);
        // Empty text, as for Corrupt in errorMessageFor, shows no dialog.
        if (!msg.isEmpty()) MessageDlgTraduz(msg, mtInformation, mbOKOnly);
    } catch (const std::exception& inner) {
        qCritical("ApplicationEventsException: %s while handling: %s", inner.what(), e.what());
    }
}

void CompErrors::DecryptError() {
    TComponentes& comp = Componentes();
    // Warnings are switched off and the database is closed before the message; the application
    // quits only after the repair options have been dealt with.
    comp.SetAvisaRede(false);
    comp.FechaBD();
    MessageDlgTraduz(tr(QStringLiteral("Ocorreu uma falha na leitura do banco de dados, o arquivo pode estar "
                                       "corrompido, você terá que reabrir o programa ")) +
                         QLatin1Char('\'') + tr(QStringLiteral("Quarvel")) + QStringLiteral("'."),
                     mtInformation, mbOKOnly);
    // A wrong key and a file that is no database look alike: neither is repaired.
    OpcoesReparo(false);
    QCoreApplication::quit();
}

void CompErrors::BancoDanificado(const QString& arquivo, bool reparavel) {
    const QString nome = QLatin1Char('\'') + arquivo + QLatin1Char('\'');
    MessageDlgTraduz(reparavel ? tr(QStringLiteral("O banco de dados ")) + nome + tr(QStringLiteral(" está danificado."))
                               : tr(QStringLiteral("O arquivo do banco de dados ")) + nome +
                                     tr(QStringLiteral(" está vazio ou danificado e não será usado como um banco de "
                                                       "dados novo.")),
                     mtInformation, mbOKOnly);
    // With reparavel false, option 1 (the data module's repair) is disabled in OpcoesReparo.
    OpcoesReparo(reparavel);
}

void CompErrors::OpcoesReparo(bool reparavel) {
    TComponentes& comp = Componentes();
    QList<int> indisponiveis;
    // Option 0 runs SelBackUpOPCHook, 1 the data module's RepairDatabase and 2 SelBDOPCHook. Each
    // is disabled when its hook, or for 1 the data module or repairability, is missing.
    if (!SelBackUpOPCHook) indisponiveis << 0;
    if (!reparavel || !hasDM()) indisponiveis << 1;
    if (!comp.SelBDOPCHook) indisponiveis << 2;
    // When all three options are disabled, the user is not asked at all.
    if (indisponiveis.size() == 3) return;
    if (MessageDlgTraduz(tr(QStringLiteral("Deseja visualizar opções de reparo?")), mtConfirmation, mbYesNo) != mrYes)
        return;
    // The choice is kept in GBDItem2.
    const bool escolheu = comp.GroupBoxDialog(
        {.key = QStringLiteral("DecryptErrorOPC"), .slot = 2, .initialIndex = 0, .disabled = indisponiveis});
    // A cancelled dialog gives -1, which matches no case below.
    const int choice = escolheu ? comp.GBDItem2 : -1;
    // A disabled index is rejected again here, so a missing hook is never called even if the
    // dialog returns that index.
    if (indisponiveis.contains(choice)) return;
    switch (choice) {
        // Both hooks are called with false, the same argument ConfirmSelBD's counterpart passes as
        // true when the user picks another database.
        case 0: SelBackUpOPCHook(false); break;
        case 1: DM().RepairDatabase(); break;
        case 2: comp.SelBDOPCHook(false); break;
        default: break;
    }
}
