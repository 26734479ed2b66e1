#pragma once

#include <QDialog>
#include <QHash>
#include <QSet>

#include "shell/users/UserControl.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qv::uc {

// The rights of one user or profile over the items of Alvo's menus. A user's rights that come
// from the profile show checked and locked. Checking an item checks its headers; unchecking a
// header unchecks what it holds. OK writes the differences in one transaction.
class EditorDireitos : public QDialog {
    Q_OBJECT
public:
    EditorDireitos(UserControl& uc, const Usuario& u, QWidget* parent = nullptr);

    QTreeWidgetItem* Item(const QString& nome) const { return m_itens.value(nome); }
    void MarcaTodos(bool marcar);
    bool Gravado() const { return m_gravado; }
    void accept() override;

private:
    void itemMudou(QTreeWidgetItem* item, int coluna);
    bool editavel(const QTreeWidgetItem* item) const;
    QList<QTreeWidgetItem*> todos() const;

    UserControl& m_uc;
    Usuario m_u;
    QTreeWidget* m_arvore = nullptr;
    QHash<QString, QTreeWidgetItem*> m_itens;  // by the item's object name
    QSet<QString> m_proprios;                  // rights held by the record itself
    bool m_ajustando = false;
    bool m_gravado = false;
};

}  // namespace qv::uc
