#pragma once

#include "Cp1251.h"

#include <QString>

#include <zip.h>

#include <chrono>
#include <memory>

// Pieces of the archive component shared by its files (end record, packing, extraction); not for outside use.
namespace ZipParts {

constexpr int kCompressionLevel = 6;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kCentralRecordSize = 46;
// Counts and offsets of all ones would announce a ZIP64 record, which these archives never need.
constexpr qsizetype kMaxComment = 0xFFFF;
constexpr qsizetype kMaxEntries = 0xFFFE;
constexpr quint64 kMaxOffset = 0xFFFFFFFEu;
constexpr auto kProgressTick = std::chrono::milliseconds(50);

QString libzipMessage(int code);
QString libzipMessage(zip_error_t* error);

// A wrong password is often noticed only while reading: the one-byte check of the encryption header passes and
// the data then fails to inflate or to match its CRC.
bool notOpened(int code);

// Whether the entry is plain or under the traditional PKWARE method: libzip 1.7 leaks the decryption layer when
// it fails to open an entry flagged for another method, and the password could not open one anyway.
bool openableEncryption(const zip_stat_t& st);

struct ZipCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

enum class HeaderCheck
{
    Check,
    Skip, // the archive was checked by the caller already
};

// The archive opened for reading with the password set; null with a reason when it is missing, not a ZIP
// archive, or its directory and local headers disagree (two entries of one name are allowed).
ZipPtr openForReading(const QString& path, const QByteArray& password, QString& error,
                      HeaderCheck check = HeaderCheck::Check);

} // namespace ZipParts
