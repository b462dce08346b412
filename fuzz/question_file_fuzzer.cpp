// The question file reader over any bytes: it returns true or false and never reads out of bounds; what it
// reads writes back to a file that reads the same.

#include "QuestionFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    TTest test;
    if (!ParseQuestionFile(content, "dir/", test))
        return 0;
    for (const TTestQuestion& q : test.Questions)
        if (!q.Picture.isEmpty() && !q.Picture.startsWith("dir/"))
            std::abort(); // a picture outside the question file's folder
    // What was read writes back and reads again the same (pictures by their bare names).
    TTest again;
    if (!ParseQuestionFile(QuestionFileBytes(test), "dir/", again) || again.Questions != test.Questions)
        std::abort();
    return 0;
}
