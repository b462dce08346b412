#include "QuestionCheck.h"

#include "Judging.h"
#include "TextUtils.h"

#include <algorithm>

namespace {

bool blank(const AnsiString& text)
{
    return CollapseBlanks(text).isEmpty();
}

// The phrases an answer is recognised by: a choice's text, or each synonym of a key.
QList<AnsiString> phrases(const TTestQuestion& q, qsizetype answer)
{
    const AnsiString& text = q.Answers.at(answer).Text;
    return q.Kind == qkKeyed ? SplitSynonyms(text) : QList<AnsiString>{text};
}

// Choices and keys are recognised by their words: one found inside another counts whenever the other does.
void checkContained(const TTestQuestion& q, int index, QList<TQuestionProblem>& problems)
{
    const bool keyed = q.Kind == qkKeyed;
    for (qsizetype j = 0; j < q.Answers.size(); ++j) {
        const QList<AnsiString> inner = phrases(q, j);
        for (qsizetype k = 0; k < inner.size(); ++k) {
            if (blank(inner.at(k)))
                continue;
            for (qsizetype other = 0; other < q.Answers.size(); ++other) {
                if (other == j)
                    continue;
                const QList<AnsiString> outer = phrases(q, other);
                const bool found = std::any_of(outer.cbegin(), outer.cend(), [&](const AnsiString& phrase) {
                    return Judging::FoundIn(inner.at(k), phrase);
                });
                if (!found)
                    continue;
                problems.append({TQuestionFault::ContainedIn, index, int(j), keyed ? int(k) : -1, int(other)});
                break;
            }
        }
    }
}

} // namespace

QList<TQuestionProblem> CheckQuestion(const TTestQuestion& q, int index)
{
    QList<TQuestionProblem> problems;
    if (blank(q.Question))
        problems.append({TQuestionFault::EmptyQuestion, index});
    if (q.Answers.isEmpty()) {
        problems.append({TQuestionFault::NoAnswers, index});
        return problems;
    }
    qint16 highest = q.Answers.first().Value;
    qint16 lowest = highest;
    for (qsizetype j = 0; j < q.Answers.size(); ++j) {
        const TAnswer& a = q.Answers.at(j);
        highest = std::max(highest, a.Value);
        lowest = std::min(lowest, a.Value);
        if (q.Kind != qkKeyed) {
            if (blank(a.Text))
                problems.append({TQuestionFault::EmptyAnswer, index, int(j)});
            continue;
        }
        const QList<AnsiString> synonyms = SplitSynonyms(a.Text);
        for (qsizetype k = 0; k < synonyms.size(); ++k)
            if (blank(synonyms.at(k)))
                problems.append({TQuestionFault::EmptySynonym, index, int(j), int(k)});
    }
    if (q.Kind != qkSingleChoice)
        checkContained(q, index, problems);
    if (q.Kind == qkSingleChoice && q.Answers.size() == 1)
        problems.append({TQuestionFault::SingleVariant, index});
    if (highest <= 0)
        problems.append({TQuestionFault::NoPositiveValue, index});
    else if (q.Kind == qkSingleChoice && q.Answers.size() > 1 && lowest == highest)
        problems.append({TQuestionFault::AllValuesEqual, index});
    return problems;
}

QList<TQuestionProblem> CheckTest(const TTest& test)
{
    QList<TQuestionProblem> problems;
    if (blank(test.Caption))
        problems.append({TQuestionFault::EmptyCaption});
    for (qsizetype i = 0; i < test.Questions.size(); ++i)
        problems += CheckQuestion(test.Questions.at(i), int(i));
    return problems;
}
