#pragma once

#include "Cp1251.h"
#include "TestModel.h"

#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

// A started store in a fresh program folder: SharedZip exists and the working folder is this process's own.
class ContainerFixture : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the store again, e.g. after the archive password was changed in Install.ini.
    void restartStore();

    // A file under the program folder (folders made as needed) holding the bytes; returns its path.
    QString makeFile(const QString& relativePath, const QByteArray& bytes);

    // A path in the program folder, as 1251 bytes for TTestQuestion::Picture.
    AnsiString pictureAt(const QString& relativePath, const QByteArray& bytes);

    QString containerPath(const QString& name = QStringLiteral("test.tst")) const;

    // Files (hidden ones too) of the working folder, sorted; sub-folders are not listed.
    QStringList workingFiles() const;
};

// A test with two questions, one with a picture when one is given, in every kind, with Cyrillic texts.
TTest SampleTest(const AnsiString& picture = {});

// Some bytes that deflate well and some that do not.
QByteArray MixedBytes(int size, quint32 seed);

// One record of an archive's central directory, read without libzip.
struct CentralRecord
{
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 localOffset = 0;
    AnsiString name;
};
// The records, or an empty list when the archive's end record or directory cannot be found.
QList<CentralRecord> CentralDirectory(const QByteArray& archive);
// Offset of the end-of-central-directory record, or -1.
qsizetype EndRecordOffset(const QByteArray& archive);
// Makes the entries of that name claim the given uncompressed size (directory and local header).
void patchClaimedSize(QByteArray& archive, const AnsiString& name, quint32 size);

// An archive written by libzip directly, each entry encrypted under its own password (none: not encrypted).
struct CraftedEntry
{
    AnsiString name;
    QByteArray data;
    QByteArray password;
    bool folder = false;
};
void WriteCraftedZip(const QString& path, const QList<CraftedEntry>& entries);
