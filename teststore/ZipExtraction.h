#pragma once

#include "Cp1251.h"

#include <QString>

#include <zip.h>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

// Extraction: entries written on worker threads, each with its own handle on the archive, under a temporary name
// in the folder and renamed over their target when whole.
namespace ZipParts {

// A name that can only mean a file in the destination folder itself.
bool isBareEntryName(const AnsiString& name);

struct ExtractJob
{
    zip_uint64_t index = 0;
    AnsiString name;
    QString target;
    qint64 size = 0;
    bool openable = true; // its encryption method is one the password could open
};

enum class JobState
{
    Pending,
    Written,
    NotOpened,
    Failed
};

struct JobResult
{
    JobState state = JobState::Pending;
    QString error;
};

// The mode a new file gets from the umask; mkostemp makes its files for the owner alone.
mode_t fileMode();

// Extracts the jobs on worker threads, each with its own handle on the archive; stops at the first failure.
class ParallelExtractor
{
public:
    ParallelExtractor(const QString& path, const QByteArray& password, const std::vector<ExtractJob>& jobs,
                      const QString& folder, int workers);
    ~ParallelExtractor();
    ParallelExtractor(const ParallelExtractor&) = delete;
    ParallelExtractor& operator=(const ParallelExtractor&) = delete;

    // Returns when every worker is done, calling tick while it waits.
    void wait(const std::function<void()>& tick);

    qint64 written() const;

    // Valid once wait has returned.
    const std::vector<JobResult>& results() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ZipParts
