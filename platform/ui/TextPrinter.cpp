#include "TextPrinter.h"

#include "VelmError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

#include <utility>

namespace {

[[noreturn]] void failPrint(const QString& reason)
{
    throw VelmError(QStringLiteral("Не удалось распечатать: %1").arg(reason));
}

} // namespace

QString PrintToPdfFile()
{
    return qEnvironmentVariable("VELM_PRINT_TO_PDF");
}

TextPrinter::TextPrinter(QString jobName) : m_jobName(std::move(jobName)) {}

TextPrinter::~TextPrinter()
{
    if (m_painter) {
        m_printer->abort();
        m_painter->end();
        // Qt's PDF engine does not cancel: what it wrote is no finished print-out.
        if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
            QFile::remove(m_printer->outputFileName());
    }
}

void TextPrinter::begin()
{
    const QString pdf = PrintToPdfFile();
    if (pdf.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            failPrint(QStringLiteral("в системе не задан принтер по умолчанию"));
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(pdf);
    }
    m_printer->setDocName(m_jobName);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        failPrint(pdf.isEmpty() ? QStringLiteral("принтер не принял задание") : QStringLiteral("файл %1").arg(pdf));
    }
    const QFontMetrics metrics(m_painter->font(), m_printer.get());
    m_lineHeight = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    const QRect page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    m_pageWidth = page.width();
    m_pageHeight = page.height();
    m_pages = 1;
}

void TextPrinter::WriteLine(const AnsiString& line)
{
    if (!m_painter)
        begin();
    if (line.isEmpty()) {
        nextRow();
        return;
    }
    // A line wider than the page goes on in the rows below it: at a space where one fits, anywhere in a
    // word longer than the page.
    QTextLayout layout(FromCp1251(line), m_painter->font(), m_printer.get());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(m_pageWidth);
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        const int y = nextRow();
        row.draw(m_painter.get(), QPointF(0, y + m_ascent - row.y() - row.ascent()));
    }
}

int TextPrinter::nextRow()
{
    if (m_y > 0 && m_y + m_lineHeight > m_pageHeight) {
        if (!m_printer->newPage())
            failPrint(QStringLiteral("не удалось начать страницу %1").arg(m_pages + 1));
        ++m_pages;
        m_y = 0;
    }
    const int y = m_y;
    m_y += m_lineHeight;
    return y;
}

void TextPrinter::Finish()
{
    if (!m_painter)
        return; // nothing was printed: no job, no blank page
    const bool ok = m_painter->end();
    m_painter.reset();
    if (!ok)
        failPrint(QStringLiteral("задание не отправлено"));
}
