#pragma once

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

// Writes the pictures of an unpacked test (full paths, as UnpackTest leaves them) into the folder under their
// bare names, then test.json; the folder is made when missing, other files in it stay. Raises TRefusedInput,
// before anything is written, when a picture the questions name is not there; VelmError naming a file that
// cannot be written.
void WriteTestFolder(const TTest& test, const QString& folder);
