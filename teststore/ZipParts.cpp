#include "ZipParts.h"

#include "ZipEndRecord.h"

#include <QFile>
#include <QFileInfo>

namespace ZipParts {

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

bool notOpened(int code)
{
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ZLIB || code == ZIP_ER_CRC || code == ZIP_ER_NOPASSWD;
}

bool openableEncryption(const zip_stat_t& st)
{
    return !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE ||
           st.encryption_method == ZIP_EM_TRAD_PKWARE;
}

ZipPtr openForReading(const QString& path, const QByteArray& password, QString& error, HeaderCheck check)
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
    // No libzip consistency check: it refuses two entries of one name. Ours follows; every entry's data is
    // still checked against its CRC when it is read.
    ZipPtr za(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!za) {
        error = libzipMessage(code);
        return nullptr;
    }
    if (check == HeaderCheck::Check && !localHeadersAgree(path)) {
        error = libzipMessage(ZIP_ER_INCONS);
        return nullptr;
    }
    zip_set_default_password(za.get(), password.constData());
    return za;
}

} // namespace ZipParts
