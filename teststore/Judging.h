#pragma once

#include "TestModel.h"

#include <QList>
#include <QString>

#include <optional>

// How answers turn into points and an outcome; the run window only calls these.
namespace Judging {

enum class TOutcome
{
    None,
    Right,
    Partial,
    Wrong,
    TimedOut
};

// What a question shown on screen is judged against.
struct TPrepared
{
    qint32 MaxPoints = 0;
    AnsiString RightAnswerText; // the answers that earn points, quoted, joined by "," CR LF
};

struct TJudgement
{
    qint32 Points = 0;
    TOutcome Outcome = TOutcome::Wrong;

    bool operator==(const TJudgement&) const = default;
};

// How the feedback box sounds; the window that shows it picks the icon.
enum class TFeedbackKind
{
    Success,
    Partial,
    Failure
};

struct TFeedback
{
    QString Text;
    QString Caption;
    TFeedbackKind Kind = TFeedbackKind::Failure;
};

// The maximum points and the right-answer text of a question, by its kind.
TPrepared Prepare(const TTestQuestion& question);

// Collapsed blanks, framed with one blank each side, upper-cased.
AnsiString NormalForm(const AnsiString& text);

// Whether the normal form of the needle occurs in the normal form of the haystack: a whole run of words.
bool FoundIn(const AnsiString& needle, const AnsiString& haystack);

// A clicked single-choice row earns its own value; right only when that is the maximum.
TJudgement JudgeSingleChoice(qint32 value, qint32 maxPoints);

// The answers whose text is found in the chosen text add their values; the sum is clipped at 0.
TJudgement JudgeMultipleChoice(const TTestQuestion& question, const AnsiString& chosenText, qint32 maxPoints);

// A key counts once when any of its synonyms is found in the typed text; the sum is clipped at 0.
TJudgement JudgeKeyedAnswer(const TTestQuestion& question, const AnsiString& typedText, qint32 maxPoints);

// The box that tells the outcome of the last question; nothing for the outcome None.
std::optional<TFeedback> Feedback(TOutcome outcome, const AnsiString& rightAnswerText);

// The first synonym of every key of positive value, in stored order: the lines the reveal gesture adds.
QList<AnsiString> RevealedKeys(const TTestQuestion& question);

} // namespace Judging
