#include "SharedZip.h"

#include "AtomicFile.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "VelmError.h"
#include "WorkerCount.h"
#include "ZipEndRecord.h"
#include "ZipExtraction.h"
#include "ZipPacking.h"
#include "ZipParts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace ZipParts;

namespace {

std::unique_ptr<TSharedZip>& instance()
{
    static std::unique_ptr<TSharedZip> zip;
    return zip;
}

[[noreturn]] void tooLarge(const QString& path)
{
    throw VelmError(QStringLiteral("Архив %1 получился бы больше 4 ГБ.").arg(path));
}

VelmError unpackError(const QString& path, const QString& reason)
{
    return VelmError(QStringLiteral("Не удалось распаковать архив %1: %2").arg(path, reason));
}

// The archive open for reading, or the error fail makes of the reason it is not.
template <typename Fail>
ZipPtr openOrThrow(const QString& path, const QByteArray& password, Fail fail)
{
    QString reason;
    ZipPtr za = openForReading(path, password, reason);
    if (!za)
        throw fail(reason);
    return za;
}

struct Plan
{
    std::vector<ExtractJob> jobs;
    QList<AnsiString> skipped; // names that are no bare file name
    qint64 totalSize = 0;
};

// What an extraction would write, from the central directory alone; raises VelmError for a bound it breaks.
Plan plan(zip_t* za, const QString& path, const QString& folder, const QList<AnsiString>* onlyEntries,
          const QList<AnsiString>* exceptEntries)
{
    const auto fail = [&path](const QString& reason) { return unpackError(path, reason); };
    // Sets, so that a long list of names costs no more than the archive's entries.
    const QSet<AnsiString> only =
        onlyEntries ? QSet<AnsiString>(onlyEntries->cbegin(), onlyEntries->cend()) : QSet<AnsiString>();
    const QSet<AnsiString> except =
        exceptEntries ? QSet<AnsiString>(exceptEntries->cbegin(), exceptEntries->cend()) : QSet<AnsiString>();
    // The last of several entries with one name wins, as when they are extracted one after another.
    Plan result;
    QHash<QString, size_t> jobByTarget;
    const QString base = WithTrailingSlash(folder);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!rawName)
            throw fail(QString::fromLocal8Bit(zip_strerror(za)));
        const AnsiString name(rawName);
        if ((onlyEntries && !only.contains(name)) || except.contains(name))
            continue;
        if (!isBareEntryName(name)) {
            result.skipped.append(name);
            continue;
        }
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
            throw fail(QString::fromLocal8Bit(zip_strerror(za)));
        if (st.size > quint64(TSharedZip::MaxEntrySize))
            throw fail(
                QStringLiteral("файл %1 больше %2 МБ").arg(FromCp1251(name)).arg(TSharedZip::MaxEntrySize >> 20));
        ExtractJob job{zip_uint64_t(i), name, base + FromCp1251(name), qint64(st.size), openableEncryption(st)};
        if (const auto found = jobByTarget.constFind(job.target); found != jobByTarget.cend()) {
            result.totalSize -= result.jobs[*found].size;
            result.jobs[*found] = job;
        } else {
            jobByTarget.insert(job.target, result.jobs.size());
            result.jobs.push_back(job);
        }
        result.totalSize += job.size;
        if (result.totalSize > TSharedZip::MaxExtractedSize)
            throw fail(
                QStringLiteral("распакованные файлы заняли бы больше %1 МБ").arg(TSharedZip::MaxExtractedSize >> 20));
    }
    return result;
}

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

void TSharedZip::CreateArchive(const QString& path, const QList<TZipInput>& inputs, const AnsiString& comment,
                               TSaveLock* keep)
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
        // What extraction would refuse is never written: a saved test must open again.
        const QString source = input.FilePath.isEmpty() ? FromCp1251(input.EntryName) : input.FilePath;
        if (sizes.back() > MaxEntrySize)
            throw VelmError(QStringLiteral("Файл %1 (%2 байт) больше %3 МБ, которые может занимать один файл "
                                           "контейнера: архив %4 не записан.")
                                .arg(source)
                                .arg(sizes.back())
                                .arg(MaxEntrySize >> 20)
                                .arg(path));
        if (totalSize > MaxExtractedSize)
            throw VelmError(QStringLiteral("С файлом %1 файлы контейнера заняли бы больше %2 МБ, которые могут "
                                           "занимать все файлы контейнера вместе: архив %3 не записан.")
                                .arg(source)
                                .arg(MaxExtractedSize >> 20)
                                .arg(path));
    }

    int lastPercent = 0;
    emit TotalProgress(0);
    const auto writeArchive = [&](QIODevice& out) {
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
    };
    SaveFileAtomically(path, writeArchive, keep);
    emit TotalProgress(100);
}

TZipExtraction TSharedZip::Extract(const QString& path, const QString& folder, const QList<AnsiString>* onlyEntries,
                                   const QList<AnsiString>* exceptEntries)
{
    const BusyScope busy(*this);
    const auto fail = [&path](const QString& reason) { return unpackError(path, reason); };
    const ZipPtr za = openOrThrow(path, m_password, fail);

    TZipExtraction result;
    int commentLength = 0;
    if (const char* comment = zip_get_archive_comment(za.get(), &commentLength, ZIP_FL_ENC_RAW))
        result.Comment = AnsiString(comment, commentLength);
    Plan planned = plan(za.get(), path, folder, onlyEntries, exceptEntries);
    result.Skipped = std::move(planned.skipped);
    const std::vector<ExtractJob>& jobs = planned.jobs;
    const qint64 totalSize = planned.totalSize;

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

namespace {

// What List gives, from an archive already open.
QList<TZipEntryInfo> listOpened(zip_t* za, const QString& path, const QList<AnsiString>* exceptEntries)
{
    const auto fail = [&path](const QString& reason) { return unpackError(path, reason); };
    Plan planned = plan(za, path, QString(), nullptr, exceptEntries);
    std::sort(planned.jobs.begin(), planned.jobs.end(),
              [](const ExtractJob& a, const ExtractJob& b) { return a.index < b.index; });
    QList<TZipEntryInfo> entries;
    entries.reserve(qsizetype(planned.jobs.size()));
    for (const ExtractJob& job : planned.jobs) {
        if (!job.openable)
            continue;
        // Opening reads the local header and the encryption header with its check byte; nothing is inflated.
        zip_file_t* file = zip_fopen_index(za, job.index, 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(za));
            zip_error_clear(za);
            if (notOpened(code))
                continue;
            throw fail(QStringLiteral("%1: %2").arg(FromCp1251(job.name), libzipMessage(code)));
        }
        zip_fclose(file);
        entries.append({job.name, job.size});
    }
    return entries;
}

} // namespace

QList<TZipEntryInfo> TSharedZip::List(const QString& path, const QList<AnsiString>* exceptEntries)
{
    const BusyScope busy(*this);
    const auto fail = [&path](const QString& reason) { return unpackError(path, reason); };
    const ZipPtr za = openOrThrow(path, m_password, fail);
    return listOpened(za.get(), path, exceptEntries);
}

TZipEntryRead TSharedZip::ReadEntry(const QString& path, const AnsiString& name, qint64 maxSize, QByteArray& bytes,
                                    AnsiString* comment, const TListing* listing)
{
    const BusyScope busy(*this);
    const auto fail = [&path](const QString& reason) -> VelmError {
        return VelmError(QStringLiteral("Не удалось прочитать архив %1: %2").arg(path, reason));
    };
    const ZipPtr za = openOrThrow(path, m_password, fail);
    if (comment) {
        int commentLength = 0;
        const char* text = zip_get_archive_comment(za.get(), &commentLength, ZIP_FL_ENC_RAW);
        *comment = text ? AnsiString(text, commentLength) : AnsiString();
    }
    // The last of several entries with one name wins, as in an extraction.
    zip_int64_t found = -1;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!rawName)
            throw fail(QString::fromLocal8Bit(zip_strerror(za.get())));
        if (name == rawName)
            found = i;
    }
    if (found < 0)
        return TZipEntryRead::Missing;
    zip_stat_t st;
    if (zip_stat_index(za.get(), zip_uint64_t(found), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        throw fail(QString::fromLocal8Bit(zip_strerror(za.get())));
    // The claim is checked before anything is allocated, and the data may not run past it.
    if (st.size > quint64(std::min(maxSize, MaxEntrySize)))
        throw fail(QStringLiteral("файл %1 больше %2 байт").arg(FromCp1251(name)).arg(std::min(maxSize, MaxEntrySize)));
    if (!openableEncryption(st))
        return TZipEntryRead::NotOpened;
    zip_file_t* file = zip_fopen_index(za.get(), zip_uint64_t(found), 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(za.get()));
        if (notOpened(code))
            return TZipEntryRead::NotOpened;
        throw fail(QStringLiteral("%1: %2").arg(FromCp1251(name), libzipMessage(code)));
    }
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fileRef(file, &zip_fclose);
    QByteArray data(qsizetype(st.size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, data.data() + total, zip_uint64_t(data.size() - total));
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file));
            if (notOpened(code))
                return TZipEntryRead::NotOpened;
            throw fail(QStringLiteral("%1: %2").arg(FromCp1251(name), libzipMessage(code)));
        }
        if (n == 0)
            break;
        total += n;
        if (total > qint64(st.size))
            throw fail(QStringLiteral("%1: данные длиннее, чем указано в архиве").arg(FromCp1251(name)));
    }
    if (total != qint64(st.size))
        throw fail(QStringLiteral("%1: данные короче, чем указано в архиве").arg(FromCp1251(name)));
    data.truncate(qsizetype(total));
    bytes = std::move(data);
    if (listing)
        *listing->Entries = listOpened(za.get(), path, listing->Except);
    return TZipEntryRead::Found;
}

bool TSharedZip::ReadComment(const QString& path, AnsiString& comment)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
