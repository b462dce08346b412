#pragma once

#include "Cp1251.h"
#include "ZipInput.h"

#include <QList>
#include <QObject>
#include <QString>

class TSaveLock;

// What an extraction did.
struct TZipExtraction
{
    AnsiString Comment;          // the archive comment, raw 1251 bytes
    QList<AnsiString> Extracted; // entry names written into the folder, in archive order
    QList<AnsiString> Skipped;   // entries left out: names that are no bare file name, or not opened by the password
};

// An entry an extraction would write: its name (raw 1251 bytes) and the size it claims.
struct TZipEntryInfo
{
    AnsiString Name;
    qint64 Size = 0;
};

// What reading one entry into memory found.
enum class TZipEntryRead
{
    Found,
    Missing,   // the archive has no entry of that name
    NotOpened, // the archive password does not open it
};

// The program's one ZIP archive component, with the fixed settings of the test containers: entries stored by
// bare name (1251 bytes, no UTF-8 flag), deflated at level 6, encrypted with the traditional PKWARE method under
// the archive password, existing files always replaced on extraction. Entries are compressed and extracted on
// several threads; every call still blocks until it is done, and TotalProgress comes on the calling thread.
class TSharedZip : public QObject
{
    Q_OBJECT

public:
    // Extraction fails before an entry that claims more than this is written, and before a set of entries
    // that claims more than MaxExtractedSize in all; no entry is written beyond the size it claims.
    static constexpr qint64 MaxEntrySize = 256LL * 1024 * 1024;
    static constexpr qint64 MaxExtractedSize = 1024LL * 1024 * 1024;

    explicit TSharedZip(QObject* parent = nullptr);
    ~TSharedZip() override;

    // An operation is running (a progress handler that processes events may see this).
    bool IsBusy() const { return m_busy; }

    // Worker threads per operation; 0 (the default) means one per processor core.
    void SetWorkerCount(int count) { m_workerCount = count; }

    // Writes a new archive of the inputs, in their order, with the comment. The archive is built in a temporary
    // file beside the path and renamed into place when complete, so a failure leaves an old file at the path
    // untouched and no temporary file behind. Raises VelmError naming the file. With keep, the archive's lock
    // stays held there after the rename (see SaveFileAtomically).
    void CreateArchive(const QString& path, const QList<TZipInput>& inputs, const AnsiString& comment,
                       TSaveLock* keep = nullptr);

    // Extracts the entries (only those named in onlyEntries, when given; none named in exceptEntries) into the
    // folder under the Unicode form of their names; of several entries of one name the last wins. An entry whose name
    // holds a folder part, "..", an absolute path or a drive, and an entry the password does not open, are skipped.
    // Raises VelmError naming the archive when it cannot be read, is damaged, or holds an entry beyond the size bounds;
    // files already written then stay.
    TZipExtraction Extract(const QString& path, const QString& folder, const QList<AnsiString>* onlyEntries = nullptr,
                           const QList<AnsiString>* exceptEntries = nullptr);

    // The entries Extract(path, folder, nullptr, exceptEntries) would write, in archive order, without writing or
    // inflating anything: the directory gives names and sizes, and only each entry's encryption header is read to
    // tell the ones the password does not open. Raises VelmError as Extract does before it writes.
    QList<TZipEntryInfo> List(const QString& path, const QList<AnsiString>* exceptEntries = nullptr);

    // Where ReadEntry puts what List(path, Except) gives, from the same opening of the archive.
    struct TListing
    {
        QList<TZipEntryInfo>* Entries;
        const QList<AnsiString>* Except = nullptr;
    };

    // Reads the entry of that name (the last, when there are several) into memory, with the archive comment and
    // the listing when asked (the listing only when the entry was found); nothing is written to disk. Raises
    // VelmError naming the archive when it cannot be read or is damaged, or when the entry claims more than
    // maxSize bytes (checked before anything is allocated).
    TZipEntryRead ReadEntry(const QString& path, const AnsiString& name, qint64 maxSize, QByteArray& bytes,
                            AnsiString* comment = nullptr, const TListing* listing = nullptr);

    // The archive comment, read from the end-of-central-directory record alone; false for anything that is
    // not a readable ZIP archive.
    static bool ReadComment(const QString& path, AnsiString& comment);

    // Replaces the archive comment; the entries stay byte for byte. Written through a temporary file and a
    // rename; raises VelmError naming the file.
    void ChangeComment(const QString& path, const AnsiString& comment);

signals:
    // The share of the current operation done, 0 to 100; 100 once it has completed.
    void TotalProgress(int percent);

private:
    class BusyScope;
    int workers(qsizetype jobs) const;
    void reportProgress(qint64 done, qint64 total, int& lastPercent);

    QByteArray m_password;
    int m_workerCount = 0;
    bool m_busy = false;
};

// The one instance, between CreateSharedZip and FreeSharedZip (the store's start-up and shut-down); else null.
TSharedZip* SharedZip();
void CreateSharedZip();
void FreeSharedZip();
