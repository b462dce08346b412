// tsttool as a lab administrator runs it, whole processes side by side with their floors: stats of 20 000 (a
// school's file), 100 000 and 1 000 000 records against cat of the file (time and the peak memory of each
// process), and pack of one multiple-choice question with 1000, 2000 and 4000 answers against zip of its
// test.json. VELM_TSTTOOL names
// another tsttool to time (an older build, for before and after).
#include "BenchmarkSupport.h"
#include "InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct TRun
{
    double Seconds = 0;
    long PeakKiB = 0;
};

// One process with its output to /dev/null; its wall time and peak resident memory.
TRun runOnce(const QStringList& command)
{
    std::vector<QByteArray> args;
    for (const QString& a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    TRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.PeakKiB = usage.ru_maxrss;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "failed: %s\n", qPrintable(command.join(u' ')));
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The median time and the largest peak of several runs.
TRun runMedian(int runs, const QStringList& command, const std::function<void()>& before = {})
{
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const TRun r = runOnce(command);
        times.push_back(r.Seconds);
        peak = std::max(peak, r.PeakKiB);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], peak};
}

QByteArray cp1251(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x410 && u <= 0x44F)
            out += char(0xC0 + (u - 0x410));
        else
            out += '?';
    }
    return out;
}

// A statistics file as a lab fills it, written straight in its stored form.
void writeStatistics(const QString& path, int records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QRandomGenerator random(20241);
    QByteArray block;
    QByteArray group;
    QByteArray caption;
    for (int i = 0; i < records; ++i) {
        if (i % 25 == 0) {
            group = cp1251(QStringLiteral("ПИ-%1").arg(20 + random.bounded(30)));
            caption = cp1251(QStringLiteral("Тест №%1 по основам информатики").arg(1 + random.bounded(12)));
        }
        const int elapsed = random.bounded(1800);
        block += random.bounded(10) == 0 ? "1\r\n" : "0\r\n";
        block += cp1251(QStringLiteral("Фамилия%1 Имя%2 Отчество%3").arg(i).arg(i % 977).arg(i % 313)) + "\r\n";
        block += group + "\r\n" + caption + "\r\n";
        block += QByteArray::number(1 + i % 28).rightJustified(2, '0') + ".09.2024 " + QByteArray::number(i % 24) +
                 ":" + QByteArray::number(i % 60).rightJustified(2, '0') + ":00\r\n";
        block += cp1251(QStringLiteral("%1 мин. %2 сек.").arg(elapsed / 60).arg(elapsed % 60)) + "\r\n";
        block += QByteArray::number(10 + 5 * random.bounded(4)) + "\r\n";
        block += cp1251(QStringLiteral("%1 из 500").arg(random.bounded(501))) + "\r\n";
        if (block.size() > (1 << 20) || i + 1 == records) {
            for (char& c : block)
                c = char(c ^ Install::StatisticsMask);
            file.write(block);
            block.clear();
        }
    }
}

// One multiple-choice question whose answers all differ, none inside another.
void writeTestFolder(const QString& folder, int answers)
{
    QDir().mkpath(folder);
    QByteArray json = "{\n    \"caption\": \"Тест\",\n    \"description\": \"\",\n    \"questions\": [\n        {\n"
                      "            \"question\": \"Выберите верные\",\n            \"picture\": \"\",\n"
                      "            \"kind\": 1,\n            \"priority\": 1,\n            \"timeLimit\": -1,\n"
                      "            \"answers\": [\n";
    for (int i = 0; i < answers; ++i)
        json += "                {\"text\": \"Вариант ответа номер " + QByteArray::number(i) +
                " из длинного списка\", \"value\": " + (i % 3 == 0 ? "1" : "0") + "}" +
                (i + 1 < answers ? ",\n" : "\n");
    json += "            ]\n        }\n    ]\n}\n";
    QFile file(folder + QStringLiteral("/test.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(json);
}

// The largest test the question file holds: 65535 multiple-choice questions of ten answers each.
void writeLargestTestFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QByteArray json = "{\n    \"caption\": \"Тест\",\n    \"description\": \"\",\n    \"questions\": [\n";
    for (int q = 0; q < 65535; ++q) {
        json += "        {\n            \"question\": \"Вопрос номер " + QByteArray::number(q) +
                ": выберите верные ответы\",\n            \"picture\": \"\",\n            \"kind\": 1,\n"
                "            \"priority\": 1,\n            \"timeLimit\": -1,\n            \"answers\": [\n";
        for (int a = 0; a < 10; ++a)
            json += "                {\"text\": \"Вариант ответа " + QByteArray::number(a) + " к вопросу " +
                    QByteArray::number(q) + "\", \"value\": " + (a % 3 == 0 ? "1" : "0") + "}" + (a < 9 ? ",\n" : "\n");
        json += q + 1 < 65535 ? "            ]\n        },\n" : "            ]\n        }\n";
    }
    json += "    ]\n}\n";
    QFile file(folder + QStringLiteral("/test.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(json);
}

// Ours against the peer, run after run side by side, before running first in each pair; prints both medians and
// the ratios' least and median.
void sideBySide(const char* what, int runs, const QStringList& ours, const QStringList& peer, const char* peerName,
                const std::function<void()>& before = {})
{
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const double o = runOnce(ours).Seconds;
        const double p = runOnce(peer).Seconds;
        oursTimes.push_back(o);
        peerTimes.push_back(p);
        ratios.push_back(o / p);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s: %8.1f ms   %s: %8.1f ms   ours/peer min %6.2f median %6.2f\n", what, Median(oursTimes) * 1e3,
                peerName, Median(peerTimes) * 1e3, ratios.front(), ratios[ratios.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    QCoreApplication app(argc, argv);
    const QString tsttool =
        qEnvironmentVariableIsSet("VELM_TSTTOOL") ? qEnvironmentVariable("VELM_TSTTOOL") : QStringLiteral(VELM_TSTTOOL);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("tsttool: %s\n", qPrintable(tsttool));
    // The floor under every command: the tool starting with its libraries and stopping.
    const TRun start = runMedian(11, {tsttool, QStringLiteral("--help")});
    std::printf("tsttool --help: %.1f ms %.1f MiB\n", start.Seconds * 1e3, start.PeakKiB / 1024.0);

    for (const int records : {20000, 100000, 1000000}) {
        if (qEnvironmentVariableIsSet("VELM_SKIP_STATS"))
            break;
        const QString file = folder.filePath(QStringLiteral("Statistic-%1.dat").arg(records));
        writeStatistics(file, records);
        // Side by side, pair by pair: a loaded machine slows both of a pair alike.
        const int runs = records > 100000 ? 9 : 15;
        std::vector<double> ours;
        std::vector<double> cats;
        std::vector<double> ratios;
        long oursPeak = 0;
        long catPeak = 0;
        for (int i = 0; i < runs; ++i) {
            const TRun o = runOnce({tsttool, QStringLiteral("stats"), file});
            const TRun c = runOnce({QStringLiteral("cat"), file});
            ours.push_back(o.Seconds);
            cats.push_back(c.Seconds);
            ratios.push_back(o.Seconds / c.Seconds);
            oursPeak = std::max(oursPeak, o.PeakKiB);
            catPeak = std::max(catPeak, c.PeakKiB);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("stats of %7d records (%5.1f MB): %8.1f ms %7.1f MiB   cat: %6.1f ms %5.1f MiB   "
                    "ours/cat min %6.2f median %6.2f\n",
                    records, QFileInfo(file).size() / 1e6, Median(ours) * 1e3, oursPeak / 1024.0, Median(cats) * 1e3,
                    catPeak / 1024.0, ratios.front(), ratios[ratios.size() / 2]);
    }

    double last = 0;
    for (const int answers : {1000, 2000, 4000}) {
        const QString source = folder.filePath(QStringLiteral("q%1").arg(answers));
        writeTestFolder(source, answers);
        const QString target = folder.filePath(QStringLiteral("q%1.tst").arg(answers));
        const QString zipped = folder.filePath(QStringLiteral("q%1.zip").arg(answers));
        const TRun ours = runMedian(3, {tsttool, QStringLiteral("pack"), source, target});
        const TRun zip = runMedian(5,
                                   {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-j"), zipped,
                                    source + QStringLiteral("/test.json")},
                                   [&] { QFile::remove(zipped); });
        std::printf("pack of one question with %4d answers: %8.1f ms   zip of test.json: %6.1f ms   ours/zip %6.2f",
                    answers, ours.Seconds * 1e3, zip.Seconds * 1e3, ours.Seconds / zip.Seconds);
        if (last > 0)
            std::printf("   time / time at half the answers: %.2f", ours.Seconds / last);
        std::printf("\n");
        last = ours.Seconds;
    }

    if (qEnvironmentVariableIsSet("VELM_SKIP_LARGEST"))
        return 0;
    const QString source = folder.filePath(QStringLiteral("largest"));
    writeLargestTestFolder(source);
    const QString target = folder.filePath(QStringLiteral("largest.tst"));
    const QString zipped = folder.filePath(QStringLiteral("largest.zip"));
    const QString unpacked = folder.filePath(QStringLiteral("largest-out"));
    const QString unzipped = folder.filePath(QStringLiteral("largest-unzipped"));
    std::printf("65535 questions x 10 answers, test.json of %.1f MB\n",
                QFileInfo(source + QStringLiteral("/test.json")).size() / 1e6);
    sideBySide("pack  ", 3, {tsttool, QStringLiteral("pack"), source, target},
               {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-j"), zipped,
                source + QStringLiteral("/test.json")},
               "zip  ", [&] {
                   QFile::remove(target);
                   QFile::remove(zipped);
               });
    sideBySide(
        "unpack", 3, {tsttool, QStringLiteral("unpack"), target, unpacked},
        {QStringLiteral("unzip"), QStringLiteral("-q"), QStringLiteral("-o"), zipped, QStringLiteral("-d"), unzipped},
        "unzip", [&] {
            QDir(unpacked).removeRecursively();
            QDir(unzipped).removeRecursively();
        });
    return 0;
}
