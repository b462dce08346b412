// The statistics file over any bytes: read as the editor and tsttool read it.

#include "FuzzSupport.h"
#include "Statistics.h"
#include "StatisticsCsv.h"
#include "VelmError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzStore();
    WriteFuzzFile(QStringLiteral("Statistic.dat"), data, size);
    TStatistic records;
    try {
        ReadStatistic("Statistic.dat", records);
    } catch (const VelmError&) {
        return 0;
    }
    StatisticsCsv(records);
    StatisticsShape(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
