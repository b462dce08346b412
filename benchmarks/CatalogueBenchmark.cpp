// The editor's catalogue window: listing 200 containers (RefreshList) next to reading their comments with
// Info-ZIP (unzip -z over the same files), and changing the caption of a 60 MB container next to Info-ZIP's
// zip -z on a copy of it. Run by hand: build/benchmarks/catalogue_benchmark

#include "BenchmarkSupport.h"
#include "CommandLineOptions.h"
#include "Container.h"
#include "Folders.h"
#include "MainFormUnit.h"
#include "MessageBox.h"
#include "TestStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kContainers = 200;
constexpr int kBigPictures = 6;
constexpr qint64 kPictureBytes = 10LL * 1024 * 1024;

TTest sampleTest(int i)
{
    TTest test;
    test.Caption = ToCp1251(QStringLiteral("Тест номер %1").arg(i));
    test.Description = ToCp1251(QStringLiteral("Описание теста %1: двадцать вопросов").arg(i));
    for (int q = 0; q < 20; ++q) {
        TTestQuestion question;
        question.Question = ToCp1251(QStringLiteral("Вопрос %1 теста %2?").arg(q).arg(i));
        question.Answers = {{"a", 1}, {"b", 0}, {"c", 0}};
        test.Questions.append(question);
    }
    return test;
}

// A container of about 60 MB: pictures of bytes that do not compress.
void packBig(const QString& folder, const QString& path)
{
    TTest test = sampleTest(0);
    for (int p = 0; p < kBigPictures; ++p) {
        QByteArray bytes(kPictureBytes, Qt::Uninitialized);
        QRandomGenerator generator(p + 1);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString picture = folder + QStringLiteral("picture%1.png").arg(p);
        QFile file(picture);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        test.Questions[p].Picture = ToCp1251(picture);
    }
    PackTest(test, path);
}

// Best time of several runs of the work on a fresh copy of the file; the copy is not timed.
double bestOnCopyMs(int runs, const QString& original, const QString& copy,
                    const std::function<void(const QString&)>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(copy);
        QFile::copy(original, copy);
        QElapsedTimer timer;
        timer.start();
        work(copy);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageScript::begin(); // no box may wait for a click
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SetProgramFolder(folder);
    WriteIniForBenchmark(folder + QStringLiteral("Tests.ini"));
    TestStoreStartup();
    QDir().mkpath(folder + QStringLiteral("Tests"));
    for (int i = 0; i < kContainers; ++i)
        PackTest(sampleTest(i), folder + QStringLiteral("Tests/test%1.tst").arg(i, 3, 10, QLatin1Char('0')));

    editor::TCommandLineOptions commandLine;
    editor::TfMain window(&commandLine, {});
    window.CatalogueFolder = folder + QStringLiteral("Tests/");
    const double listingMs = BestOfMs(9, [&window] { window.RefreshList(); });
    const qsizetype listed = window.TestFileNames.size();
    const double unzipMs =
        BestCommandMs(9, QStringLiteral("unzip"), {QStringLiteral("-z"), folder + QStringLiteral("Tests/*.tst")});

    const QString big = folder + QStringLiteral("big.tst");
    packBig(folder, big);
    const double bigMb = QFileInfo(big).size() / 1048576.0;
    const QString copy = folder + QStringLiteral("copy.tst");
    const double captionMs = bestOnCopyMs(5, big, copy, [](const QString& path) {
        ChangeContainerHeader(path, ToCp1251(QStringLiteral("Новый заголовок")), "description");
    });
    const double zipMs = bestOnCopyMs(5, big, copy, [](const QString& path) {
        QProcess zip;
        zip.setStandardOutputFile(QProcess::nullDevice());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-z"), path});
        zip.waitForStarted();
        zip.write("New caption\xA4"
                  "description\n");
        zip.closeWriteChannel();
        zip.waitForFinished(-1);
    });
    TestStoreShutdown();

    std::printf("%d containers of 20 questions each\n", kContainers);
    std::printf("RefreshList                   %8.1f ms  (%lld tests listed)\n", listingMs, qlonglong(listed));
    std::printf("unzip -z over the same files  %8.1f ms  (floor)\n", unzipMs);
    std::printf("RefreshList / unzip -z        %8.2f\n", listingMs / unzipMs);
    std::printf("caption of a %.0f MB container %8.1f ms\n", bigMb, captionMs);
    std::printf("zip -z on a copy of it        %8.1f ms\n", zipMs);
    std::printf("caption / zip -z              %8.2f\n", captionMs / zipMs);
    return 0;
}
