#include "data/CompErrors.h"

#include "data/DatabaseBackup.h"

#include <QCoreApplication>
#include <QObject>
#include <QRegularExpression>

#include "data/CompData.h"
#include "data/DMData.h"
#include "data/DatabaseBackup.h"
#include "data/network/CompNetwork.h"
#include "platform/db/DbError.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/ReportError.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;

namespace {

// SQLite's extended constraint codes.
constexpr int kConstraintPrimaryKey = 1555;
constexpr int kConstraintNotNull = 1299;
constexpr int kConstraintUnique = 2067;

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The label of a column of a table of the data module; empty when it has none (a message never
// names the column itself).
QString labelOf(const QString& table, const QString& column) {
    return qv::hasPart<DMData>() ? qv::part<DMData>().RotuloCampo(table, column) : QString();
}

// The label of the field a dataset error names ("TBHosp", "HOS_HOSPEDE").
QString fieldLabelOf(const DbError& e) {
    if (!e.fieldLabel().isEmpty() && e.fieldLabel() != e.column()) return e.fieldLabel();
    if (!qv::hasPart<DMData>()) return {};
    const qv::db::Dataset* ds = qv::part<DMData>().Datasets.find(e.table());
    if (!ds) return {};
    if (const auto* t = qobject_cast<const qv::db::Table*>(ds)) {
        const QString label = labelOf(t->tableName(), e.column());
        if (!label.isEmpty()) return label;
    }
    // The column the field reads, under the label its table's window gives it.
    const qv::db::Field* f = ds->findField(e.column());
    return f ? labelOf(f->originTable(), f->originColumn()) : QString();
}

// The dataset named at the head of a dataset error ("TBHosp: the record was ...").
qv::db::Dataset* datasetOf(const DbError& e) {
    if (!qv::hasPart<DMData>()) return nullptr;
    const int colon = e.message().indexOf(QLatin1Char(':'));
    return colon > 0 ? qv::part<DMData>().Datasets.find(e.message().left(colon)) : nullptr;
}

QString databasePath() {
    return qv::hasPart<DMData>() ? qv::part<DMData>().ArqABS : QString();
}

QString requiredMessage(const QString& label) {
    if (label.isEmpty())
        return lang(QStringLiteral("Um campo obrigatório deste registro não foi preenchido."));
    return lang(QStringLiteral("É obrigatório o preenchimento do campo ")) + quoted(lang(label)) +
           QLatin1Char('.');
}

// The label of the field a value error names: its column's, else the field's own.
QString valueLabelOf(const DbError& e) {
    const QString l = labelOf(e.table(), e.column());
    if (!l.isEmpty()) return l;
    return e.fieldLabel() != e.column() ? e.fieldLabel() : QString();
}

QString rangeMessage(const DbError& e) {
    const QString label = valueLabelOf(e);
    const QString limits = lang(QStringLiteral(" deve estar entre ")) + e.low() +
                           lang(QStringLiteral(" e ")) + e.high() + QLatin1Char('.');
    if (label.isEmpty()) return lang(QStringLiteral("O valor deste campo")) + limits;
    return lang(QStringLiteral("O valor do campo ")) + quoted(lang(label)) + limits;
}

QString fileMessage(const QString& file) {
    return lang(QStringLiteral("O arquivo ")) + QLatin1Char('\'') + file + QLatin1Char('\'') +
           lang(QStringLiteral(" não pode ser acessado, ")) +
           lang(QStringLiteral("pode estar em uso ou indisponível para leitura ou gravação!"));
}

QString genericMessage(const std::exception& e) {
    return lang(QStringLiteral("Foi encontrado o erro ")) +
           quoted(QString::fromUtf8(e.what()).toUpper()) + QLatin1Char('.');
}

QString dbMessage(const DbError& e) {
    switch (e.kind()) {
        case ErrorKind::RequiredField:
            return requiredMessage(fieldLabelOf(e));
        case ErrorKind::Constraint:
            switch (e.extendedCode()) {
                case kConstraintNotNull:
                    return requiredMessage(labelOf(e.table(), e.column()));
                case kConstraintUnique: {
                    const QString label = labelOf(e.table(), e.column());
                    if (label.isEmpty())
                        return lang(QStringLiteral(
                            "Existe outro registro com as mesmas informações cadastradas, estas "
                            "informações não podem se repetir, por favor efetue a alteração."));
                    return lang(QStringLiteral("Existe outro registro com as mesmas informações "
                                               "cadastradas no campo ")) +
                           quoted(lang(label)) +
                           lang(QStringLiteral(", estas informações não podem se repetir, por "
                                               "favor efetue a alteração."));
                }
                case kConstraintPrimaryKey:
                    return lang(QStringLiteral("Não é permitida a duplicação de registros."));
                default:
                    break;
            }
            break;
        case ErrorKind::Busy:
            return lang(QStringLiteral(
                "Todos os registros desta tabela estão bloqueados pois estão sendo utilizados por "
                "outro usuário na rede."));
        case ErrorKind::RecordChanged:
        case ErrorKind::RecordDeleted: {
            const qv::db::Dataset* ds = datasetOf(e);
            const bool editing = ds && ds->isEditing();
            const bool changed = e.kind() == ErrorKind::RecordChanged;
            if (editing)
                return changed
                           ? lang(QStringLiteral(
                                 "O registro que você está tentando editar foi alterado por outro "
                                 "usuário na rede."))
                           : lang(QStringLiteral("O registro que você está tentando editar já foi "
                                                 "excluído por outro "
                                                 "usuário na rede!"));
            return changed
                       ? lang(QStringLiteral(
                             "O registro que você está tentando excluir foi alterado por outro "
                             "usuário na rede."))
                       : lang(QStringLiteral(
                             "O registro que você está tentando excluir já foi excluído por outro "
                             "usuário na rede!"));
        }
        case ErrorKind::ReadOnly:
        case ErrorKind::CannotModify:
            return lang(QStringLiteral("O banco de dados ")) + databasePath() +
                   lang(QStringLiteral(" não possui permissão de gravação pela rede!"));
        case ErrorKind::OutOfRange:
            return rangeMessage(e);
        case ErrorKind::Conversion:
            if (!valueLabelOf(e).isEmpty())
                return lang(QStringLiteral("O valor informado no campo ")) +
                       quoted(lang(valueLabelOf(e))) + lang(QStringLiteral(" não é válido."));
            if (e.message().contains(QLatin1String("valid integer")))
                return lang(QStringLiteral(
                    "Este não é um número inteiro válido para ser preenchido neste campo!"));
            return lang(
                QStringLiteral("Este não é um valor válido para ser preenchido neste campo!"));
        case ErrorKind::WrongKey:
            return lang(QStringLiteral("Ocorreu uma falha na leitura do banco de dados, o arquivo "
                                       "pode estar corrompido, "
                                       "você terá que reabrir o programa ")) +
                   QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QStringLiteral("'.");
        case ErrorKind::Corrupt:
            return {};  // the repair shows its own progress
        case ErrorKind::DiskFull:
            return lang(QStringLiteral("O disco onde está o banco de dados ")) + QLatin1Char('\'') +
                   databasePath() + QLatin1Char('\'') +
                   lang(QStringLiteral(" está cheio, libere espaço no disco e repita a operação!"));
        case ErrorKind::NotFound:
        case ErrorKind::CantOpen:
        case ErrorKind::IO:
            return fileMessage(databasePath().isEmpty() ? e.message() : databasePath());
        default:
            break;
    }
    return genericMessage(e);
}

}  // namespace

QString errorMessageFor(const std::exception& e) {
    if (dynamic_cast<const qv::db::Abort*>(&e)) return {};
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return dbMessage(*db);
    // The report engine's messages are written for the user and translated already.
    if (const auto* r = dynamic_cast<const qv::report::ReportError*>(&e)) return r->message();
    if (const auto* l = dynamic_cast<const qv::report::LayoutError*>(&e)) return l->message();
    return genericMessage(e);
}

void CompErrors::ApplicationEventsException(QObject* sender, const std::exception& e) {
    Q_UNUSED(sender);
    try {
        if (dynamic_cast<const qv::db::Abort*>(&e)) return;
        if (const auto* db = dynamic_cast<const DbError*>(&e)) {
            if (db->kind() == ErrorKind::WrongKey) {
                DecryptError();
                return;
            }
            if (db->kind() == ErrorKind::Corrupt) {
                qv::part<CompNetwork>().SetAvisaRede(false);
                if (qv::hasPart<DMData>()) qv::part<DMData>().QueueRepair();
                return;
            }
            if (db->kind() == ErrorKind::EmptyFile) {
                BancoDanificado(databasePath().isEmpty() ? db->message() : databasePath(), false);
                return;
            }
        }
        const QString msg = errorMessageFor(e);
        if (!msg.isEmpty()) MessageDlgTraduz(msg, mtInformation, mbOKOnly);
    } catch (const std::exception& inner) {
        qCritical("ApplicationEventsException: %s while handling: %s", inner.what(), e.what());
    }
}

void CompErrors::Comando(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ApplicationEventsException(nullptr, e);
    }
}

void CompErrors::DecryptError() {
    qv::part<CompNetwork>().SetAvisaRede(false);
    qv::part<CompData>().FechaBD();
    MessageDlgTraduz(
        lang(QStringLiteral("Ocorreu uma falha na leitura do banco de dados, o arquivo pode estar "
                            "corrompido, você terá que reabrir o programa ")) +
            QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QStringLiteral("'."),
        mtInformation, mbOKOnly);
    // A wrong key and a file that is no database look alike: neither is repaired.
    OpcoesReparo(false);
    QCoreApplication::quit();
}

void CompErrors::BancoDanificado(const QString& arquivo, bool reparavel) {
    const QString nome = QLatin1Char('\'') + arquivo + QLatin1Char('\'');
    MessageDlgTraduz(
        reparavel
            ? lang(QStringLiteral("O banco de dados ")) + nome +
                  lang(QStringLiteral(" está danificado."))
            : lang(QStringLiteral("O arquivo do banco de dados ")) + nome +
                  lang(QStringLiteral(" está vazio ou danificado e não será usado como um banco de "
                                      "dados novo.")),
        mtInformation, mbOKOnly);
    OpcoesReparo(reparavel);
}

void CompErrors::OpcoesReparo(bool reparavel) {
    CompUi& comp = qv::part<CompUi>();
    // The backup choice (0) while the backup is installed, the repair (1) for a file that can be
    // repaired; the choice of another file (2) is not built yet.
    const bool backup = qv::hasPart<qv::data::DatabaseBackup>();
    reparavel = reparavel && qv::hasPart<DMData>();
    if (!reparavel && !backup) return;
    QList<int> indisponiveis;
    if (!backup) indisponiveis << 0;
    if (!reparavel) indisponiveis << 1;
    indisponiveis << 2;
    if (MessageDlgTraduz(lang(QStringLiteral("Deseja visualizar opções de reparo?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return;
    // The choice is kept in GBDItem2.
    const bool escolheu = comp.GroupBoxDialog({.key = QStringLiteral("DecryptErrorOPC"),
                                               .slot = 2,
                                               .initialIndex = backup ? 0 : 1,
                                               .disabled = indisponiveis});
    if (!escolheu) return;
    if (comp.GBDItem2 == 0 && backup)
        qv::part<qv::data::DatabaseBackup>().SelBackUpOPC(false);
    else if (comp.GBDItem2 == 1 && reparavel)
        qv::part<DMData>().RepairDatabase();
}
