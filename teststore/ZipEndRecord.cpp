/*
 * Locates the record that ends a ZIP file, tests it against the directory it points to, and builds
 * a new record from given figures. The search reads the file's tail once, walks back through it
 * and has a second function judge the candidates. The header check builds on that search: it loads
 * the directory whole and follows its records to their local headers. An EndRecord may be used
 * only after the search returned true, because rejected candidates write into it too.
 */
#include "ZipEndRecord.h"

#include "ZipParts.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace ZipParts {

namespace {

bool isZip64Marker(const char* record)
{
    // A field with all bits set means that its figure stands in a ZIP64 record; one of count, size
    // and offset is enough.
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
    // The archive must lie in one file: both disk numbers are 0, and the count for this disk
    // equals the total.
    if (disk != 0 || directoryDisk != 0 || onDisk != end.entries)
        return false;
    if (isZip64Marker(record)) {
        // The real figures are in the ZIP64 record, announced by its locator just before this one.
        if (position < 20 || !file.seek(position - 20))
            return false;
        // The locator is 20 bytes long. Its signature is all that is tested here, so a caller must
        // expect marker values among the figures.
        return file.read(4) == QByteArray("PK\x06\x07", 4);
    }
    // Widened to 64 bits so that the sum cannot wrap: 0xFFFFFFF0 plus 0x20 would be 0x10 in 32
    // bits. A gap between directory and record is accepted.
    if (quint64(end.centralOffset) + end.centralSize > quint64(position))
        return false;
    // An empty archive has no directory signature to compare, so the size alone decides.
    if (end.entries == 0)
        return end.centralSize == 0;
    if (end.centralSize < quint32(kCentralRecordSize) * end.entries || !file.seek(end.centralOffset))
        return false;
    return file.read(4) == QByteArray("PK\x01\x02", 4);
}

} // namespace

bool findEndRecord(QFile& file, EndRecord& end)
{
    const qint64 size = file.size();
    if (size < kEndRecordSize)
        return false;
    // The record can start no further back than its own size plus the longest comment. A shorter
    // file is read whole, and p is then the position in the file.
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
        // A comment may contain the signature bytes by chance; such a candidate is passed over and
        // the walk goes on.
        if (p + kEndRecordSize + commentLength != tail.size())
            continue;
        if (acceptEndRecord(file, record, size - tailSize + p, end)) {
            end.comment = tail.mid(p + kEndRecordSize);
            return true;
        }
    }
    return false;
}

bool localHeadersAgree(const QString& path)
{
    QFile file(path);
    EndRecord end;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !findEndRecord(file, end))
        return false;
    if (end.centralSize == 0xFFFFFFFFu || end.centralOffset == 0xFFFFFFFFu || end.entries == 0xFFFF)
        return true; // a ZIP64 archive: libzip reads its own records
    if (!file.seek(end.centralOffset))
        return false;
    const QByteArray central = file.read(end.centralSize);
    if (central.size() != qsizetype(end.centralSize))
        return false;
    qsizetype at = 0;
    for (int k = 0; k < end.entries; ++k) {
        if (central.size() - at < kCentralRecordSize || std::memcmp(central.constData() + at, "PK\x01\x02", 4) != 0)
            return false;
        const char* record = central.constData() + at;
        const quint16 method = qFromLittleEndian<quint16>(record + 10);
        const quint16 nameLength = qFromLittleEndian<quint16>(record + 28);
        // Three variable parts follow the fixed one: a name of 8, an extra field of 11 and no
        // comment make kCentralRecordSize + 19, the step to the next record.
        const qsizetype recordSize = kCentralRecordSize + nameLength + qFromLittleEndian<quint16>(record + 30) +
                                     qFromLittleEndian<quint16>(record + 32);
        const quint32 localOffset = qFromLittleEndian<quint32>(record + 42);
        // The check above covered the fixed part alone; the variable parts must fit as well before
        // the name is cut out.
        if (central.size() - at < recordSize)
            return false;
        const QByteArray name = central.mid(at + kCentralRecordSize, nameLength);
        // This marker means that the true offset is in the ZIP64 extra field; such a record is not
        // followed.
        if (localOffset != 0xFFFFFFFFu) {
            // One call per header: a seek and a read would be two for each of many entries.
            QByteArray local(30 + nameLength, Qt::Uninitialized);
            ssize_t got;
            do
                got = ::pread(file.handle(), local.data(), size_t(local.size()), off_t(localOffset));
            while (got < 0 && errno == EINTR);
            // The fixed part of a local header is 30 bytes, with the name right behind it. A
            // header cut off by the end of the file yields fewer bytes and is refused here.
            if (got != local.size() || !local.startsWith(QByteArray("PK\x03\x04", 4)) ||
                qFromLittleEndian<quint16>(local.constData() + 8) != method ||
                qFromLittleEndian<quint16>(local.constData() + 26) != nameLength || local.mid(30) != name)
                return false;
        }
        at += recordSize;
    }
    return true;
}

QByteArray endRecord(qsizetype entries, quint64 centralSize, quint64 centralOffset, const AnsiString& comment)
{
    QByteArray record(kEndRecordSize, '\0');
    char* r = record.data();
    std::memcpy(r, "PK\x05\x06", 4);
    // The count is stored for this disk and for the whole archive, and the disk numbers before it
    // stay 0. The casts keep the low bits, so the caller must pass figures that fit: a comment of
    // 65536 bytes would be recorded with length 0.
    qToLittleEndian<quint16>(quint16(entries), r + 8);
    qToLittleEndian<quint16>(quint16(entries), r + 10);
    qToLittleEndian<quint32>(quint32(centralSize), r + 12);
    qToLittleEndian<quint32>(quint32(centralOffset), r + 16);
    qToLittleEndian<quint16>(quint16(comment.size()), r + 20);
    return record + comment;
}

} // namespace ZipParts
