// Times the statistics file against the cost of reading its bytes (cat file > /dev/null): one append at
// 1 000 and at 100 000 records, and reading all 100 000 records into a TStatistic.
#include "BenchmarkSupport.h"
#include "Folders.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const AnsiString kFileName = "Statistic.dat";

// Records as a lab fills the file: groups take one test together, names and start times differ.
class RecordMaker
{
public:
    TSingleRecord next()
    {
        if (m_count % 25 == 0) {
            m_group = ToCp1251(QStringLiteral("ПИ-%1").arg(20 + m_random.bounded(30)));
            m_caption = ToCp1251(QStringLiteral("Тест №%1 по основам информатики").arg(1 + m_random.bounded(12)));
        }
        m_seconds += 30 + m_random.bounded(570);
        const qint64 s = m_seconds;
        const int elapsed = m_random.bounded(1800);
        TSingleRecord r;
        r.Interrupted = m_random.bounded(10) == 0;
        r.FullName =
            ToCp1251(QStringLiteral("Фамилия%1 Имя%2 Отчество%3").arg(m_count).arg(m_count % 977).arg(m_count % 313));
        r.Group = m_group;
        r.TestCaption = m_caption;
        r.StartedAt = QByteArray::number(1 + s / 86400 % 28).rightJustified(2, '0') + ".09.2024 " +
                      QByteArray::number(s / 3600 % 24) + ':' + QByteArray::number(s / 60 % 60).rightJustified(2, '0') +
                      ':' + QByteArray::number(s % 60).rightJustified(2, '0');
        r.Elapsed = ToCp1251(QStringLiteral("%1 мин. %2 сек.").arg(elapsed / 60).arg(elapsed % 60));
        r.QuestionCount = QByteArray::number(10 + 5 * m_random.bounded(4));
        r.Score = ToCp1251(QStringLiteral("%1 из 500").arg(m_random.bounded(501)));
        ++m_count;
        return r;
    }

    int count() const { return m_count; }

private:
    QRandomGenerator m_random{20241}; // the same file every run
    int m_count = 0;
    qint64 m_seconds = 0;
    AnsiString m_group;
    AnsiString m_caption;
};

double medianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(SecondsOf(work));
    return Median(times);
}

// cat file > /dev/null, without a shell in between.
void catToNull(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char arg0[] = "cat";
    char* argv[] = {arg0, const_cast<char*>(file.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0)
        waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

double catSeconds(const QString& path)
{
    return medianSeconds(21, [&] { catToNull(path); });
}

double appendSeconds(RecordMaker& maker)
{
    std::vector<double> times;
    for (int i = 0; i < 101; ++i) {
        const TSingleRecord r = maker.next();
        times.push_back(SecondsOf([&] { AppendStatistic(kFileName, r); }));
    }
    return Median(times);
}

// The median of 101 appends starting at the file's present size, next to cat of the file.
double reportAppend(RecordMaker& maker, const QString& path)
{
    const int records = maker.count();
    const qint64 bytes = QFileInfo(path).size();
    const double append = appendSeconds(maker);
    const double cat = catSeconds(path);
    std::printf("append one record to %6d records (%8lld bytes): %6.1f us   cat: %8.1f us   append/cat: %.4f\n",
                records, static_cast<long long>(bytes), append * 1e6, cat * 1e6, append / cat);
    return append;
}

// The bytes the records hold: the list itself and every text allocation once (shared texts count once).
size_t bytesHeld(const TStatistic& records)
{
    constexpr size_t kAllocationOverhead = 16 + 1 + 8; // Qt's header, the terminating NUL, malloc's own
    size_t bytes = size_t(records.size()) * sizeof(TSingleRecord);
    QSet<const char*> seen;
    for (const TSingleRecord& r : records)
        for (const AnsiString* t :
             {&r.FullName, &r.Group, &r.TestCaption, &r.StartedAt, &r.Elapsed, &r.QuestionCount, &r.Score})
            if (!t->isEmpty() && !seen.contains(t->constData())) {
                seen.insert(t->constData());
                bytes += size_t(t->size()) + kAllocationOverhead;
            }
    return bytes;
}

// The same records built again from texts in memory, with the same texts shared: the price of the list
// itself, without any file.
double buildSeconds(const TStatistic& records)
{
    TStatistic copy;
    const double time = SecondsOf([&] {
        const TSingleRecord* before = nullptr;
        for (const TSingleRecord& r : records) {
            TSingleRecord& c = copy.emplaceBack();
            c.Interrupted = r.Interrupted;
            for (const auto field : {&TSingleRecord::FullName, &TSingleRecord::Group, &TSingleRecord::TestCaption,
                                     &TSingleRecord::StartedAt, &TSingleRecord::Elapsed, &TSingleRecord::QuestionCount,
                                     &TSingleRecord::Score}) {
                const AnsiString& text = r.*field;
                if (before && (*before).*field == text)
                    c.*field = copy[copy.size() - 2].*field;
                else if (!text.isEmpty())
                    c.*field = AnsiString(text.constData(), text.size());
            }
            before = &r;
        }
    });
    return time;
}

// Fresh memory of that size written once: what the kernel charges for the pages alone.
double touchSeconds(size_t bytes)
{
    return SecondsOf([&] {
        std::unique_ptr<char[]> memory(new char[bytes]);
        std::memset(memory.get(), 1, bytes);
        asm volatile("" : : "r"(memory.get()) : "memory");
    });
}

} // namespace

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    folder.setAutoRemove(argc < 2); // a folder given on the command line keeps the file for profiling
    if (!folder.isValid())
        return 1;
    SetProgramFolder(folder.path());
    const QString path = StatisticsFilePath(kFileName);
    RecordMaker maker;

    for (int i = 0; i < 1000; ++i)
        AppendStatistic(kFileName, maker.next());
    const double appendAt1k = reportAppend(maker, path);

    const int more = 100000 - maker.count();
    const double grow = SecondsOf([&] {
        for (int i = 0; i < more; ++i)
            AppendStatistic(kFileName, maker.next());
    });
    std::printf("%d more appends: %.2f s, %.1f us each (making the records included)\n", more, grow, grow / more * 1e6);
    const double appendAt100k = reportAppend(maker, path);
    std::printf("append at 100 000 records / append at 1 000 records: %.2f\n", appendAt100k / appendAt1k);

    // Each read fills a fresh list; freeing it is left out of the time.
    auto records = std::make_unique<TStatistic>();
    const double first = SecondsOf([&] { ReadStatistic(kFileName, *records); });
    const size_t held = bytesHeld(*records);
    const double touch = touchSeconds(held);
    const double build = buildSeconds(*records);
    const qsizetype count = records->size();
    std::vector<double> later;
    for (int i = 0; i < 9; ++i) {
        records = std::make_unique<TStatistic>();
        later.push_back(SecondsOf([&] { ReadStatistic(kFileName, *records); }));
    }
    records.reset();
    const double cat = catSeconds(path);
    std::printf("read all %lld records (%lld bytes, %.1f MB in memory):\n", static_cast<long long>(count),
                static_cast<long long>(QFileInfo(path).size()), held / 1e6);
    std::printf("  first read %8.1f us   later reads (median) %8.1f us   cat: %8.1f us\n", first * 1e6,
                Median(later) * 1e6, cat * 1e6);
    std::printf("  first/cat: %.2f   later/cat: %.2f\n", first / cat, Median(later) / cat);
    std::printf("  the same records built from memory: %8.1f us   first read/built: %.2f\n", build * 1e6,
                first / build);
    std::printf("  writing %.1f MB of new memory alone: %8.1f us (%.2f x cat)\n", held / 1e6, touch * 1e6, touch / cat);
    return 0;
}
