// Merges, in one run, several tests with a picture per question, moving half of the questions out of each
// test, and prints the time beside the floor of the same archive work done by Info-ZIP: unzip -P of every
// source, then zip -P of the result and of every rewritten source.
//
//   MergeBenchmark [--tests N] [--questions Q] [--kib K] [--runs R] [--folder DIR]

#include "BenchmarkSupport.h"
#include "Container.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "SharedZip.h"
#include "TestMerge.h"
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
    int tests = 10;
    int questions = 100;
    int kib = 500;
    int runs = 3;
    QString folder;
};

Settings parseArguments(const QStringList& arguments)
{
    Settings s;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const int value = arguments[i + 1].toInt();
        if (key == QStringLiteral("--tests"))
            s.tests = value;
        else if (key == QStringLiteral("--questions"))
            s.questions = value;
        else if (key == QStringLiteral("--kib"))
            s.kib = value;
        else if (key == QStringLiteral("--runs"))
            s.runs = value;
        else if (key == QStringLiteral("--folder"))
            s.folder = arguments[i + 1];
    }
    return s;
}

void runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
}

QString pictureName(int test, int question)
{
    return QStringLiteral("t%1q%2.jpg").arg(test).arg(question, 3, 10, QLatin1Char('0'));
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
    QTemporaryDir temporary((settings.folder.isEmpty() ? QDir::tempPath() : settings.folder) +
                            QStringLiteral("/velm-merge-bench-XXXXXX"));
    if (!temporary.isValid())
        return 2;
    const QString root = temporary.path() + u'/';
    SetProgramFolder(root);
    QFile ini(root + QStringLiteral("Tests.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Options]\r\n") < 0)
        return 2;
    ini.close();
    TestStoreStartup();

    // The sources, packed once and kept aside; every run starts from copies of them.
    const QString originals = root + QStringLiteral("originals/");
    const QString catalogue = root + QStringLiteral("Tests/");
    QDir().mkpath(originals);
    QDir().mkpath(catalogue);
    TMergePlan plan;
    TMergeRequest request;
    request.CatalogueFolder = catalogue;
    request.FileName = QStringLiteral("merged");
    request.Caption = ToCp1251(QStringLiteral("Сборный"));
    qint64 totalBytes = 0;
    for (int t = 0; t < settings.tests; ++t) {
        const QString pictures = root + QStringLiteral("pictures%1/").arg(t);
        QDir().mkpath(pictures);
        TTest test;
        test.Caption = ToCp1251(QStringLiteral("Тест %1").arg(t));
        QList<TChosenQuestion> moved;
        for (int q = 0; q < settings.questions; ++q) {
            const QString path = pictures + pictureName(t, q);
            QFile file(path);
            const QByteArray bytes = PictureLikeBytes(settings.kib * 1024, quint32(t * 1000 + q));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 2;
            totalBytes += bytes.size();
            TTestQuestion question;
            question.Question = "T" + QByteArray::number(t) + "Q" + QByteArray::number(q);
            question.Picture = ToCp1251(path);
            question.Answers = {{"A", 1}, {"B", 0}};
            test.Questions.append(question);
            if (q % 2 == 0)
                moved.append({q, question.Question, emMove});
        }
        const QString name = QStringLiteral("source%1.tst").arg(t);
        PackTest(test, originals + name);
        request.TestFileNames << name;
        plan.Insert(t, FromCp1251(test.Caption), moved);
    }

    const QString password = QString::fromLatin1(Install::ArchivePassword());
    const QString floor = root + QStringLiteral("floor/");
    std::vector<double> ours, theirs;
    for (int run = 0; run < settings.runs; ++run) {
        for (const QString& name : request.TestFileNames) {
            QFile::remove(catalogue + name);
            QFile::copy(originals + name, catalogue + name);
        }
        QFile::remove(catalogue + QStringLiteral("merged.tst"));
        ours.push_back(SecondsOf([&] { BuildMergedTest(plan, request); }));

        // The same archive work by Info-ZIP, from the same original sources.
        QDir(floor).removeRecursively();
        QDir().mkpath(floor);
        theirs.push_back(SecondsOf([&] {
            QStringList resultFiles;
            for (int t = 0; t < settings.tests; ++t) {
                const QString folder = floor + QStringLiteral("s%1/").arg(t);
                runTool(unzip, {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-P"), password,
                                originals + request.TestFileNames.at(t), QStringLiteral("-d"), folder});
                QStringList kept{folder + QString::fromLatin1(QuestionFileName)};
                for (int q = 0; q < settings.questions; ++q)
                    (q % 2 == 0 ? resultFiles : kept) << folder + pictureName(t, q);
                runTool(zip, QStringList{QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("-j"),
                                         QStringLiteral("-P"), password, floor + QStringLiteral("s%1.zip").arg(t)} +
                                 kept);
            }
            resultFiles << floor + QStringLiteral("s0/") + QString::fromLatin1(QuestionFileName);
            runTool(zip, QStringList{QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("-j"),
                                     QStringLiteral("-P"), password, floor + QStringLiteral("result.zip")} +
                             resultFiles);
        }));
    }

    TTest merged;
    if (!UnpackQuestionFile(catalogue + QStringLiteral("merged.tst"), merged) ||
        merged.Questions.size() != settings.tests * ((settings.questions + 1) / 2)) {
        std::fprintf(stderr, "the merged test is not as expected\n");
        return 1;
    }
    std::printf("MergeBenchmark: %d tests of %d questions, a %d KiB picture each (%.1f MiB), half moved, %d runs\n",
                settings.tests, settings.questions, settings.kib, double(totalBytes) / (1 << 20), settings.runs);
    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("merge (median)       %8.3f s\nInfo-ZIP floor       %8.3f s\nratio                %8.2f\n", a, b,
                a / b);
    std::printf("(best %.3f s / %.3f s; floor: unzip -q -o -P pw of each source, zip -q -6 -j -P pw of each rewritten "
                "source and of the result)\n",
                *std::min_element(ours.begin(), ours.end()), *std::min_element(theirs.begin(), theirs.end()));
    TestStoreShutdown();
    return 0;
}
