/*
 * Compresses and encrypts inputs in parallel, each into a one-entry ZIP archive in memory, and
 * records how long its local part and its directory record are. The workers fill the entries and
 * take hands them out by number. The helpers report a failure as text, which the worker turns into
 * an exception. One fraction per input, written during packing, feeds the byte count for progress.
 * Inputs, sizes and password are held by reference and must outlive the packer.
 */
#include "ZipPacking.h"

#include "OrderedWorkers.h"
#include "VelmError.h"
#include "ZipParts.h"

#include <QFile>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace ZipParts {

namespace {

// Expects the local part from byte 0, then one directory record, then an end record without a
// comment. The sizes in entry are set only on success.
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
    // The parts must fill the archive exactly: a local part of 200 bytes and a directory of 60
    // need an archive of 260 + kEndRecordSize. This also keeps the reads below inside the array.
    if (centralOffset + centralSize != a.size() - kEndRecordSize || centralSize < kCentralRecordSize)
        return false;
    const char* central = a.constData() + centralOffset;
    // Offset 42 holds the position of the local header; 0 means that nothing stands before it.
    if (std::memcmp(central, "PK\x01\x02", 4) != 0 || qFromLittleEndian<quint32>(central + 42) != 0)
        return false;
    entry.localSize = centralOffset;
    entry.centralSize = centralSize;
    return true;
}

void progressCallback(zip_t*, double fraction, void* state)
{
    // libzip calls this while another thread may read the fraction; the value stands alone, so
    // relaxed order will do.
    static_cast<std::atomic<double>*>(state)->store(fraction, std::memory_order_relaxed);
}

QByteArray readWholeSource(zip_source_t* source, QString& error)
{
    zip_stat_t st;
    // The size must be known in advance: the array is allocated for it, and a single read has to
    // fill it.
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
    // The archive starts empty. On success it takes over the buffer; on failure the buffer still
    // belongs to this function, so only that branch frees it.
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
    if (!za) {
        error = libzipMessage(&zerror);
        zip_error_fini(&zerror);
        zip_source_free(buffer);
        return {};
    }
    zip_error_fini(&zerror);
    zip_source_keep(buffer); // the written archive stays readable after zip_close
    // Gives back the extra reference on every way out; the archive drops its own in zip_close or
    // zip_discard.
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferRef(buffer, &zip_source_free);

    // Neither source copies the content here. It is read during zip_close, so the input must stay
    // unchanged until then.
    zip_source_t* data = input.FilePath.isEmpty()
                             ? zip_source_buffer(za, input.Data.constData(), zip_uint64_t(input.Data.size()), 0)
                             : zip_source_file(za, QFile::encodeName(input.FilePath).constData(), 0, -1);
    // The CP437 flag has the name bytes stored without a claim that they are UTF-8.
    const zip_int64_t index = data ? zip_file_add(za, input.EntryName.constData(), data, ZIP_FL_ENC_CP437) : -1;
    if (index < 0) {
        // The archive owns the source only after a successful add; after a failed one it must be
        // freed here.
        if (data)
            zip_source_free(data);
    }
    // The settings are only noted at first; the compression and encryption happen in zip_close. A
    // failure at any step leaves the archive open, so its message is fetched before zip_discard
    // frees it.
    if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, kCompressionLevel) < 0 ||
        zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()) < 0 ||
        zip_register_progress_callback_with_state(za, 0.01, &progressCallback, nullptr, &fraction) < 0 ||
        zip_close(za) < 0) {
        error = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        return {};
    }
    // The buffer holds the finished archive only once zip_close has succeeded.
    return readWholeSource(buffer, error);
}

} // namespace

void primeLibzip()
{
    // Opens and drops an empty archive once per process; callers arriving meanwhile wait until
    // that is done. An error is not reported.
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

class ParallelPacker::Impl
{
public:
    Impl(const QList<TZipInput>& inputs, const QList<qint64>& sizes, const QByteArray& password, int workers)
        : m_sizes(sizes), m_fractions(new std::atomic<double>[size_t(inputs.size())])
    {
        // The fractions are set before the workers exist, since these write to them and doneBytes
        // may read them at once.
        for (qsizetype i = 0; i < inputs.size(); ++i)
            m_fractions[size_t(i)].store(0.0);
        // The last number is twice the worker count but at least four: one worker gives 4, three
        // give 6.
        m_workers.emplace(size_t(inputs.size()), workers, size_t(std::max(4, 2 * workers)),
                          [this, &inputs, &password](size_t k, PackedEntry& entry) {
                              const TZipInput& input = inputs[qsizetype(k)];
                              QString reason;
                              entry = PackedEntry{packEntry(input, password, m_fractions[k], reason)};
                              // A packing error keeps its own text; the layout is examined only
                              // when there was none.
                              if (reason.isEmpty() && !splitSingleEntryArchive(entry))
                                  reason = QStringLiteral("неожиданное строение архива");
                              // The entry counts as done whatever the callback reported last, even
                              // when packing failed.
                              m_fractions[k].store(1.0);
                              if (!reason.isEmpty()) {
                                  const QString source =
                                      input.FilePath.isEmpty() ? FromCp1251(input.EntryName) : input.FilePath;
                                  throw VelmError(QStringLiteral("Не удалось сжать файл %1: %2").arg(source, reason));
                              }
                          });
    }

    // Waits for entry k, calling tick while it waits; raises VelmError when packing failed.
    PackedEntry take(qsizetype k, const std::function<void()>& tick)
    {
        return m_workers->take(size_t(k), tick, kProgressTick);
    }

    // Input bytes packed so far, in-progress entries counted by their share.
    qint64 doneBytes() const
    {
        // Sizes of 1000 and 500 with fractions 1.0 and 0.5 give 1250. There is one fraction per
        // input, so the list of sizes must not be longer than the inputs.
        double done = 0;
        for (qsizetype i = 0; i < m_sizes.size(); ++i)
            done += double(m_sizes[i]) * m_fractions[size_t(i)].load(std::memory_order_relaxed);
        return qint64(done);
    }

private:
    const QList<qint64>& m_sizes;
    std::unique_ptr<std::atomic<double>[]> m_fractions;
    std::optional<TOrderedWorkers<PackedEntry>> m_workers; // last: its threads go before what they use
};

ParallelPacker::ParallelPacker(const QList<TZipInput>& inputs, const QList<qint64>& sizes, const QByteArray& password,
                               int workers)
    : m_impl(std::make_unique<Impl>(inputs, sizes, password, workers))
{}

ParallelPacker::~ParallelPacker() = default;

PackedEntry ParallelPacker::take(qsizetype k, const std::function<void()>& tick)
{
    return m_impl->take(k, tick);
}

qint64 ParallelPacker::doneBytes() const
{
    return m_impl->doneBytes();
}

} // namespace ZipParts
