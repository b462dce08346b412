#pragma once

#include "SharedZip.h"
#include "TestModel.h"

#include <QString>

// The test container (.tst): a ZIP archive of the question file Main.ust and the question pictures, every
// entry deflated and encrypted under the archive password, with Caption, the synonym separator and
// Description as the archive comment. All operations work through SharedZip().

// The name of the question file inside every container.
inline constexpr const char* QuestionFileName = "Main.ust";

// Packs the test into a container at the path. Every picture goes in under a bare name that is unique in the
// container and safe in code page 1251 (a second picture of the same name gets a number); the question file
// records those names, so each question gets its own picture back. The question file is packed from memory,
// so nothing is written into the staging folder. The old container stays byte for byte until the new one is
// complete. Raises VelmError naming the file. With keep, the container's lock stays held after it is written,
// for a temporary container that is renamed into place later (see SaveFileAtomically).
void PackTest(const TTest& test, const QString& containerPath, const QString& stagingFolder = {},
              TSaveLock* keep = nullptr);

// Unpacks the whole container into the working folder, sets Caption and Description from its comment and
// reads the questions; each Picture then names a file in the working folder. False for a missing or damaged
// container, a wrong password or a bad question file: the working folder is then left empty, and problem (when
// given) says what it was: damage, the password, the disk, a file over the size bounds.
bool UnpackTest(const QString& containerPath, TTest& test, QString* problem = nullptr);

// As UnpackTest, but only the question file is extracted; the pictures stay in the container.
bool UnpackQuestionFile(const QString& containerPath, TTest& test, QString* problem = nullptr);

// As UnpackTest for an examinee's run: the pictures are extracted, the question file (the answer key) is read
// from the archive in memory and never written to disk.
bool UnpackTestForRun(const QString& containerPath, TTest& test, QString* problem = nullptr);

// As UnpackTest, but nothing is written and no picture inflated: entries gets, in archive order with the question
// file last, the names and sizes of the files UnpackTest would leave in the working folder; each Picture is the
// bare name of its file. The same containers fail, with the same problems, except one whose picture data alone
// is damaged. The working folder is not used.
bool ListContainer(const QString& containerPath, TTest& test, QList<TZipEntryInfo>& entries,
                   QString* problem = nullptr);

// Extracts the entry named by the bare name of filePath into the folder. Raises VelmError naming the file,
// also when the container has no such entry.
void ExtractContainerFile(const QString& containerPath, const QString& filePath, const QString& destFolder);

// Packs the test anew into its container, taking its pictures from the container's own entries.
// Raises VelmError naming the file.
void RepackTest(const TTest& test, const QString& containerPath);

// Deletes every file of the folder, read-only ones too; sub-folders and their contents stay.
void ClearFolder(const QString& folder);

// The comment up to its first synonym separator, or the whole comment.
AnsiString CaptionFromComment(const AnsiString& comment);

// The comment after its first synonym separator; empty without one.
AnsiString DescriptionFromComment(const AnsiString& comment);

// Caption and description of a container, read from its end-of-central-directory record alone (nothing else of
// the archive is read). False for anything that is not a readable ZIP archive.
bool ReadContainerHeader(const QString& path, AnsiString& caption, AnsiString& description);

// Writes a new comment from the caption and the description; the entries stay byte for byte. Raises VelmError
// naming the file.
void ChangeContainerHeader(const QString& path, const AnsiString& caption, const AnsiString& description);
