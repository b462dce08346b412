/*
 * Keeps the choice of questions as lists sorted by row and index, then turns that choice into a
 * new container and shrunken copies of the tests that give questions away. BuildMergedTest first
 * checks the request, loads the sources and gathers their pictures in a staging folder. It then
 * packs the results into locked temporary files and finally renames them into place, the new test
 * first. That order matters: a failure halfway can leave a moved question in two tests, but not in
 * none.
 */
#include "TestMerge.h"

#include "AtomicFile.h"
#include "Catalogue.h"
#include "Container.h"
#include "SharedZip.h"
#include "TestModel.h"
#include "TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

// The pointer leads into m_tests, so it holds only until the next Insert or removal; null when the
// row has no entry.
const TChosenTest* TMergePlan::Test(int row) const
{
    for (const TChosenTest& test : m_tests)
        if (test.Row == row)
            return &test;
    return nullptr;
}

bool TMergePlan::IsQuestionChosen(int row, int index) const
{
    const TChosenTest* test = Test(row);
    return test && std::any_of(test->Questions.begin(), test->Questions.end(),
                               [index](const TChosenQuestion& q) { return q.Index == index; });
}

void TMergePlan::Insert(int row, const QString& caption, const QList<TChosenQuestion>& questions)
{
    // Leaving here keeps an entry without questions from being made; RemoveQuestion keeps the same
    // rule from the other side.
    if (questions.isEmpty())
        return;
    // Finds the row's entry or the place where it belongs: with rows 1 and 4 present, row 3 goes
    // in before 4, so the list stays ascending.
    auto at = std::find_if(m_tests.begin(), m_tests.end(), [row](const TChosenTest& t) { return t.Row >= row; });
    if (at == m_tests.end() || at->Row != row)
        at = m_tests.insert(at, TChosenTest{row, caption, {}});
    for (const TChosenQuestion& question : questions) {
        // The row's entry exists by now, so this lookup also sees questions added earlier in the
        // loop, and a repeat within the argument is dropped too.
        if (IsQuestionChosen(row, question.Index))
            continue;
        // Searched anew for each question, as an insertion may move the list's elements. The
        // questions may therefore come in any order: adding 3 to 1, 4 puts it before 4.
        auto place = std::find_if(at->Questions.begin(), at->Questions.end(),
                                  [&question](const TChosenQuestion& q) { return q.Index > question.Index; });
        at->Questions.insert(place, question);
    }
}

void TMergePlan::RemoveTest(int row)
{
    m_tests.removeIf([row](const TChosenTest& t) { return t.Row == row; });
}

void TMergePlan::RemoveQuestion(int row, int index)
{
    for (TChosenTest& test : m_tests) {
        if (test.Row != row)
            continue;
        test.Questions.removeIf([index](const TChosenQuestion& q) { return q.Index == index; });
        if (test.Questions.isEmpty())
            RemoveTest(row);
        // RemoveTest has changed the list being walked and ended the life of test, so the loop
        // must not go on.
        return;
    }
}

QString ResultFileName(const QString& typed)
{
    // The comparison minds case: "a.tst" stays, while "a.TST" becomes "a.TST.tst".
    return typed.endsWith(QStringLiteral(".tst"), Qt::CaseSensitive) ? typed : typed + QStringLiteral(".tst");
}

QString ResultPath(const TMergeRequest& request)
{
    return request.CatalogueFolder + ResultFileName(request.FileName);
}

namespace {

// The file a path names, symbolic links and "." resolved, also when it does not exist yet.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // A canonical path is empty for a file that does not exist, so only the folder is resolved and
    // the name put back; if the folder is missing too, the absolute path serves.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

QString inFolder(const TMergeRequest& request, const QString& name)
{
    return QFileInfo(name).isAbsolute() ? name : request.CatalogueFolder + name;
}

QString sourcePath(const TMergeRequest& request, const TChosenTest& test)
{
    // The plan holds row numbers, not paths, so a row must be checked against the request's list
    // before it is used.
    if (test.Row < 0 || test.Row >= request.TestFileNames.size())
        throw TMergeError(QStringLiteral("Тест \"%1\" больше не числится среди установленных.").arg(test.Caption),
                          false, true);
    return inFolder(request, request.TestFileNames.at(test.Row));
}

// std::rename replaces an existing target in one step on POSIX systems, whereas QFile::rename
// refuses when the target exists.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The temporary picture folder, gone again when the merge ends however it ends.
class StagingFolder
{
public:
    StagingFolder() : m_path(WorkingFolderPath() + QStringLiteral("1/"))
    {
        // The folder's name is fixed, so whatever an earlier run left there goes first and cannot
        // mix with this merge's pictures.
        QDir(m_path).removeRecursively();
        if (!QDir().mkpath(m_path))
            throw TMergeError(QStringLiteral("Не удалось создать временную папку %1.").arg(m_path), false);
    }
    ~StagingFolder() { QDir(m_path).removeRecursively(); }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Only forms the path; the caller creates the folder. The closing "/" lets a picture name be
    // appended directly.
    QString sub(int n) const { return m_path + QString::number(n) + u'/'; }

private:
    QString m_path;
};

// A test that loses moved questions: what it becomes and where it goes.
struct TRewrite
{
    QString Path;
    TTest Remaining;
    QString Temporary;
    TSaveLock Lock; // held until the temporary file is renamed into place or removed
};

void pointPicturesAt(TTestQuestion& question, const QString& folder)
{
    // An empty name means no picture and must stay empty, or it would turn into the path of the
    // folder.
    if (!question.Picture.isEmpty())
        question.Picture = ToCp1251(folder) + BareFileName(question.Picture);
}

// A rename needs write permission on the folder, not on the file it replaces, so a write-protected
// test would be overwritten without this check. One write bit of the three is enough to count as
// writable.
bool isReadOnly(const QString& path)
{
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(info.permissions() & anyWrite);
}

} // namespace

// Compares resolved paths, so a source reached through a link is recognised as well. Rows out of
// range are passed over here; sourcePath turns them down later.
bool ResultReplacesSource(const TMergePlan& plan, const TMergeRequest& request)
{
    const QString result = resolvedPath(ResultPath(request));
    for (const TChosenTest& test : plan.Tests())
        if (test.Row >= 0 && test.Row < request.TestFileNames.size() &&
            resolvedPath(inFolder(request, request.TestFileNames.at(test.Row))) == result)
            return true;
    return false;
}

QString BuildMergedTest(const TMergePlan& plan, const TMergeRequest& request, const TMergeStepHook& hook)
{
    // A "/" would lead out of the catalogue folder, and a zero character would cut the path short
    // where it is passed on as a C string.
    if (request.FileName.contains(u'/') || request.FileName.contains(QChar(0)))
        throw TMergeError(
            QStringLiteral("Имя файла теста \"%1\" не может содержать символ \"/\".").arg(request.FileName), false,
            true);
    const QString resultPath = ResultPath(request);
    if (ResultReplacesSource(plan, request))
        throw TMergeError(QStringLiteral("Результирующий тест не может заменить тест \"%1\", из которого он "
                                         "составляется. Укажите другое имя файла.")
                              .arg(ResultFileName(request.FileName)),
                          false, true);
    // A VelmError thrown by the hook takes the same path as a failed write at that step, since the
    // calls stand inside the try blocks.
    const auto step = [&hook](TMergeStep s, const QString& path) {
        if (hook)
            hook(s, path);
    };

    // Everything is read before anything is written.
    StagingFolder staging;
    TTest result;
    std::vector<TRewrite> rewrites; // each holds a lock, which is not copied
    int n = 0;
    for (const TChosenTest& chosen : plan.Tests()) {
        const QString path = sourcePath(request, chosen);
        const QString name = QFileInfo(path).fileName();
        TTest source;
        if (!UnpackQuestionFile(path, source))
            throw TMergeError(QStringLiteral("Не удается загрузить тест \"%1\" (файл %2): он удален или поврежден. "
                                             "Ничего не записано.")
                                  .arg(chosen.Caption, name),
                              false, true);
        const bool moves = std::any_of(chosen.Questions.begin(), chosen.Questions.end(),
                                       [](const TChosenQuestion& q) { return q.Mode == emMove; });
        // An index alone could point at another question if the file was edited since the choice,
        // so the text must match as well.
        for (const TChosenQuestion& q : chosen.Questions)
            if (q.Index < 0 || q.Index >= source.Questions.size() || source.Questions.at(q.Index).Question != q.Text)
                throw TMergeError(QStringLiteral("Тест \"%1\" (файл %2) изменился после выбора вопросов. "
                                                 "Ничего не записано.")
                                      .arg(chosen.Caption, name),
                                  false, true);
        if (moves && isReadOnly(path))
            throw TMergeError(QStringLiteral("Файл теста %1 доступен только для чтения: вопросы из него нельзя "
                                             "переместить. Ничего не записано.")
                                  .arg(name),
                              false, true);

        // Each test's pictures get a folder of their own, so that equal names from two tests both arrive.
        const QString folder = staging.sub(n++);
        try {
            QDir().mkpath(folder);
            if (moves) {
                SharedZip()->Extract(path, folder); // the remaining questions keep their pictures
            } else {
                // A test that is only copied from is not packed again, so the pictures of its
                // chosen questions suffice.
                for (const TChosenQuestion& q : chosen.Questions)
                    if (!source.Questions.at(q.Index).Picture.isEmpty())
                        ExtractContainerFile(path, FromCp1251(source.Questions.at(q.Index).Picture), folder);
            }
        } catch (const VelmError& error) {
            throw TMergeError(QStringLiteral("Не удается прочитать рисунки теста \"%1\" (файл %2): %3 "
                                             "Ничего не записано.")
                                  .arg(chosen.Caption, name, error.message()),
                              false, true);
        }
        // Must come before the questions are copied into result and remaining, as both take their
        // picture paths from source.
        for (TTestQuestion& question : source.Questions)
            pointPicturesAt(question, folder);
        for (const TChosenQuestion& q : chosen.Questions)
            AppendQuestion(source.Questions.at(q.Index), result.Questions);
        if (moves) {
            TTest remaining = source;
            // Deletes from the highest index down, which relies on the plan's ascending order:
            // with 2 and 5 moving, removing 2 first would shift question 5 to index 4. Copied
            // questions stay.
            for (auto q = chosen.Questions.rbegin(); q != chosen.Questions.rend(); ++q)
                if (q->Mode == emMove)
                    DeleteQuestion(remaining.Questions, q->Index);
            rewrites.push_back({path, remaining, MergeTemporaryPath(path), {}});
        }
    }
    result.Caption = request.Caption;
    result.Description = request.Description;

    // Packed into temporary files: a failure here leaves every test as it was.
    // Each stays locked while it waits, so that a program starting meanwhile does not take it for a leftover.
    const QString resultTemporary = MergeTemporaryPath(resultPath);
    TSaveLock resultLock;
    // Can run after a failure at any step: QFile::remove merely returns false for a temporary file
    // not yet made or already renamed.
    const auto removeTemporaries = [&] {
        QFile::remove(resultTemporary);
        for (const TRewrite& r : rewrites)
            QFile::remove(r.Temporary);
    };
    try {
        step(TMergeStep::PackResult, resultPath);
        PackTest(result, resultTemporary, {}, &resultLock);
        for (TRewrite& r : rewrites) {
            step(TMergeStep::PackSource, r.Path);
            PackTest(r.Remaining, r.Temporary, {}, &r.Lock);
        }
        step(TMergeStep::InstallResult, resultPath);
        if (!renameOver(resultTemporary, resultPath))
            throw VelmError(QStringLiteral("Не удалось записать файл %1.").arg(resultPath));
        // Released only after the rename, when the temporary name no longer exists.
        resultLock.Release();
    } catch (const VelmError& error) {
        removeTemporaries();
        throw TMergeError(error.message() + QStringLiteral("\r\nНовый тест не создан, тесты не изменены."), false);
    }

    // The new test is in place; a source not rewritten still holds its moved questions.
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
        TRewrite& r = rewrites[i];
        try {
            step(TMergeStep::InstallSource, r.Path);
            if (!renameOver(r.Temporary, r.Path))
                throw VelmError(QStringLiteral("Не удалось записать файл %1.").arg(r.Path));
            r.Lock.Release();
        } catch (const VelmError& error) {
            QStringList kept;
            // Covers the failed source and those after it: if the second of three fails, the first
            // stays rewritten, while the second and third keep their old files and are named in
            // the message.
            for (std::size_t j = i; j < rewrites.size(); ++j) {
                QFile::remove(rewrites.at(j).Temporary);
                kept << QFileInfo(rewrites.at(j).Path).fileName();
            }
            throw TMergeError(error.message() +
                                  QStringLiteral("\r\nНовый тест создан, но перемещенные вопросы остались и в "
                                                 "тестах: %1.")
                                      .arg(kept.join(QStringLiteral(", "))),
                              true);
        }
    }
    return resultPath;
}
