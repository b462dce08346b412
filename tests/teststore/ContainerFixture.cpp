#include "ContainerFixture.h"

#include "Folders.h"
#include "InstallSettings.h"
#include "SharedZip.h"
#include "TestStore.h"
#include "TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <zip.h>

#include <cstring>

void ContainerFixture::SetUp()
{
    ProgramFolderTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\n");
    Install::Reload();
    TestStoreStartup();
    ASSERT_NE(SharedZip(), nullptr);
}

void ContainerFixture::TearDown()
{
    TestStoreShutdown();
    Install::Reload();
    ProgramFolderTest::TearDown();
}

void ContainerFixture::restartStore()
{
    TestStoreShutdown();
    Install::Reload();
    TestStoreStartup();
}

QString ContainerFixture::makeFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = pathInProgramFolder(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, bytes);
    return path;
}

AnsiString ContainerFixture::pictureAt(const QString& relativePath, const QByteArray& bytes)
{
    return ToCp1251(makeFile(relativePath, bytes));
}

QString ContainerFixture::containerPath(const QString& name) const
{
    return pathInProgramFolder(name);
}

QStringList ContainerFixture::workingFiles() const
{
    return QDir(WorkingFolderPath())
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

TTest SampleTest(const AnsiString& picture)
{
    TTest test;
    test.Caption = Cp("Химия");
    test.Description = Cp("Контрольная за первое полугодие");
    TTestQuestion first;
    first.Question = Cp("Какой газ легче воздуха?");
    first.Picture = picture;
    first.Kind = qkSingleChoice;
    first.Priority = 3;
    first.TimeLimit = 60;
    first.Answers = {{Cp("Водород"), 10}, {Cp("Хлор"), -2}};
    TTestQuestion second;
    second.Question = Cp("Формула воды");
    second.Kind = qkKeyed;
    second.Answers = {{Cp("H2O¤аш два о"), 5}};
    test.Questions = {first, second};
    return test;
}

QByteArray MixedBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const bool noisy = (i / 4096) % 2 == 1;
        bytes[i] = noisy ? char(random.bounded(256)) : char("velm pictures "[i % 14]);
    }
    return bytes;
}

qsizetype EndRecordOffset(const QByteArray& archive)
{
    for (qsizetype p = archive.size() - 22; p >= 0; --p) {
        if (std::memcmp(archive.constData() + p, "PK\x05\x06", 4) == 0 &&
            p + 22 + qFromLittleEndian<quint16>(archive.constData() + p + 20) == archive.size())
            return p;
    }
    return -1;
}

QList<CentralRecord> CentralDirectory(const QByteArray& archive)
{
    const qsizetype end = EndRecordOffset(archive);
    if (end < 0)
        return {};
    const char* e = archive.constData() + end;
    const quint16 count = qFromLittleEndian<quint16>(e + 10);
    qsizetype p = qFromLittleEndian<quint32>(e + 16);
    QList<CentralRecord> records;
    for (int i = 0; i < count; ++i) {
        if (p + 46 > end || std::memcmp(archive.constData() + p, "PK\x01\x02", 4) != 0)
            return {};
        const char* r = archive.constData() + p;
        CentralRecord record;
        record.flags = qFromLittleEndian<quint16>(r + 8);
        record.method = qFromLittleEndian<quint16>(r + 10);
        record.crc = qFromLittleEndian<quint32>(r + 16);
        record.compressedSize = qFromLittleEndian<quint32>(r + 20);
        record.size = qFromLittleEndian<quint32>(r + 24);
        const quint16 nameLength = qFromLittleEndian<quint16>(r + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(r + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(r + 32);
        record.localOffset = qFromLittleEndian<quint32>(r + 42);
        record.name = archive.mid(p + 46, nameLength);
        records.append(record);
        p += 46 + nameLength + extraLength + commentLength;
    }
    return records;
}

void WriteCraftedZip(const QString& path, const QList<CraftedEntry>& entries)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const CraftedEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.folder) {
            index = zip_dir_add(za, entry.name.constData(), ZIP_FL_ENC_CP437);
        } else {
            zip_source_t* source = zip_source_buffer(za, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(za, entry.name.constData(), source, ZIP_FL_ENC_CP437);
        }
        ASSERT_GE(index, 0) << zip_strerror(za);
        if (!entry.folder && !entry.password.isEmpty()) {
            ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, entry.password.constData()),
                      0);
        }
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// The record's claimed size, in the central directory and in the local header.
void patchClaimedSize(QByteArray& archive, const AnsiString& name, quint32 size)
{
    const QList<CentralRecord> records = CentralDirectory(archive);
    qsizetype p = qFromLittleEndian<quint32>(archive.constData() + EndRecordOffset(archive) + 16);
    for (const CentralRecord& record : records) {
        const qsizetype next = p + 46 + record.name.size() + qFromLittleEndian<quint16>(archive.constData() + p + 30) +
                               qFromLittleEndian<quint16>(archive.constData() + p + 32);
        if (record.name == name) {
            qToLittleEndian<quint32>(size, archive.data() + p + 24);
            qToLittleEndian<quint32>(size, archive.data() + record.localOffset + 22);
        }
        p = next;
    }
}
