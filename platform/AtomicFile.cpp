#include "AtomicFile.h"

#include "VelmError.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw VelmError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, reason));
}

} // namespace

void SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // A file without any write permission is read-only, for root too, as the read-only mark of old.
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        fail(path, QStringLiteral("файл доступен только для чтения"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    // A short write (a full disk) does not always set the device's error: the count tells. A text smaller
    // than the device's buffer reaches the disk only in the flush, whose failure commit() does not report.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("недостаточно места на диске");
        file.cancelWriting();
        fail(path, reason);
    }
    if (!file.commit())
        fail(path, file.errorString());
}

void SaveFileAtomically(const QString& path, const QByteArray& content)
{
    SaveFileAtomically(path, [&content](QIODevice& device) { return device.write(content) == content.size(); });
}
