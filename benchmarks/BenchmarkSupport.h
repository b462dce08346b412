#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Best wall time in milliseconds of several runs of the work.
double BestOfMs(int runs, const std::function<void()>& work);

// Best wall time in milliseconds of several runs of a command (its output goes to /dev/null).
double BestCommandMs(int runs, const QString& program, const QStringList& arguments);

// The process's peak resident memory so far, in KiB.
long PeakRssKiB();

// The process's current resident memory, in KiB.
long CurrentRssKiB();

// Bytes the process has allocated and not freed.
qint64 HeapInUseBytes();

// A settings file with the defaults, so that no warning box comes up.
void WriteIniForBenchmark(const QString& path);
