#include "SharedZip.h"

#include "AtomicFile.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "VelmError.h"
#include "WorkerCount.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCompressionLevel = 6;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kCentralRecordSize = 46;
// Counts and offsets of all ones would announce a ZIP64 record, which these archives never need.
constexpr qsizetype kMaxComment = 0xFFFF;
constexpr qsizetype kMaxEntries = 0xFFFE;
constexpr quint64 kMaxOffset = 0xFFFFFFFEu;
constexpr auto kProgressTick = std::chrono::milliseconds(50);

std::unique_ptr<TSharedZip>& instance()
{
    static std::unique_ptr<TSharedZip> zip;
    return zip;
}

QString libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString libzipMessage(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// A wrong password is often noticed only while reading: the one-byte check of the encryption header passes and
// the data then fails to inflate or to match its CRC.
bool notOpened(int code)
{
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ZLIB || code == ZIP_ER_CRC || code == ZIP_ER_NOPASSWD;
}

struct ZipCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openForReading(const QString& path, const QByteArray& password, QString& error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("файл не найден");
        return nullptr;
    }
    if (!info.isFile()) {
        error = QStringLiteral("это не файл");
        return nullptr;
    }
    int code = 0;
    ZipPtr za(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        error = libzipMessage(code);
        return nullptr;
    }
    zip_set_default_password(za.get(), password.constData());
    return za;
}

// ---- the end-of-central-directory record ----

struct EndRecord
{
    qint64 position = 0; // of its signature in the file
    quint32 centralSize = 0;
    quint32 centralOffset = 0;
    quint16 entries = 0;
    AnsiString comment;
};

bool isZip64Marker(const char* record)
{
    return qFromLittleEndian<quint16>(record + 10) == 0xFFFF ||
           qFromLittleEndian<quint32>(record + 12) == 0xFFFFFFFFu ||
           qFromLittleEndian<quint32>(record + 16) == 0xFFFFFFFFu;
}

// Checks one candidate record at the file position; reads at most the four bytes that start the directory.
bool acceptEndRecord(QFile& file, const char* record, qint64 position, EndRecord& end)
{
    const quint16 disk = qFromLittleEndian<quint16>(record + 4);
    const quint16 directoryDisk = qFromLittleEndian<quint16>(record + 6);
    const quint16 onDisk = qFromLittleEndian<quint16>(record + 8);
    end.entries = qFromLittleEndian<quint16>(record + 10);
    end.centralSize = qFromLittleEndian<quint32>(record + 12);
    end.centralOffset = qFromLittleEndian<quint32>(record + 16);
    end.position = position;
    if (disk != 0 || directoryDisk != 0 || onDisk != end.entries)
        return false;
    if (isZip64Marker(record)) {
        // The real figures are in the ZIP64 record, announced by its locator just before this one.
        if (position < 20 || !file.seek(position - 20))
            return false;
        return file.read(4) == QByteArray("PK\x06\x07", 4);
    }
    if (quint64(end.centralOffset) + end.centralSize > quint64(position))
        return false;
    if (end.entries == 0)
        return end.centralSize == 0;
    if (end.centralSize < quint32(kCentralRecordSize) * end.entries || !file.seek(end.centralOffset))
        return false;
    return file.read(4) == QByteArray("PK\x01\x02", 4);
}

bool findEndRecord(QFile& file, EndRecord& end)
{
    const qint64 size = file.size();
    if (size < kEndRecordSize)
        return false;
    const qint64 tailSize = std::min<qint64>(size, kEndRecordSize + kMaxComment);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    // The record closes the file: its comment length must reach exactly to the end.
    for (qsizetype p = tail.size() - kEndRecordSize; p >= 0; --p) {
        const char* record = tail.constData() + p;
        if (std::memcmp(record, "PK\x05\x06", 4) != 0)
            continue;
        const quint16 commentLength = qFromLittleEndian<quint16>(record + 20);
        if (p + kEndRecordSize + commentLength != tail.size())
            continue;
        if (acceptEndRecord(file, record, size - tailSize + p, end)) {
            end.comment = tail.mid(p + kEndRecordSize);
            return true;
        }
    }
    return false;
}

// ---- packing: every entry compressed and encrypted into an archive of its own, then joined ----

// One entry as libzip lays it out: local header, encrypted data and data descriptor (localSize bytes), then its
// directory record (centralSize bytes) and the end record of its own archive.
struct PackedEntry
{
    QByteArray archive;
    qsizetype localSize = 0;
    qsizetype centralSize = 0;
};

bool splitSingleEntryArchive(PackedEntry& entry)
{
    const QByteArray& a = entry.archive;
    if (a.size() < kEndRecordSize + kCentralRecordSize)
        return false;
    const char* end = a.constData() + a.size() - kEndRecordSize;
    if (std::memcmp(end, "PK\x05\x06", 4) != 0 || qFromLittleEndian<quint16>(end + 10) != 1 ||
        qFromLittleEndian<quint16>(end + 20) != 0)
        return false;
    const qsizetype centralSize = qFromLittleEndian<quint32>(end + 12);
    const qsizetype centralOffset = qFromLittleEndian<quint32>(end + 16);
    if (centralOffset + centralSize != a.size() - kEndRecordSize || centralSize < kCentralRecordSize)
        return false;
    const char* central = a.constData() + centralOffset;
    if (std::memcmp(central, "PK\x01\x02", 4) != 0 || qFromLittleEndian<quint32>(central + 42) != 0)
        return false;
    entry.localSize = centralOffset;
    entry.centralSize = centralSize;
    return true;
}

void progressCallback(zip_t*, double fraction, void* state)
{
    static_cast<std::atomic<double>*>(state)->store(fraction, std::memory_order_relaxed);
}

QByteArray readWholeSource(zip_source_t* source, QString& error)
{
    zip_stat_t st;
    if (zip_source_stat(source, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(source) < 0) {
        error = libzipMessage(zip_source_error(source));
        return {};
    }
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(source, bytes.data(), st.size);
    zip_source_close(source);
    if (read != zip_int64_t(st.size)) {
        error = libzipMessage(zip_source_error(source));
        return {};
    }
    return bytes;
}

// Compresses and encrypts one input into a single-entry archive in memory; progress goes to fraction.
QByteArray packEntry(const TZipInput& input, const QByteArray& password, std::atomic<double>& fraction, QString& error)
{
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (!buffer) {
        error = libzipMessage(&zerror);
        zip_error_fini(&zerror);
        return {};
    }
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
    if (!za) {
        error = libzipMessage(&zerror);
        zip_error_fini(&zerror);
        zip_source_free(buffer);
        return {};
    }
    zip_error_fini(&zerror);
    zip_source_keep(buffer); // the written archive stays readable after zip_close
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferRef(buffer, &zip_source_free);

    zip_source_t* data = input.FilePath.isEmpty()
                             ? zip_source_buffer(za, input.Data.constData(), zip_uint64_t(input.Data.size()), 0)
                             : zip_source_file(za, QFile::encodeName(input.FilePath).constData(), 0, -1);
    const zip_int64_t index = data ? zip_file_add(za, input.EntryName.constData(), data, ZIP_FL_ENC_CP437) : -1;
    if (index < 0) {
        if (data)
            zip_source_free(data);
    }
    if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, kCompressionLevel) < 0 ||
        zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()) < 0 ||
        zip_register_progress_callback_with_state(za, 0.01, &progressCallback, nullptr, &fraction) < 0 ||
        zip_close(za) < 0) {
        error = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        return {};
    }
    return readWholeSource(buffer, error);
}

// Packs the inputs on worker threads, a bounded number of entries ahead of the one the caller takes next.
class ParallelPacker
{
public:
    ParallelPacker(const QList<TZipInput>& inputs, const QList<qint64>& sizes, const QByteArray& password, int workers)
        : m_inputs(inputs), m_sizes(sizes), m_password(password), m_slots(size_t(inputs.size())),
          m_fractions(new std::atomic<double>[size_t(inputs.size())]),
          m_window(std::max<qsizetype>(4, 2 * qsizetype(workers)))
    {
        for (qsizetype i = 0; i < inputs.size(); ++i)
            m_fractions[size_t(i)].store(0.0);
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    ~ParallelPacker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    ParallelPacker(const ParallelPacker&) = delete;
    ParallelPacker& operator=(const ParallelPacker&) = delete;

    // Waits for entry k, calling tick while it waits; raises VelmError when packing failed.
    PackedEntry take(qsizetype k, const std::function<void()>& tick)
    {
        std::unique_lock lock(m_mutex);
        // After a failure the workers stop, so entry k may never come.
        while (!m_slots[size_t(k)].done && m_error.isEmpty()) {
            m_ready.wait_for(lock, kProgressTick);
            lock.unlock();
            tick();
            lock.lock();
        }
        if (!m_error.isEmpty())
            throw VelmError(m_error);
        PackedEntry entry = std::move(m_slots[size_t(k)].entry);
        m_taken = k + 1;
        lock.unlock();
        m_room.notify_all();
        return entry;
    }

    // Input bytes packed so far, in-progress entries counted by their share.
    qint64 doneBytes() const
    {
        double done = 0;
        for (qsizetype i = 0; i < m_sizes.size(); ++i)
            done += double(m_sizes[i]) * m_fractions[size_t(i)].load(std::memory_order_relaxed);
        return qint64(done);
    }

private:
    struct Slot
    {
        bool done = false;
        PackedEntry entry;
    };

    void run()
    {
        for (;;) {
            qsizetype k = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock,
                            [this] { return m_stop || m_next >= m_inputs.size() || m_next < m_taken + m_window; });
                if (m_stop || m_next >= m_inputs.size())
                    return;
                k = m_next++;
            }
            const TZipInput& input = m_inputs[k];
            QString reason;
            PackedEntry entry{packEntry(input, m_password, m_fractions[size_t(k)], reason)};
            if (reason.isEmpty() && !splitSingleEntryArchive(entry))
                reason = QStringLiteral("неожиданное строение архива");
            m_fractions[size_t(k)].store(1.0);
            {
                const std::lock_guard lock(m_mutex);
                Slot& slot = m_slots[size_t(k)];
                slot.done = true;
                if (reason.isEmpty()) {
                    slot.entry = std::move(entry);
                } else if (m_error.isEmpty()) {
                    const QString source = input.FilePath.isEmpty() ? FromCp1251(input.EntryName) : input.FilePath;
                    m_error = QStringLiteral("Не удалось сжать файл %1: %2").arg(source, reason);
                    m_stop = true;
                }
            }
            m_ready.notify_all();
            m_room.notify_all();
        }
    }

    const QList<TZipInput>& m_inputs;
    const QList<qint64>& m_sizes;
    const QByteArray& m_password;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::vector<Slot> m_slots;
    std::unique_ptr<std::atomic<double>[]> m_fractions;
    const qsizetype m_window;
    qsizetype m_next = 0;
    qsizetype m_taken = 0;
    bool m_stop = false;
    QString m_error; // the first failure
    std::vector<std::thread> m_threads;
};

QByteArray endRecord(qsizetype entries, quint64 centralSize, quint64 centralOffset, const AnsiString& comment)
{
    QByteArray record(kEndRecordSize, '\0');
    char* r = record.data();
    std::memcpy(r, "PK\x05\x06", 4);
    qToLittleEndian<quint16>(quint16(entries), r + 8);
    qToLittleEndian<quint16>(quint16(entries), r + 10);
    qToLittleEndian<quint32>(quint32(centralSize), r + 12);
    qToLittleEndian<quint32>(quint32(centralOffset), r + 16);
    qToLittleEndian<quint16>(quint16(comment.size()), r + 20);
    return record + comment;
}

[[noreturn]] void tooLarge(const QString& path)
{
    throw VelmError(QStringLiteral("Архив %1 получился бы больше 4 ГБ.").arg(path));
}

// ---- extraction ----

// A name that can only mean a file in the destination folder itself.
bool isBareEntryName(const AnsiString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains(':');
}

struct ExtractJob
{
    zip_uint64_t index = 0;
    AnsiString name;
    QString target;
    qint64 size = 0;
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
mode_t fileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// libzip 1.7 works out two static masks on the first zip_open_from_source of a process, without a lock: a
// worker that comes second may see the first mask set and the second not yet, take its buffer for read-only
// and fail ("Read-only archive"). One open before any worker runs sets both.
void primeLibzip()
{
    static std::once_flag once;
    std::call_once(once, [] {
        zip_error_t error;
        zip_error_init(&error);
        if (zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error)) {
            if (zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error))
                zip_discard(za); // frees the buffer with it
            else
                zip_source_free(buffer);
        }
        zip_error_fini(&error);
    });
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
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
    explicit PartFile(const QString& folder) : m_path(QFile::encodeName(folder) + ".velm-XXXXXX")
    {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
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

JobResult extractEntry(zip_t* za, const ExtractJob& job, const QString& folder, std::atomic<qint64>& written)
{
    zip_file_t* file = zip_fopen_index(za, job.index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(za));
        zip_error_clear(za);
        if (notOpened(code))
            return {JobState::NotOpened, {}};
        return {JobState::Failed, libzipMessage(code)};
    }
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fileRef(file, &zip_fclose);
    PartFile part(folder);
    if (!part.isOpen())
        return {JobState::Failed, systemMessage(errno)};
    std::vector<char> buffer(256 * 1024);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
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
            return {JobState::Failed, systemMessage(errno)};
        written.fetch_add(n, std::memory_order_relaxed);
    }
    if (total != job.size)
        return {JobState::Failed, QStringLiteral("данные короче, чем указано в архиве")};
    if (!part.commit(job.target))
        return {JobState::Failed, systemMessage(errno)};
    return {JobState::Written, {}};
}

// Extracts the jobs on worker threads, each with its own handle on the archive; stops at the first failure.
class ParallelExtractor
{
public:
    ParallelExtractor(const QString& path, const QByteArray& password, const std::vector<ExtractJob>& jobs,
                      const QString& folder, int workers)
        : m_path(path), m_password(password), m_jobs(jobs), m_folder(WithTrailingSlash(folder)), m_results(jobs.size()),
          m_running(workers)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    ~ParallelExtractor()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

    ParallelExtractor(const ParallelExtractor&) = delete;
    ParallelExtractor& operator=(const ParallelExtractor&) = delete;

    // Returns when every worker is done, calling tick while it waits.
    void wait(const std::function<void()>& tick)
    {
        std::unique_lock lock(m_mutex);
        while (m_running > 0) {
            m_finished.wait_for(lock, kProgressTick);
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
        const ZipPtr own = openForReading(m_path, m_password, openError);
        while (!m_stop) {
            const size_t k = m_next++;
            if (k >= m_jobs.size())
                break;
            m_results[k] =
                own ? extractEntry(own.get(), m_jobs[k], m_folder, m_written) : JobResult{JobState::Failed, openError};
            if (m_results[k].state == JobState::Failed)
                m_stop = true;
        }
        const std::lock_guard lock(m_mutex);
        --m_running;
        m_finished.notify_all();
    }

    const QString m_path;
    const QByteArray m_password;
    const std::vector<ExtractJob>& m_jobs;
    const QString m_folder;
    std::vector<JobResult> m_results;
    std::atomic<qint64> m_written{0};
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_running;
    std::vector<std::thread> m_threads;
};

} // namespace

// ---- TSharedZip ----

class TSharedZip::BusyScope
{
public:
    explicit BusyScope(TSharedZip& zip) : m_zip(zip)
    {
        if (m_zip.m_busy)
            throw VelmError(QStringLiteral("Архивный компонент занят другой операцией."));
        m_zip.m_busy = true;
    }
    ~BusyScope() { m_zip.m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TSharedZip& m_zip;
};

TSharedZip::TSharedZip(QObject* parent) : QObject(parent), m_password(Install::ArchivePassword())
{
    fileMode(); // reads the umask once, before any worker thread runs
    primeLibzip();
}

TSharedZip::~TSharedZip() = default;

int TSharedZip::workers(qsizetype jobs) const
{
    const int cores = m_workerCount > 0 ? m_workerCount : UsableCpuCount();
    return int(std::clamp<qsizetype>(jobs, 1, cores));
}

void TSharedZip::reportProgress(qint64 done, qint64 total, int& lastPercent)
{
    const int percent = total > 0 ? int(std::min<qint64>(99, done * 100 / total)) : 0;
    if (percent > lastPercent) {
        lastPercent = percent;
        emit TotalProgress(percent);
    }
}

void TSharedZip::CreateArchive(const QString& path, const QList<TZipInput>& inputs, const AnsiString& comment)
{
    const BusyScope busy(*this);
    if (inputs.size() > kMaxEntries)
        throw VelmError(QStringLiteral("В архив %1 не поместится %2 файлов.").arg(path).arg(inputs.size()));
    if (comment.size() > kMaxComment)
        throw VelmError(QStringLiteral("Комментарий архива %1 длиннее %2 байт.").arg(path).arg(kMaxComment));
    QList<qint64> sizes;
    qint64 totalSize = 0;
    for (const TZipInput& input : inputs) {
        if (input.EntryName.isEmpty() || input.EntryName.contains('\0'))
            throw VelmError(QStringLiteral("Недопустимое имя файла в архиве %1.").arg(path));
        if (!input.FilePath.isEmpty() && !QFileInfo(input.FilePath).isFile())
            throw VelmError(QStringLiteral("Не найден файл %1.").arg(input.FilePath));
        sizes.append(input.FilePath.isEmpty() ? input.Data.size() : QFileInfo(input.FilePath).size());
        totalSize += sizes.back();
    }

    int lastPercent = 0;
    emit TotalProgress(0);
    SaveFileAtomically(path, [&](QIODevice& out) {
        const auto packer = std::make_unique<ParallelPacker>(inputs, sizes, m_password, workers(inputs.size()));
        const auto tick = [&] { reportProgress(packer->doneBytes(), totalSize, lastPercent); };
        QByteArray central;
        quint64 offset = 0;
        for (qsizetype k = 0; k < inputs.size(); ++k) {
            PackedEntry entry = packer->take(k, tick);
            if (offset + quint64(entry.localSize) > kMaxOffset)
                tooLarge(path);
            char* record = entry.archive.data() + entry.localSize;
            qToLittleEndian<quint32>(quint32(offset), record + 42);
            if (out.write(entry.archive.constData(), entry.localSize) != entry.localSize)
                return false;
            offset += quint64(entry.localSize);
            central.append(record, entry.centralSize);
            tick();
        }
        if (offset + quint64(central.size()) > kMaxOffset)
            tooLarge(path);
        const QByteArray end = endRecord(inputs.size(), quint64(central.size()), offset, comment);
        return out.write(central) == central.size() && out.write(end) == end.size();
    });
    emit TotalProgress(100);
}

TZipExtraction TSharedZip::Extract(const QString& path, const QString& folder, const QList<AnsiString>* onlyEntries)
{
    const BusyScope busy(*this);
    const auto fail = [&path](const QString& reason) -> VelmError {
        return VelmError(QStringLiteral("Не удалось распаковать архив %1: %2").arg(path, reason));
    };
    QString reason;
    const ZipPtr za = openForReading(path, m_password, reason);
    if (!za)
        throw fail(reason);

    TZipExtraction result;
    int commentLength = 0;
    if (const char* comment = zip_get_archive_comment(za.get(), &commentLength, ZIP_FL_ENC_RAW))
        result.Comment = AnsiString(comment, commentLength);

    // The last of several entries with one name wins, as when they are extracted one after another.
    std::vector<ExtractJob> jobs;
    QHash<QString, size_t> jobByTarget;
    qint64 totalSize = 0;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!rawName)
            throw fail(QString::fromLocal8Bit(zip_strerror(za.get())));
        const AnsiString name(rawName);
        if (onlyEntries && !onlyEntries->contains(name))
            continue;
        if (!isBareEntryName(name)) {
            result.Skipped.append(name);
            continue;
        }
        zip_stat_t st;
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
            throw fail(QString::fromLocal8Bit(zip_strerror(za.get())));
        if (st.size > quint64(MaxEntrySize))
            throw fail(QStringLiteral("файл %1 больше %2 МБ").arg(FromCp1251(name)).arg(MaxEntrySize >> 20));
        ExtractJob job{zip_uint64_t(i), name, WithTrailingSlash(folder) + FromCp1251(name), qint64(st.size)};
        if (const auto found = jobByTarget.constFind(job.target); found != jobByTarget.cend()) {
            totalSize -= jobs[*found].size;
            jobs[*found] = job;
        } else {
            jobByTarget.insert(job.target, jobs.size());
            jobs.push_back(job);
        }
        totalSize += job.size;
        if (totalSize > MaxExtractedSize)
            throw fail(QStringLiteral("распакованные файлы заняли бы больше %1 МБ").arg(MaxExtractedSize >> 20));
    }

    // Held on the heap: fresh memory for the threads' shared state on every call.
    const auto extractor =
        std::make_unique<ParallelExtractor>(path, m_password, jobs, folder, workers(qsizetype(jobs.size())));
    int lastPercent = 0;
    emit TotalProgress(0);
    extractor->wait([&] { reportProgress(extractor->written(), totalSize, lastPercent); });
    const std::vector<JobResult>& results = extractor->results();
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (results[k].state == JobState::Failed)
            throw fail(QStringLiteral("%1: %2").arg(FromCp1251(jobs[k].name), results[k].error));
    }
    // Entries in archive order, as the caller would see them listed.
    std::vector<size_t> order(jobs.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].index < jobs[b].index; });
    for (const size_t k : order)
        (results[k].state == JobState::Written ? result.Extracted : result.Skipped).append(jobs[k].name);
    emit TotalProgress(100);
    return result;
}

bool TSharedZip::ReadComment(const QString& path, AnsiString& comment)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    EndRecord end;
    if (!findEndRecord(file, end))
        return false;
    comment = end.comment;
    return true;
}

void TSharedZip::ChangeComment(const QString& path, const AnsiString& comment)
{
    const BusyScope busy(*this);
    if (comment.size() > kMaxComment)
        throw VelmError(QStringLiteral("Комментарий архива %1 длиннее %2 байт.").arg(path).arg(kMaxComment));
    QFile source(path);
    EndRecord end;
    if (!QFileInfo(path).isFile() || !source.open(QIODevice::ReadOnly) || !findEndRecord(source, end))
        throw VelmError(QStringLiteral("Файл %1 не является архивом теста.").arg(path));
    emit TotalProgress(0);
    // Everything up to the comment length stays as it is.
    const qint64 keep = end.position + 20;
    SaveFileAtomically(path, [&](QIODevice& out) {
        if (!source.seek(0))
            return false;
        std::vector<char> buffer(1024 * 1024);
        for (qint64 left = keep; left > 0;) {
            const qint64 n = source.read(buffer.data(), std::min<qint64>(left, qint64(buffer.size())));
            if (n <= 0)
                throw VelmError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, source.errorString()));
            if (out.write(buffer.data(), n) != n)
                return false;
            left -= n;
        }
        char length[2];
        qToLittleEndian<quint16>(quint16(comment.size()), length);
        return out.write(length, 2) == 2 && out.write(comment) == comment.size();
    });
    emit TotalProgress(100);
}

TSharedZip* SharedZip()
{
    return instance().get();
}

void CreateSharedZip()
{
    instance() = std::make_unique<TSharedZip>();
}

void FreeSharedZip()
{
    instance().reset();
}
