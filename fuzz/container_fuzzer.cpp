// A container over any bytes: the header as the lists read it, the editor's and the kiosk's unpacking. Nothing
// may be written outside the working folder, and a failed unpacking leaves it empty.

#include "Container.h"
#include "Folders.h"
#include "FuzzSupport.h"
#include "TextUtils.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzStore();
    const QString path = WriteFuzzFile(QStringLiteral("fuzz.tst"), data, size);
    AnsiString caption;
    AnsiString description;
    ReadContainerHeader(path, caption, description);
    const QString folder = WorkingFolderPath();
    for (const auto& unpack : {&UnpackTest, &UnpackTestForRun, &UnpackQuestionFile}) {
        TTest test;
        QString problem;
        const bool ok = unpack(path, test, &problem);
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (!ok && !left.isEmpty())
            std::abort();
        if (!ok && problem.isEmpty())
            std::abort();
        for (const TTestQuestion& q : test.Questions)
            if (!q.Picture.isEmpty() && !FromCp1251(q.Picture).startsWith(folder))
                std::abort();
    }
    // Only the program folder's own files and the container: nothing escaped into it.
    const QStringList top = QDir(FuzzProgramFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : top)
        if (name != QStringLiteral("fuzz.tst") && name != QStringLiteral("Tests.ini"))
            std::abort();
    return 0;
}
