#pragma once

#include "SharedZip.h"
#include "TestModel.h"
#include "VelmError.h"

#include <QString>
#include <QStringList>

// A test folder: test.json and the picture files beside it.

inline constexpr const char* TestJsonName = "test.json";

// Input that the tool refuses; each line names what is wrong.
class TRefusedInput : public VelmError
{
public:
    explicit TRefusedInput(const QStringList& problems);

    const QStringList& problems() const { return m_problems; }

private:
    QStringList m_problems;
};

// The test of folder/test.json, each Picture the full path (1251) of its file, ready for PackTest. When the
// folder's path has no 1251 form the pictures are copied into the working folder and named there. Raises
// TRefusedInput listing every problem: no folder, no test.json, bad JSON, a test outside the model, every
// missing picture; VelmError when a picture cannot be copied.
TTest ReadTestFolder(const QString& folder);

// Unpacks the container's test into the folder: the pictures its questions name, extracted straight from the
// container under their bare names, then test.json; the folder is made when missing, other files in it stay. The
// test and the entries are as ListContainer gives them. Raises TRefusedInput, before anything is written, when a
// picture the questions name is not in the container (and after, when the password does not open it); VelmError
// naming a file that cannot be written, also when a link, a folder or a read-only file stands at its place.
void UnpackTestFolder(const QString& containerPath, const TTest& test, const QList<TZipEntryInfo>& entries,
                      const QString& folder);
