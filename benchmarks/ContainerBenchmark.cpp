// Packs and unpacks a test of many pictures with the store's container operations and with Info-ZIP's zip and
// unzip on the same files, and prints both times and their ratio.
//
//   ContainerBenchmark [--files N] [--kib K] [--runs R] [--threads T] [--folder DIR] [--tsttool PATH]
//
// --threads 1 shows what one core does (the plain libzip figure); the default uses every core. Pin the whole run
// with taskset -c to measure on fewer cores. The kiosk's load and the listing are timed in the process; with
// --tsttool, the tool's info and unpack are timed as whole processes beside unzip -z and unzip -P.

#include "BenchmarkSupport.h"
#include "Container.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "SharedZip.h"
#include "TestStore.h"
#include "TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Settings
{
    int files = 200;
    int kib = 500;
    int runs = 5;
    int threads = 0;
    QString folder;
    QString tsttool;
};

Settings parseArguments(const QStringList& arguments)
{
    Settings s;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == QStringLiteral("--files"))
            s.files = value.toInt();
        else if (key == QStringLiteral("--kib"))
            s.kib = value.toInt();
        else if (key == QStringLiteral("--runs"))
            s.runs = value.toInt();
        else if (key == QStringLiteral("--threads"))
            s.threads = value.toInt();
        else if (key == QStringLiteral("--folder"))
            s.folder = value;
        else if (key == QStringLiteral("--tsttool"))
            s.tsttool = value;
    }
    return s;
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void printRow(const char* operation, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("%-8s %10.3f s %10.3f s %8.2f   (best %.3f s / %.3f s)\n", operation, a, b, a / b,
                *std::min_element(ours.begin(), ours.end()), *std::min_element(theirs.begin(), theirs.end()));
}

} // namespace

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    QCoreApplication app(argc, argv);
    const Settings settings = parseArguments(app.arguments());
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (zip.isEmpty() || unzip.isEmpty()) {
        std::fprintf(stderr, "zip and unzip (Info-ZIP) are needed for the comparison\n");
        return 2;
    }

    QTemporaryDir temporary(settings.folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/velm-bench-XXXXXX")
                                                      : settings.folder + QStringLiteral("/velm-bench-XXXXXX"));
    if (!temporary.isValid())
        return 2;
    const QString root = temporary.path() + u'/';
    SetProgramFolder(root);
    QFile ini(root + QStringLiteral("Tests.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Options]\r\n") < 0)
        return 2;
    ini.close();
    TestStoreStartup();
    SharedZip()->SetWorkerCount(settings.threads);

    QDir().mkpath(root + QStringLiteral("pictures"));
    TTest test;
    test.Caption = ToCp1251(QStringLiteral("Замер"));
    QStringList files;
    qint64 totalBytes = 0;
    for (int i = 0; i < settings.files; ++i) {
        const QString path = root + QStringLiteral("pictures/picture%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QFile file(path);
        const QByteArray bytes = PictureLikeBytes(settings.kib * 1024, quint32(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
        totalBytes += bytes.size();
        files.append(path);
        TTestQuestion question;
        question.Question = "Q" + QByteArray::number(i);
        question.Picture = ToCp1251(path);
        question.Answers = {{"A", 1}, {"B", 0}};
        test.Questions.append(question);
    }

    const QString ours = root + QStringLiteral("ours.tst");
    const QString theirs = root + QStringLiteral("infozip.zip");
    const QString out = root + QStringLiteral("unzipped");
    const QString password = QString::fromLatin1(Install::ArchivePassword());
    std::vector<double> packOurs, packTheirs, unpackOurs, unpackTheirs, loadOurs, listOurs, listTheirs;
    std::vector<double> toolInfo, toolUnpack;
    for (int run = 0; run < settings.runs; ++run) {
        packOurs.push_back(SecondsOf([&] { PackTest(test, ours); }));
        QFile::remove(theirs);
        QStringList zipArguments = {
            QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("-j"), QStringLiteral("-P"), password, theirs};
        packTheirs.push_back(SecondsOf([&] {
            if (!runTool(zip, zipArguments + files))
                std::exit(1);
        }));

        TTest back;
        unpackOurs.push_back(SecondsOf([&] {
            if (!UnpackTest(ours, back))
                std::exit(1);
        }));
        QDir(out).removeRecursively();
        unpackTheirs.push_back(SecondsOf([&] {
            if (!runTool(unzip, {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-P"), password, ours,
                                 QStringLiteral("-d"), out}))
                std::exit(1);
        }));

        loadOurs.push_back(SecondsOf([&] {
            if (!UnpackTestForRun(ours, back))
                std::exit(1);
        }));
        QList<TZipEntryInfo> entries;
        listOurs.push_back(SecondsOf([&] {
            if (!ListContainer(ours, back, entries))
                std::exit(1);
        }));
        listTheirs.push_back(SecondsOf([&] {
            if (!runTool(unzip, {QStringLiteral("-z"), ours}))
                std::exit(1);
        }));
        if (!settings.tsttool.isEmpty()) {
            toolInfo.push_back(SecondsOf([&] {
                if (!runTool(settings.tsttool, {QStringLiteral("info"), ours}))
                    std::exit(1);
            }));
            const QString folder = root + QStringLiteral("tool-out");
            QDir(folder).removeRecursively();
            toolUnpack.push_back(SecondsOf([&] {
                if (!runTool(settings.tsttool, {QStringLiteral("unpack"), ours, folder}))
                    std::exit(1);
            }));
        }
    }

    std::printf("ContainerBenchmark: %d pictures of %d KiB (%.1f MiB), %d runs, %s worker threads, median times\n",
                settings.files, settings.kib, double(totalBytes) / (1 << 20), settings.runs,
                settings.threads > 0 ? QByteArray::number(settings.threads).constData() : "all");
    std::printf("archives: ours %.1f MiB, Info-ZIP %.1f MiB\n", double(QFileInfo(ours).size()) / (1 << 20),
                double(QFileInfo(theirs).size()) / (1 << 20));
    std::printf("%-8s %12s %12s %8s\n", "", "ours", "Info-ZIP", "ratio");
    printRow("pack", packOurs, packTheirs);
    printRow("unpack", unpackOurs, unpackTheirs);
    printRow("load", loadOurs, unpackTheirs);
    printRow("list", listOurs, listTheirs);
    if (!settings.tsttool.isEmpty()) {
        printRow("t.info", toolInfo, listTheirs);
        printRow("t.unpack", toolUnpack, unpackTheirs);
    }
    std::printf("(Info-ZIP: zip -q -6 -j -P pw; unzip -q -o -P pw on our container; unzip -z for list and t.info;\n"
                " unpack is the editor's UnpackTest, load the kiosk's UnpackTestForRun, list ListContainer in this\n"
                " process, t.info and t.unpack the tsttool processes)\n");

    TestStoreShutdown();
    return 0;
}
