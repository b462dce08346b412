#pragma once

#include "LineSink.h"

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// Plain lines to the default printer in its default font, a new page when one is full; a line wider than
// the page wraps onto the rows below it. With the environment variable VELM_PRINT_TO_PDF=<file> the job goes
// to that PDF file instead (tests, and a machine without a printer). The job starts at the first line; Finish
// sends it. Raises VelmError when there is no printer or the job cannot start; a job left without Finish is
// cancelled.
class TextPrinter : public LineSink
{
public:
    explicit TextPrinter(QString jobName);
    ~TextPrinter() override;
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    void WriteLine(const AnsiString& line) override;
    void Finish() override;

    // Pages begun so far.
    int PageCount() const { return m_pages; }

private:
    void begin();
    // The top of the next row, on a new page when this one is full.
    int nextRow();

    QString m_jobName;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    int m_lineHeight = 0;
    int m_ascent = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_y = 0;
    int m_pages = 0;
};

// The PDF file that VELM_PRINT_TO_PDF names, or an empty string for the real printer.
QString PrintToPdfFile();
