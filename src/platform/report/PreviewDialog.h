#pragma once

#include <QDialog>
#include <QPrinter>
#include <functional>

#include "platform/report/Document.h"

class QListWidget;
class QPrintPreviewWidget;
class QSpinBox;
class QLabel;

namespace qv::report {

// The preview window: the pages at the page width, thumbnails of every page beside them,
// navigation, "Imprimir" and "Fechar".
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(const Document& doc, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    QPrintPreviewWidget* view() const { return m_view; }
    QListWidget* thumbnails() const { return m_thumbs; }
    int currentPage() const;
    void goToPage(int page);  // 1-based
    // What "Imprimir" does; by default the print dialog and the printer.
    std::function<void(const Document&)> onPrint;

private:
    void paintPages(QPrinter* printer);
    void syncPage();

    const Document& m_doc;
    QPrinter m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QListWidget* m_thumbs = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_count = nullptr;
};

}  // namespace qv::report
