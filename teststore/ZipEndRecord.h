#pragma once

#include "Cp1251.h"

#include <QByteArray>
#include <QString>

class QFile;

// The end-of-central-directory record: found, read and written without libzip, so the comment (raw 1251 bytes,
// which libzip refuses to set) and the directory can be checked and changed alone.
namespace ZipParts {

struct EndRecord
{
    qint64 position = 0; // of its signature in the file
    quint32 centralSize = 0;
    quint32 centralOffset = 0;
    quint16 entries = 0;
    AnsiString comment;
};

// Finds the record that closes the file (its comment reaches exactly to the end) and whose directory is where it
// says; false for anything that is not a readable ZIP archive.
bool findEndRecord(QFile& file, EndRecord& end);

// A record for the directory of so many entries at the offset, with the comment.
QByteArray endRecord(qsizetype entries, quint64 centralSize, quint64 centralOffset, const AnsiString& comment);

// Every directory record must lead to a local header of the same name and method: what libzip's consistency
// check would refuse, except two entries of one name, which old containers may hold (the last one wins).
bool localHeadersAgree(const QString& path);

} // namespace ZipParts
