/*
 * Builds one SELECT statement from tables, fields, conditions and order chosen over the report
 * dictionary tables RB_TABLE, RB_FIELD and RB_JOIN, and provides the dialog where a user picks
 * them. ConstroiConsulta checks the connection, fills the dictionary if it is empty, and runs
 * QueryBuilderDialog. The dialog keeps its Consulta in step with its list widgets, and every
 * change ends in atualiza, which hands the Consulta to MontaSelect. MontaSelect checks each name
 * against a plain identifier pattern and returns an empty string on any failure, so an invalid
 * query shows no text and the dialog yields nothing. Values are written either as bare numbers or
 * as quoted literals.
 */
#include "reports/QueryBuilder.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "reports/DMReports.h"
#include "ui/DialogParts.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"

using qv::ui::lang;

namespace qv::reports {

namespace {

// A name must start with an ASCII letter or underscore, followed only by letters, digits or
// underscores. So "CLI_NOME" passes, while "1A", "A-B", "A B" and the empty string fail. This is
// the only gate a table or field name passes before it is pasted into the SQL text.
bool identificador(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// "TABLE.FIELD" with both parts plain names.
bool campoValido(const QString& qualified) {
    // Needs exactly two parts. "A.B.C" splits into three parts and fails. "A." has an empty second
    // part, which fails identificador.
    const QStringList parts = qualified.split(QLatin1Char('.'));
    return parts.size() == 2 && identificador(parts[0]) && identificador(parts[1]);
}

// A trimmed value such as " 12.5 " or "-3" matches and goes in bare as "12.5" or "-3". Values like
// "1e5", "1,5" or ".5" do not match, and the untrimmed value goes through quoteLiteral.
QString literal(const QString& value) {
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    const QString v = value.trimmed();
    return number.match(v).hasMatch() ? v : qv::db::quoteLiteral(value);
}

// Splits on either ';' or ',', trims each piece and drops empty ones. So "A; B,,C" gives [A, B,
// C], and an empty string gives an empty list.
QStringList separa(const QString& list) {
    QStringList out;
    for (const QString& s : list.split(QRegularExpression(QStringLiteral("[;,]"))))
        if (!s.trimmed().isEmpty()) out << s.trimmed();
    return out;
}

}  // namespace

// The operator combo is filled from this list in this order. MontaSelect rejects any condition or
// join operator that is not in it.
const QStringList& Operadores() {
    static const QStringList ops = {
        QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),   QStringLiteral("<="),
        QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("LIKE")};
    return ops;
}

// Each RB_JOIN row, in rowid order, becomes one Juncao. Its three list columns are stored as text
// separated by ';' or ',' and split by separa.
std::vector<Juncao> JuncoesDicionario(qv::db::Connection& conn) {
    std::vector<Juncao> out;
    qv::db::Statement st(conn, QStringLiteral("SELECT TABLE_NAME1, TABLE_NAME2, FIELD_NAMES1, "
                                              "FIELD_NAMES2, OPERATORS FROM RB_JOIN ORDER BY "
                                              "rowid"));
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toString(),
                       separa(st.value(2).toString()), separa(st.value(3).toString()),
                       separa(st.value(4).toString())});
    return out;
}

// All validation of tables, result fields and order fields happens before any text is built. Join
// conditions then come first, followed by the user's conditions, all joined with AND.
QString MontaSelect(const Consulta& c, const std::vector<Juncao>& juncoes) {
    if (c.tabelas.isEmpty()) return {};
    for (const QString& t : c.tabelas)
        if (!identificador(t)) return {};
    for (const QStringList* list : {&c.campos, &c.ordem})
        for (const QString& f : *list)
            if (!campoValido(f)) return {};
    QStringList onde;
    // A dictionary join is used only when both of its tables are chosen. Joins involving unchosen
    // tables are skipped rather than rejected.
    for (const Juncao& j : juncoes) {
        if (!c.tabelas.contains(j.tabela1) || !c.tabelas.contains(j.tabela2)) continue;
        // Columns pair up by position up to the shorter list. With campos1 [A, B] and campos2 [X],
        // only A is joined to X, and B is ignored.
        for (int i = 0; i < j.campos1.size() && i < j.campos2.size(); ++i) {
            // If the operator list is shorter than the field lists, the missing positions default
            // to "=".
            const QString op = j.operadores.value(i, QStringLiteral("="));
            // The table names need no check here, because both were found in c.tabelas, which was
            // already checked. One bad join column or operator empties the whole query.
            if (!identificador(j.campos1[i]) || !identificador(j.campos2[i]) ||
                !Operadores().contains(op))
                return {};
            // With tables T1 and T2, fields A and B and operator "=", this gives "T1.A = T2.B".
            onde << QStringLiteral("%1.%2 %3 %4.%5")
                        .arg(j.tabela1, j.campos1[i], op, j.tabela2, j.campos2[i]);
        }
    }
    for (const Consulta::Condicao& k : c.condicoes) {
        if (!campoValido(k.campo) || !Operadores().contains(k.operador)) return {};
        // For a field "T.QTD" with operator ">=" and value "10", this gives "T.QTD >= 10". A
        // non-numeric value is quoted by literal.
        onde << QStringLiteral("%1 %2 %3").arg(k.campo, k.operador, literal(k.valor));
    }
    // No result fields checked means "SELECT *". Several tables are listed comma-separated, and
    // joins only appear through the WHERE clause.
    QString sql = QStringLiteral("SELECT ") +
                  (c.campos.isEmpty() ? QStringLiteral("*") : c.campos.join(QStringLiteral(", "))) +
                  QStringLiteral(" FROM ") + c.tabelas.join(QStringLiteral(", "));
    if (!onde.isEmpty()) sql += QStringLiteral(" WHERE ") + onde.join(QStringLiteral(" AND "));
    if (!c.ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + c.ordem.join(QStringLiteral(", "));
    return sql;
}

namespace {

// The dialog: tables, fields of the result, conditions and order, and the text they make.
class QueryBuilderDialog : public QDialog {
public:
    // The joins are read once, here, so the dialog uses the dictionary as it stood when it opened.
    explicit QueryBuilderDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("QueryBuilder"));
        setWindowTitle(lang("Construtor de Consultas"));
        m_conn = &qv::part<DMData>().IBD.connection();
        m_juncoes = JuncoesDicionario(*m_conn);

        m_tabelas = new QListWidget(this);
        m_tabelas->setObjectName(QStringLiteral("ListaTabelas"));
        m_campos = new QListWidget(this);
        m_campos->setObjectName(QStringLiteral("ListaCampos"));
        m_campoCond = new QComboBox(this);
        m_campoCond->setObjectName(QStringLiteral("CampoCondicao"));
        m_operador = new QComboBox(this);
        m_operador->setObjectName(QStringLiteral("OperadorCondicao"));
        // Offering only Operadores() means every operator a user can pick passes MontaSelect's
        // check.
        m_operador->addItems(Operadores());
        m_valor = new QLineEdit(this);
        m_valor->setObjectName(QStringLiteral("ValorCondicao"));
        auto* addCond = new QPushButton(lang("Adicionar condição"), this);
        addCond->setObjectName(QStringLiteral("BtnCondicao"));
        m_condicoes = new QListWidget(this);
        m_condicoes->setObjectName(QStringLiteral("ListaCondicoes"));
        m_campoOrdem = new QComboBox(this);
        m_campoOrdem->setObjectName(QStringLiteral("CampoOrdem"));
        auto* addOrdem = new QPushButton(lang("Adicionar ordem"), this);
        addOrdem->setObjectName(QStringLiteral("BtnOrdem"));
        m_ordem = new QListWidget(this);
        m_ordem->setObjectName(QStringLiteral("ListaOrdem"));
        auto* limpar = new QPushButton(lang("Remover"), this);
        limpar->setObjectName(QStringLiteral("BtnRemover"));
        m_sql = new QPlainTextEdit(this);
        m_sql->setObjectName(QStringLiteral("ConsultaSql"));
        // Read-only, because the text is always overwritten by atualiza. What sql() returns is
        // exactly what MontaSelect produced.
        m_sql->setReadOnly(true);
        // Names of tables and fields, operators: data, not texts of the window.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_tabelas, m_campos, m_campoCond, m_operador, m_condicoes, m_campoOrdem, m_ordem})
            qv::ui::markDataValues(w);

        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(lang("Tabelas"), this), 0, 0);
        grid->addWidget(new QLabel(lang("Campos"), this), 0, 1);
        grid->addWidget(m_tabelas, 1, 0);
        grid->addWidget(m_campos, 1, 1);
        auto* cond = new QHBoxLayout;
        cond->addWidget(m_campoCond, 2);
        cond->addWidget(m_operador);
        cond->addWidget(m_valor, 2);
        cond->addWidget(addCond);
        auto* ordem = new QHBoxLayout;
        ordem->addWidget(m_campoOrdem, 1);
        ordem->addWidget(addOrdem);
        auto* main = new QVBoxLayout(this);
        main->addLayout(grid, 2);
        main->addWidget(new QLabel(lang("Condições"), this));
        main->addLayout(cond);
        main->addWidget(m_condicoes, 1);
        main->addWidget(new QLabel(lang("Ordem"), this));
        main->addLayout(ordem);
        main->addWidget(m_ordem, 1);
        main->addWidget(limpar, 0, Qt::AlignLeft);
        main->addWidget(new QLabel(lang("Consulta"), this));
        main->addWidget(m_sql, 1);
        auto* row = new QHBoxLayout;
        row->addStretch();
        qv::ui::addOkCancel(*this, row);
        main->addLayout(row);

        // Each table shows its alias, while its real name is kept in UserRole and used in the
        // query. All tables start unchecked, so the first query text is empty.
        qv::db::Statement st(*m_conn, QStringLiteral("SELECT TABLE_NAME, TABLE_ALIAS FROM "
                                                     "RB_TABLE ORDER BY rowid"));
        while (st.step()) {
            auto* item = new QListWidgetItem(st.value(1).toString(), m_tabelas);
            item->setData(Qt::UserRole, st.value(0).toString());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // The signals are connected only after the items are created, so loading the tables does
        // not run tabelasMudaram once per row.
        connect(m_tabelas, &QListWidget::itemChanged, this, [this] { tabelasMudaram(); });
        connect(m_campos, &QListWidget::itemChanged, this, [this] { atualiza(); });
        connect(addCond, &QPushButton::clicked, this, [this] { adicionaCondicao(); });
        connect(addOrdem, &QPushButton::clicked, this, [this] { adicionaOrdem(); });
        // Removes every condition and every order field, both in the Consulta and in their lists.
        // The chosen tables and fields are kept.
        connect(limpar, &QPushButton::clicked, this, [this] {
            m_consulta.condicoes.clear();
            m_consulta.ordem.clear();
            m_condicoes->clear();
            m_ordem->clear();
            atualiza();
        });
        resize(640, 620);
    }

    // Can be empty when nothing is chosen or when MontaSelect rejected a name.
    QString sql() const { return m_sql->toPlainText(); }
    QListWidget* tabelas() const { return m_tabelas; }

private:
    // Rebuilds the table list from the checked items, in list order. Every field item is recreated
    // unchecked, so field choices are lost on any table change.
    void tabelasMudaram() {
        m_consulta.tabelas.clear();
        for (int i = 0; i < m_tabelas->count(); ++i)
            if (m_tabelas->item(i)->checkState() == Qt::Checked)
                m_consulta.tabelas << m_tabelas->item(i)->data(Qt::UserRole).toString();
        // Signals are blocked so that clearing and refilling checkable field items does not run
        // atualiza for each one. It runs once at the end.
        m_campos->blockSignals(true);
        m_campos->clear();
        m_campoCond->clear();
        m_campoOrdem->clear();
        for (const QString& t : m_consulta.tabelas) {
            qv::db::Statement st(*m_conn,
                                 QStringLiteral("SELECT FIELD_NAME, FIELD_ALIAS, SELECTABLE, "
                                                "SEARCHABLE, SORTABLE FROM RB_FIELD WHERE "
                                                "TABLE_NAME = ? ORDER BY rowid"));
            st.bind(1, t);
            while (st.step()) {
                // The query uses "TABLE.FIELD" from UserRole or item data, while the user sees
                // "TABLE - alias".
                const QString campo = t + QLatin1Char('.') + st.value(0).toString();
                const QString texto = t + QStringLiteral(" - ") + st.value(1).toString();
                // The flags "T" in SELECTABLE, SEARCHABLE and SORTABLE decide independently
                // whether a field is offered for the result, for conditions and for ordering.
                if (st.value(2).toString() == QLatin1String("T")) {
                    auto* item = new QListWidgetItem(texto, m_campos);
                    item->setData(Qt::UserRole, campo);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
                if (st.value(3).toString() == QLatin1String("T"))
                    m_campoCond->addItem(texto, campo);
                if (st.value(4).toString() == QLatin1String("T"))
                    m_campoOrdem->addItem(texto, campo);
            }
        }
        m_campos->blockSignals(false);
        // Conditions and order on tables no longer chosen go.
        const auto naTabela = [this](const QString& campo) {
            return m_consulta.tabelas.contains(campo.section(QLatin1Char('.'), 0, 0));
        };
        // The model and its list widget are rebuilt together, so row i of m_condicoes keeps
        // describing condicoes[i].
        QList<Consulta::Condicao> conds;
        m_condicoes->clear();
        for (const Consulta::Condicao& k : m_consulta.condicoes)
            if (naTabela(k.campo)) {
                conds << k;
                m_condicoes->addItem(k.campo + QLatin1Char(' ') + k.operador + QLatin1Char(' ') +
                                     k.valor);
            }
        m_consulta.condicoes = conds;
        QStringList ordem;
        m_ordem->clear();
        for (const QString& f : m_consulta.ordem)
            if (naTabela(f)) {
                ordem << f;
                m_ordem->addItem(f);
            }
        m_consulta.ordem = ordem;
        atualiza();
    }

    // An empty field happens when the combo has no searchable fields. The value is not checked
    // here; MontaSelect decides how to write it.
    void adicionaCondicao() {
        const QString campo = m_campoCond->currentData().toString();
        if (campo.isEmpty()) return;
        m_consulta.condicoes.append({campo, m_operador->currentText(), m_valor->text()});
        m_condicoes->addItem(campo + QLatin1Char(' ') + m_operador->currentText() +
                             QLatin1Char(' ') + m_valor->text());
        atualiza();
    }

    void adicionaOrdem() {
        const QString campo = m_campoOrdem->currentData().toString();
        // A field already in the order is ignored, so no column is repeated in ORDER BY.
        if (campo.isEmpty() || m_consulta.ordem.contains(campo)) return;
        m_consulta.ordem << campo;
        m_ordem->addItem(campo);
        atualiza();
    }

    // Re-reads the checked result fields each time, in list order, before rebuilding the text.
    void atualiza() {
        m_consulta.campos.clear();
        for (int i = 0; i < m_campos->count(); ++i)
            if (m_campos->item(i)->checkState() == Qt::Checked)
                m_consulta.campos << m_campos->item(i)->data(Qt::UserRole).toString();
        m_sql->setPlainText(MontaSelect(m_consulta, m_juncoes));
    }

    qv::db::Connection* m_conn;
    std::vector<Juncao> m_juncoes;
    Consulta m_consulta;
    QListWidget *m_tabelas, *m_campos, *m_condicoes, *m_ordem;
    QComboBox *m_campoCond, *m_operador, *m_campoOrdem;
    QLineEdit* m_valor;
    QPlainTextEdit* m_sql;
};

}  // namespace

// Returns nothing when there is no DMData part or no open connection, when the dialog is
// cancelled, or when the trimmed text is empty, which covers a rejected query.
std::optional<QString> ConstroiConsulta(QWidget* parent) {
    if (!qv::hasPart<DMData>() || !qv::part<DMData>().IBD.connected()) return std::nullopt;
    DMReports& r = qv::part<DMReports>();
    // The dictionary is filled before the dialog is built, because the constructor reads RB_TABLE
    // and RB_JOIN straight away.
    if (r.DicionarioVazio()) r.RBIncPermissExecute();
    QueryBuilderDialog dialog(parent);
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return std::nullopt;
    const QString sql = dialog.sql().trimmed();
    if (sql.isEmpty()) return std::nullopt;
    return sql;
}

}  // namespace qv::reports
