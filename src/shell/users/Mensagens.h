#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include "platform/widgets/TypedDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qv::uc {

class UserControl;

// A message of UCTabMSGs to the current user.
struct Mensagem {
    qint64 id = 0;
    qint64 de = 0;
    QString deNome;
    QString assunto;
    QString texto;
    QString dtEnvio;     // yyyyMMddhhmm
    QString dtRecebida;  // empty until the user opens it
    bool lida() const { return !dtRecebida.isEmpty(); }
};

// The messages window ("UCMensagens"): the current user's inbox ("ListaMensagens"), the text
// of the selected message ("TextoMensagem") and the buttons "BtnNova", "BtnResponder",
// "BtnExcluir", "BtnFechar". Selecting a message opens it and marks it received. One
// instance, owned by the component, deleted on close.
class JanelaMensagens : public QWidget {
    Q_OBJECT
public:
    explicit JanelaMensagens(UserControl& uc);
    void Atualiza();  // reread the inbox, keeping the selection
    const QList<Mensagem>& Caixa() const { return m_caixa; }  // newest first
    bool Seleciona(qint64 idMsg);  // opens that message; false when not in the inbox
    void Nova();                   // writes a new message
    void Responde();               // answers the selected message
    void Exclui();                 // deletes the selected message, after a question

private:
    void abre(qint64 idMsg);
    void escreve(qint64 para, const QString& assunto);
    qint64 selecionada() const;
    void ajustaBotoes();
    UserControl& m_uc;
    QList<Mensagem> m_caixa;
    QTreeWidget* m_lista = nullptr;
    QPlainTextEdit* m_texto = nullptr;
    QPushButton* m_responder = nullptr;
    QPushButton* m_excluir = nullptr;
};

// A new message ("UCNovaMensagem"): the recipient "ComboPara" (user ids as item data),
// "EditAssunto" and "EditMensagem".
class NovaMensagemDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    NovaMensagemDialog(UserControl& uc, qint64 para, const QString& assunto,
                       QWidget* parent = nullptr);
    qint64 para() const;  // 0 when none is chosen
    QString assunto() const;
    QString texto() const;

private:
    QComboBox* m_para = nullptr;
    QLineEdit* m_assunto = nullptr;
    QPlainTextEdit* m_texto = nullptr;
};

}  // namespace qv::uc
