#pragma once

#include <QDialog>
#include <QPrinter>
#include <QWidget>
#include <functional>

#include "platform/report/Document.h"

class QListWidget;
class QPrintPreviewWidget;
class QSpinBox;
class QLabel;

namespace qv::report {

// The pages of a document at the page width, thumbnails of every page beside them, and
// navigation. Shown by the preview window and by the designer's "Visualizar" tab.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;

    // Shows another document (kept by the pane).
    void setDocument(Document doc);
    const Document& document() const { return m_doc; }
    QPrintPreviewWidget* view() const { return m_view; }
    QListWidget* thumbnails() const { return m_thumbs; }
    int currentPage() const;
    void goToPage(int page);  // 1-based

private:
    void paintPages(QPrinter* printer);
    void syncPage();

    Document m_doc;
    QPrinter m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QListWidget* m_thumbs = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_count = nullptr;
};

// The preview window: maximised, the pane, "Imprimir" and "Fechar".
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(const Document& doc, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    PreviewPane* pane() const { return m_pane; }
    QPrintPreviewWidget* view() const;
    QListWidget* thumbnails() const;
    int currentPage() const;
    void goToPage(int page);
    // What "Imprimir" does; by default the print dialog and the printer.
    std::function<void(const Document&)> onPrint;

private:
    PreviewPane* m_pane = nullptr;
};

}  // namespace qv::report
