// The statistics file over any bytes: read as the editor and tsttool read it.

#include "FuzzSupport.h"
#include "InstallSettings.h"
#include "Statistics.h"
#include "StatisticsCsv.h"
#include "VelmError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzStore();
    const QString path = WriteFuzzFile(QStringLiteral("Statistic.dat"), data, size);
    TStatistic records;
    try {
        ReadStatistic("Statistic.dat", records);
    } catch (const VelmError&) {
        return 0;
    }
    StatisticsCsv(records);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    StatisticsShape(bytes);

    // Where the file is sound, the streaming writer, fast or byte by byte, writes what the record reader
    // and the line writer write.
    TStatisticsShapeScanner scanner(Install::StatisticsMask);
    scanner.Feed(bytes.constData(), bytes.size());
    const TStatisticsShape shape = scanner.Finish();
    // The check in segments, which judges each apart, finds what the stream finds.
    for (const qint64 segment : {1, 7, 64, 1000}) {
        const TStatisticReader reader(path);
        if (!(CheckStatistics(reader, 2, segment).Shape == shape))
            __builtin_trap();
    }
    if (!shape.problem.isEmpty())
        return 0;
    QByteArray expected;
    TStatisticReader(path).Read([&](const TRecordView& r) {
        AppendStatisticsCsvLine(expected, r);
        return true;
    });
    for (const TStatisticsCsvWriter::TWay way :
         {TStatisticsCsvWriter::Fastest, TStatisticsCsvWriter::Ssse3, TStatisticsCsvWriter::ByteTable}) {
        QByteArray csv;
        TStatisticsCsvWriter writer(Install::StatisticsMask, [&](QByteArrayView t) { csv += t; }, 64, way);
        writer.Feed(bytes.constData(), bytes.size());
        writer.Finish();
        if (csv != expected)
            __builtin_trap();
    }
    return 0;
}
