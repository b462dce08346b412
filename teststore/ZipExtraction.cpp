/*
 * Unpacks chosen archive entries in parallel. The workers draw job numbers from a shared counter
 * and put each outcome into the result slot of that number. A stop flag, set by a failed job or by
 * the destructor, keeps them from drawing more, while a job under way runs to its end. The job
 * list is held by reference and must outlive the extractor; path, password and folder are held as
 * members. The owner calls wait first and reads the results after it.
 */
#include "ZipExtraction.h"

#include "Folders.h"
#include "ZipParts.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZipParts {

bool isBareEntryName(const AnsiString& name)
{
    // These names would mean no file, the folder itself or its parent.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains(':');
}

mode_t fileMode()
{
    static const mode_t mode = [] {
        // The mask can be read only by setting another, so it is 0 for a moment and then put back.
        // It belongs to the whole process, hence the single run. A mask of 022 gives mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

namespace {

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        // One call may take less than it was offered, so the loop goes on with the rest; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // Writing nothing sets no errno, and the caller builds its message from errno.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// A file being extracted: written under a temporary name in the folder and renamed over the target when whole.
class PartFile
{
public:
    // The pattern is put straight behind the folder, which must therefore end in a slash. mkostemp
    // writes the name it chose into m_path.
    explicit PartFile(const QString& folder) : m_path(QFile::encodeName(folder) + ".velm-XXXXXX")
    {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        // Kept apart from m_fd, which commit resets: the destructor must still know that there is
        // a file to remove.
        m_created = m_fd >= 0;
    }
    ~PartFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_done)
            ::unlink(m_path.constData());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, qsizetype size) { return writeAll(m_fd, data, size); }

    bool commit(const QString& target)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::fchmod(fd, fileMode()) != 0 || ::close(fd) != 0)
            return false;
        // The rename comes after the close, so an error that close reports keeps the file from
        // taking the target's name. A file already there is replaced in one step. Without success
        // m_done stays false and the destructor removes the temporary file.
        m_done = ::rename(m_path.constData(), QFile::encodeName(target).constData()) == 0;
        return m_done;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_done = false;
};

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A failure of the disk, told apart from damage of the archive.
QString writeFailure(const QString& folder, int error)
{
    return QStringLiteral("не удалось записать файл в папку %1: %2").arg(folder, systemMessage(error));
}

JobResult extractEntry(zip_t* za, const ExtractJob& job, const QString& folder, std::atomic<qint64>& written)
{
    // This is an outcome of its own and not a failure, so the other jobs go on.
    if (!job.openable)
        return {JobState::NotOpened, {}};
    zip_file_t* file = zip_fopen_index(za, job.index, 0);
    if (!file) {
        // The code is read before the clear wipes it; the worker uses the same handle for its next
        // job.
        const int code = zip_error_code_zip(zip_get_error(za));
        zip_error_clear(za);
        if (notOpened(code))
            return {JobState::NotOpened, {}};
        return {JobState::Failed, libzipMessage(code)};
    }
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fileRef(file, &zip_fclose);
    PartFile part(folder);
    if (!part.isOpen())
        return {JobState::Failed, writeFailure(folder, errno)};
    std::vector<char> buffer(256 * 1024);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            // The codes that mean "not opened" are looked for here too, after part of the data may
            // have been written; the destructor of part removes it.
            const int code = zip_error_code_zip(zip_file_get_error(file));
            if (notOpened(code))
                return {JobState::NotOpened, {}};
            return {JobState::Failed, libzipMessage(code)};
        }
        if (n == 0)
            break;
        total += n;
        // Never more than the entry claims, and the claims were bounded before anything was written.
        if (total > job.size)
            return {JobState::Failed, QStringLiteral("данные длиннее, чем указано в архиве")};
        if (!part.write(buffer.data(), qsizetype(n)))
            return {JobState::Failed, writeFailure(folder, errno)};
        // Counts what went to disk, including bytes of an entry that fails later. Relaxed order is
        // enough, as no other data depends on the number.
        written.fetch_add(n, std::memory_order_relaxed);
    }
    // With a claimed size of 1000, a surplus byte ends the job in the loop before its block is
    // written, and 999 bytes end it here. Only an exact match reaches commit.
    if (total != job.size)
        return {JobState::Failed, QStringLiteral("данные короче, чем указано в архиве")};
    if (!part.commit(job.target))
        return {JobState::Failed, writeFailure(folder, errno)};
    return {JobState::Written, {}};
}

} // namespace

class ParallelExtractor::Impl
{
public:
    Impl(const QString& path, const QByteArray& password, const std::vector<ExtractJob>& jobs, const QString& folder,
         int workers)
        : m_path(path), m_password(password), m_jobs(jobs), m_folder(WithTrailingSlash(folder)), m_results(jobs.size()),
          m_running(workers)
    {
        // The threads start in the body, when the members they use have been built. Their number
        // must equal m_running, which wait sees counted down.
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    ~Impl()
    {
        // Without the flag the joins would last until the whole job list was worked off.
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Returns when every worker is done, calling tick while it waits.
    void wait(const std::function<void()>& tick)
    {
        std::unique_lock lock(m_mutex);
        while (m_running > 0) {
            m_finished.wait_for(lock, kProgressTick);
            // The callback runs without the mutex, so a slow one does not hold up a worker that
            // wants to sign off. The count is read again under the lock, so waking early does no
            // harm.
            lock.unlock();
            tick();
            lock.lock();
        }
    }

    qint64 written() const { return m_written.load(std::memory_order_relaxed); }

    // Valid once wait has returned.
    const std::vector<JobResult>& results() const { return m_results; }

private:
    void run()
    {
        QString openError;
        const ZipPtr own = openForReading(m_path, m_password, openError, HeaderCheck::Skip);
        while (!m_stop) {
            // The atomic step gives each number to one worker, so the result slots need no lock.
            // The counter may run past the end of the list.
            const size_t k = m_next++;
            if (k >= m_jobs.size())
                break;
            // A worker without a handle marks the first job it draws with the reason.
            m_results[k] =
                own ? extractEntry(own.get(), m_jobs[k], m_folder, m_written) : JobResult{JobState::Failed, openError};
            // NotOpened does not stop the others. Jobs that were not drawn stay Pending.
            if (m_results[k].state == JobState::Failed)
                m_stop = true;
        }
        // Signing off under the mutex means that wait cannot miss the notice and sees the results
        // written before it.
        const std::lock_guard lock(m_mutex);
        --m_running;
        m_finished.notify_all();
    }

    const QString m_path;
    const QByteArray m_password;
    const std::vector<ExtractJob>& m_jobs;
    const QString m_folder;
    // Sized once in the constructor and not resized, so workers can write to different elements at
    // the same time.
    std::vector<JobResult> m_results;
    std::atomic<qint64> m_written{0};
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_running;
    std::vector<std::thread> m_threads;
};

ParallelExtractor::ParallelExtractor(const QString& path, const QByteArray& password,
                                     const std::vector<ExtractJob>& jobs, const QString& folder, int workers)
    : m_impl(std::make_unique<Impl>(path, password, jobs, folder, workers))
{}

ParallelExtractor::~ParallelExtractor() = default;

void ParallelExtractor::wait(const std::function<void()>& tick)
{
    m_impl->wait(tick);
}

qint64 ParallelExtractor::written() const
{
    return m_impl->written();
}

const std::vector<JobResult>& ParallelExtractor::results() const
{
    return m_impl->results();
}

} // namespace ZipParts
