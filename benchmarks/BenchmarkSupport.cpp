#include "BenchmarkSupport.h"

#include "Cp1251.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

void PinToCoresWhenAsked(int& argc, char** argv)
{
    int wanted = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cores") != 0)
            continue;
        char* end = nullptr;
        wanted = i + 1 < argc ? int(std::strtol(argv[i + 1], &end, 10)) : 0;
        if (wanted <= 0 || !end || *end != 0) {
            std::fprintf(stderr, "--cores needs a positive count\n");
            std::exit(2);
        }
        const int taken = 2;
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        break;
    }
    if (wanted == 0)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) < wanted) {
        std::fprintf(stderr, "--cores %d: the process may use only %d CPUs\n", wanted, CPU_COUNT(&allowed));
        std::exit(2);
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    QByteArray names;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            names += (taken++ ? "," : "") + QByteArray::number(cpu);
        }
    if (sched_setaffinity(0, sizeof(chosen), &chosen) != 0) {
        std::perror("sched_setaffinity");
        std::exit(2);
    }
    std::printf("pinned to %d cores (CPUs %s): the peer programs run there too\n", wanted, names.constData());
    std::fflush(stdout);
}

double BestOfMs(int runs, const std::function<void()>& work)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double SecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double BestCommandMs(int runs, const QString& program, const QStringList& arguments)
{
    return BestOfMs(runs, [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        p.waitForFinished(-1);
    });
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

qint64 HeapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

void WriteIniForBenchmark(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Options]\r\nRandomize=1\r\n");
}

QByteArray PictureLikeBytes(int size, quint32 seed)
{
    static const char* const words[] = {"oxygen ", "hydrogen ", "nitrogen ", "carbon ", "sulphur ", "chlorine "};
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        if ((bytes.size() / 8192) % 2 == 0) {
            bytes += words[random.bounded(6)];
            if (random.bounded(4) == 0)
                bytes += QByteArray::number(random.bounded(100000));
        } else {
            const quint32 noise = random.generate();
            bytes.append(reinterpret_cast<const char*>(&noise), sizeof noise);
        }
    }
    bytes.truncate(size);
    return bytes;
}

TTest LargeTest(int questions, bool withPictures)
{
    TTest test;
    test.Questions.resize(questions);
    for (int i = 0; i < test.Questions.size(); ++i) {
        TTestQuestion& q = test.Questions[i];
        q.Question =
            ToCp1251(QStringLiteral("Вопрос номер %1: какой из вариантов ниже верен для этого случая?").arg(i));
        if (withPictures && i % 10 == 0)
            q.Picture = "picture.jpg";
        q.Priority = static_cast<qint16>(1 + i % 10);
        q.TimeLimit = i % 3 == 0 ? -1 : 60;
        q.Kind = static_cast<quint8>(i % 3);
        q.Answers.resize(10);
        for (int a = 0; a < 10; ++a)
            q.Answers[a] = {ToCp1251(QStringLiteral("Вариант ответа %1 к вопросу %2").arg(a).arg(i)),
                            static_cast<qint16>(a - 3)};
    }
    return test;
}
