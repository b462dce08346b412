// Prints the lines of its standard input (UTF-8) through the text printer, as the statistics viewer does:
// to the default printer, or to VELM_PRINT_TO_PDF. scripts/check-print sends a job to a CUPS queue with it.

#include "TextPrinter.h"
#include "VelmError.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    try {
        TextPrinter printer(QStringLiteral("Статистика"));
        QTextStream in(stdin);
        in.setEncoding(QStringConverter::Utf8);
        QString line;
        while (in.readLineInto(&line))
            printer.WriteLine(ToCp1251(line));
        printer.Finish();
        std::printf("pages %d\n", printer.PageCount());
    } catch (const VelmError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
