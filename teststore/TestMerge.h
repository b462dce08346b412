#pragma once

#include "Cp1251.h"
#include "VelmError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The merge of tests: which questions of which installed tests go into the new test, and the writing of the
// new test and of the tests that lose moved questions, in one call. The editor's merge window and tsttool's
// merge and split both go through it.

// One row of the catalogue, as the merge window copies it.
struct TCatalogueRow
{
    QString FileName; // bare name in the catalogue folder
    QString Caption;
    QString Description;
};

// How a chosen question goes into the new test.
enum TExportMode : int
{
    emCopy = 0,
    emMove = 1
};

struct TChosenQuestion
{
    int Index = 0; // in the test as loaded from its container
    AnsiString Text;
    int Mode = emCopy;

    bool operator==(const TChosenQuestion&) const = default;
};

struct TChosenTest
{
    int Row = 0; // in the catalogue's rows
    QString Caption;
    QList<TChosenQuestion> Questions; // ascending Index

    bool operator==(const TChosenTest&) const = default;
};

// The result tree as data: tests in catalogue order, each with its questions in their order in the test.
class TMergePlan
{
public:
    const QList<TChosenTest>& Tests() const { return m_tests; }
    bool IsEmpty() const { return m_tests.isEmpty(); }
    const TChosenTest* Test(int row) const;

    bool IsQuestionChosen(int row, int index) const;

    // Adds the questions under the row's test, making its entry when it has none; a question already chosen
    // for the test keeps its first mode.
    void Insert(int row, const QString& caption, const QList<TChosenQuestion>& questions);

    // A test goes with all its questions.
    void RemoveTest(int row);
    // A test goes with its last question.
    void RemoveQuestion(int row, int index);

private:
    QList<TChosenTest> m_tests;
};

// The container name of the new test: ".tst" appended unless the typed name ends exactly so.
QString ResultFileName(const QString& typed);

// The steps of the writing, in their order; a test seam may fail any of them.
enum class TMergeStep
{
    PackResult,    // the new test into a temporary file beside its place
    PackSource,    // a test that loses moved questions, into a temporary file beside it
    InstallResult, // the new test renamed into its place
    InstallSource  // a rewritten test renamed over the old one
};
using TMergeStepHook = std::function<void(TMergeStep step, const QString& containerPath)>;

// A failed merge. Before the new test is in place nothing has changed on disk; after, the tests not yet
// rewritten still hold their moved questions too, so no question is ever lost.
// Refused() when the request or a source was turned down before any writing began (a test gone, changed or
// read-only, a name refused), as opposed to a write that failed.
class TMergeError : public VelmError
{
public:
    TMergeError(const QString& message, bool resultWritten, bool refused = false)
        : VelmError(message), m_resultWritten(resultWritten), m_refused(refused)
    {}
    bool ResultWritten() const { return m_resultWritten; }
    bool Refused() const { return m_refused; }

private:
    bool m_resultWritten;
    bool m_refused;
};

struct TMergeRequest
{
    QString CatalogueFolder;   // with a trailing "/"
    QStringList TestFileNames; // by catalogue row: bare names in the folder, or absolute paths
    QString FileName;          // as typed; ResultFileName gives the container's name
    AnsiString Caption;
    AnsiString Description;
};

// The container path the request writes.
QString ResultPath(const TMergeRequest& request);

// Whether the new test would take the place of one of the tests it is made from.
bool ResultReplacesSource(const TMergePlan& plan, const TMergeRequest& request);

// Builds the new test from the plan and writes it, then rewrites every test that loses moved questions.
// Everything is read and packed into temporary files first; the new test is renamed into place before any
// source, each source replaced by a rename. Pictures go with their questions; two pictures of one name from
// different tests both arrive. Refuses a file name with a folder part and a result that would replace one of
// its sources; a source that cannot be loaded is named. Raises TMergeError; returns the new container's path.
QString BuildMergedTest(const TMergePlan& plan, const TMergeRequest& request, const TMergeStepHook& hook = {});
