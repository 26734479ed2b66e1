#pragma once

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <memory>

#include "platform/report/Document.h"
#include "platform/report/ReportError.h"

class QPainter;
class QPrinter;

// The devices a document goes to. All of them paint pages through paintPage.
namespace qv::report {

// Paints a page on a painter whose device has its origin at the paper's top left corner
// (millimetres are turned into the device's resolution).
void paintPage(QPainter& painter, const Page& page);
// The paper of a page: its size, turned when landscape, with no margins.
QPageLayout pageLayoutOf(const Page& page);
// The page as a picture, white paper, at dpi dots per inch.
QImage pageImage(const Page& page, double dpi = 96);

// Writes the document as a PDF file (throws ReportError); with openAfter the finished file is
// handed to the desktop (qv::sys::launcher()).
void writePdf(const Document& doc, const QString& path, bool openAfter = false);

// One print job of one or more documents: the job starts with the first page of the first
// document added and ends with finish() (or the job's end of life), so that several bills go
// to the printer as one job.
class PrintJob {
public:
    // printer: where to print (a test may give a printer writing a PDF file); null: the system's
    // default printer. Throws ReportError when there is no printer.
    explicit PrintJob(QPrinter* printer = nullptr, const QString& jobName = {});
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    void add(const Document& doc);
    void finish();
    int pagesPrinted() const { return m_pages; }
    bool started() const;
    QPrinter& printer() { return *m_printer; }

private:
    std::unique_ptr<QPrinter> m_own;
    QPrinter* m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_name;
    int m_pages = 0;
};

// Shows the print dialog (through the dialog host) and prints the document on the printer
// chosen, on the document's paper. Returns false when the dialog was cancelled.
bool printWithDialog(const Document& doc, QPrinter* printer = nullptr);

// Shows the document in the preview window (maximised, modal, through the dialog host).
void preview(const Document& doc);

}  // namespace qv::report
