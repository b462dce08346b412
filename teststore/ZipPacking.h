#pragma once

#include "ZipInput.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

// Packing: every entry is compressed and encrypted into a one-entry archive of its own in memory, on worker
// threads; the archive component joins them with one directory.
namespace ZipParts {

// One entry as libzip lays it out: local header, encrypted data and data descriptor (localSize bytes), then its
// directory record (centralSize bytes) and the end record of its own archive.
struct PackedEntry
{
    QByteArray archive;
    qsizetype localSize = 0;
    qsizetype centralSize = 0;
};

// libzip 1.7 works out two static masks on the first zip_open_from_source of a process, without a lock: a
// worker that comes second may see the first mask set and the second not yet, take its buffer for read-only
// and fail ("Read-only archive"). One open before any worker runs sets both.
void primeLibzip();

// Packs the inputs on worker threads, a bounded number of entries ahead of the one the caller takes next.
class ParallelPacker
{
public:
    ParallelPacker(const QList<TZipInput>& inputs, const QList<qint64>& sizes, const QByteArray& password, int workers);
    ~ParallelPacker();
    ParallelPacker(const ParallelPacker&) = delete;
    ParallelPacker& operator=(const ParallelPacker&) = delete;

    // Waits for entry k, calling tick while it waits; raises VelmError when packing failed.
    PackedEntry take(qsizetype k, const std::function<void()>& tick);

    // Input bytes packed so far, in-progress entries counted by their share.
    qint64 doneBytes() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ZipParts
