#pragma once

#include "TestModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Takes "--cores N" out of the arguments and pins the process (and whatever it starts later: threads,
// the peer programs) to the first N of the CPUs it may use, so that figures for few cores are measured.
// Prints the CPUs used; exits with a message when N is no count or more than the CPUs there are.
void PinToCoresWhenAsked(int& argc, char** argv);

// Best wall time in milliseconds of several runs of the work.
double BestOfMs(int runs, const std::function<void()>& work);

// Wall time in seconds of one run of the work.
double SecondsOf(const std::function<void()>& work);

// The middle one of the figures (the upper middle for an even count); there must be at least one.
double Median(std::vector<double> values);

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

// Like the pictures of a test: blocks that deflate well (text) between blocks that do not (noise).
QByteArray PictureLikeBytes(int size, quint32 seed);

// A test of that many questions of every kind, ten answers each, with long texts; with pictures, every tenth
// question names picture.jpg.
TTest LargeTest(int questions, bool withPictures);
