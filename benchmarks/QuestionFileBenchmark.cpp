// Reads a question file of 65535 questions with 10 answers each and compares the time with the floor of
// scanning the same file's lines (wc -l). Run by hand: build/benchmarks/question_file_benchmark

#include "BenchmarkSupport.h"
#include "QuestionFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (argc > 1)
        dir.setAutoRemove(false);
    const QString path = dir.path() + QStringLiteral("/Main.ust");
    WriteQuestionFile(path, LargeTest(65535, true));
    if (argc > 1)
        std::printf("kept %s\n", qPrintable(path));
    const qint64 size = QFileInfo(path).size();

    const qint64 heapBefore = HeapInUseBytes();
    qint64 heapWithTest = 0;
    {
        TTest test;
        ReadQuestionFile(path, test);
        heapWithTest = HeapInUseBytes();
    }
    // As a program reads one test after another: the previous one is freed first, outside the timing.
    double readMs = 1e9;
    {
        TTest test;
        for (int run = 0; run < 9; ++run) {
            test = TTest();
            QElapsedTimer timer;
            timer.start();
            if (!ReadQuestionFile(path, test) || test.Questions.size() != 65535)
                std::fprintf(stderr, "read failed\n");
            readMs = std::min(readMs, timer.nsecsElapsed() / 1e6);
        }
    }
    const double bytesMs = BestOfMs(7, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray all = file.readAll();
        if (all.size() != size)
            std::fprintf(stderr, "short read\n");
    });
    const double floorMs = BestCommandMs(7, QStringLiteral("wc"), {QStringLiteral("-l"), path});

    std::printf("question file: %lld bytes, 65535 questions x 10 answers\n", static_cast<long long>(size));
    std::printf("ReadQuestionFile  %8.1f ms\n", readMs);
    std::printf("  of it reading the bytes %5.1f ms\n", bytesMs);
    std::printf("wc -l (floor)     %8.1f ms\n", floorMs);
    std::printf("ratio             %8.2f (goal <= 5)\n", readMs / floorMs);
    const qint64 testBytes = heapWithTest - heapBefore;
    std::printf("memory of the read test: %lld KiB (%.2f x the file size)\n", static_cast<long long>(testBytes / 1024),
                double(testBytes) / size);
    return 0;
}
