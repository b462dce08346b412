// The statistics file over any bytes: read as the editor and tsttool read it.

#include "FuzzSupport.h"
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
    StatisticsCsv(records, {TCsvStyle::Viewer, ';'});

    // Where the file is sound, the tool's CSV is what the viewer's records give.
    TStatisticsCheck check;
    {
        const TStatisticReader reader(path);
        check = CheckStatistics(reader);
    }
    if (!check.Shape.problem.isEmpty())
        return 0;
    QByteArray csv = StatisticsCsvHeader();
    const TStatisticReader reader(path);
    WriteStatisticsCsv(reader, check.Size, [&](QByteArrayView t) { csv += t; });
    if (csv != StatisticsCsv(records))
        __builtin_trap();
    return 0;
}
