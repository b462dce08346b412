// The statistics viewer over 100 000 records, side by side with the cost of the bytes (cat): reading the
// file, the viewer filled and its columns fitted, the text save and the CSV export; then the memory the viewer
// takes for files as large as a kiosk account can grow them (with --large-file lab or --large-file crs, each alone in
// its process).
#include "BenchmarkSupport.h"

#include "AtomicFile.h"
#include "Folders.h"
#include "LineSink.h"
#include "MessageBox.h"
#include "Options.h"
#include "StatistFormUnit.h"
#include "StatisticTableModel.h"
#include "StatisticText.h"
#include "Statistics.h"
#include "StatisticsCsv.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const AnsiString kFileName = "Statistic.dat";
constexpr int kRecords = 100000;

// Plain bytes of records as a lab fills the file: groups take one test together, names differ.
QByteArray plainRecords(int count)
{
    QRandomGenerator random(20241);
    QByteArray plain;
    AnsiString group;
    AnsiString caption;
    for (int i = 0; i < count; ++i) {
        if (i % 25 == 0) {
            group = ToCp1251(QStringLiteral("ПИ-%1").arg(20 + random.bounded(30)));
            caption = ToCp1251(QStringLiteral("Тест №%1 по основам информатики").arg(1 + random.bounded(12)));
        }
        const int elapsed = random.bounded(1800);
        plain += random.bounded(10) == 0 ? "1\r\n" : "0\r\n";
        plain += ToCp1251(QStringLiteral("Фамилия%1 Имя%2 Отчество%3").arg(i).arg(i % 977).arg(i % 313)) + "\r\n";
        plain += group + "\r\n" + caption + "\r\n";
        plain += QByteArray::number(1 + i / 400 % 28).rightJustified(2, '0') + ".09.2024 " +
                 QByteArray::number(8 + i / 60 % 10) + ':' + QByteArray::number(i % 60).rightJustified(2, '0') +
                 ":00\r\n";
        plain += ToCp1251(QStringLiteral("%1 мин. %2 сек.").arg(elapsed / 60).arg(elapsed % 60)) + "\r\n";
        plain += QByteArray::number(10 + 5 * random.bounded(4)) + "\r\n";
        plain += ToCp1251(QStringLiteral("%1 из 500").arg(random.bounded(501))) + "\r\n";
    }
    return plain;
}

// The lines counted and dropped: the text's making without the file.
class NullSink : public LineSink
{
public:
    void WriteLine(const AnsiString& line) override { m_bytes += line.size() + 2; }
    void Finish() override {}
    qint64 m_bytes = 0;
};

QByteArray scrambled(QByteArray bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ 0xA7); // Install::StatisticsMask, checked below by reading back
    return bytes;
}

// The rise of resident memory while the viewer fills from the file, its peak counted afresh (clear_refs).
long fillPeakKiB(const QString& path, const QByteArray& stored, int* rows)
{
    SaveFileAtomically(path, stored);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const long before = CurrentRssKiB();
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    editor::TfStatistic viewer;
    viewer.FillStatistic();
    *rows = viewer.Table().rowCount();
    return PeakRssKiB() - before;
}

// A file as large as a kiosk account can grow it: a lab's runs of 129 MB ("lab"), or 50 MB of records of lone
// CRs ("crs").
void reportLargeFile(const QString& path, const QString& kind)
{
    MessageScript::begin(); // the note that the file is too large is answered, not waited for
    MessageScript::answer(MsgOk);
    const QByteArray stored = kind == QStringLiteral("lab")
                                  ? scrambled(plainRecords(1000000))
                                  : scrambled(QByteArray("1\r\r\r\r\r\r\r\r").repeated(50 * 1000 * 1000 / 9));
    int rows = 0;
    const long peak = fillPeakKiB(path, stored, &rows);
    std::printf("viewer over %s, %6.1f MB: rows %7d, peak resident memory +%7.1f MB (%.2f x the file)\n",
                kind == QStringLiteral("lab") ? "a lab's runs" : "records of lone CRs", double(stored.size()) / 1e6,
                rows, double(peak) * 1024 / 1e6, double(peak) * 1024 / double(stored.size()));
    MessageScript::end();
}

} // namespace

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    SetProgramFolder(folder.path());
    GlobalOptions.StatisticsFile = kFileName;
    const QString path = StatisticsFilePath(kFileName);
    // Alone in its process, so that no memory freed before is taken again unseen by the count.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--large-file")); at > 0) {
        reportLargeFile(path, app.arguments().value(at + 1));
        return 0;
    }
    SaveFileAtomically(path, scrambled(plainRecords(kRecords)));

    TStatistic records;
    const double read = BestOfMs(7, [&] { ReadStatistic(kFileName, records); });
    if (records.size() != kRecords) {
        std::fprintf(stderr, "read %lld records, the mask is not the store's\n",
                     static_cast<long long>(records.size()));
        return 1;
    }
    const double cat = BestCommandMs(11, QStringLiteral("cat"), {path});

    double filled = 0;
    double fitted = 0;
    {
        editor::TfStatistic viewer;
        filled = BestOfMs(5, [&] { viewer.FillStatistic(); });
        fitted = BestOfMs(5, [&] { viewer.FitColumns(); });
        if (viewer.Table().rowCount() != kRecords)
            return 1;
    }

    const QString text = folder.filePath(QStringLiteral("stat.txt"));
    const double save = BestOfMs(5, [&] {
        TextFileSink sink(text);
        editor::WriteStatisticText(records, sink);
        sink.Finish();
    });
    const double made = BestOfMs(5, [&] {
        NullSink sink;
        editor::WriteStatisticText(records, sink);
    });
    const double catText = BestCommandMs(11, QStringLiteral("cat"), {text});
    const QString csv = folder.filePath(QStringLiteral("stat.csv"));
    const double exportCsv = BestOfMs(5, [&] { SaveFileAtomically(csv, StatisticsCsv(records)); });
    const double catCsv = BestCommandMs(11, QStringLiteral("cat"), {csv});

    std::printf("%d records, file %lld bytes\n", kRecords, static_cast<long long>(QFileInfo(path).size()));
    std::printf("cat of the file:                 %8.1f ms\n", cat);
    std::printf("ReadStatistic:                   %8.1f ms   read/cat: %.1f\n", read, read / cat);
    std::printf("viewer filled, columns fitted:   %8.1f ms   filled/read: %.2f   (fitting alone %.1f ms)\n", filled,
                filled / read, fitted);
    std::printf("text save (%9lld bytes):     %8.1f ms   cat of it: %.1f ms   save/cat: %.1f\n",
                static_cast<long long>(QFileInfo(text).size()), save, catText, save / catText);
    std::printf("  of which making the lines:     %8.1f ms\n", made);
    std::printf("CSV export (%9lld bytes):    %8.1f ms   cat of it: %.1f ms   export/cat: %.1f\n",
                static_cast<long long>(QFileInfo(csv).size()), exportCsv, catCsv, exportCsv / catCsv);
    return 0;
}
