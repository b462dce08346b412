#include "QuestionCheck.h"
#include "Judging.h"
#include "TextUtils.h"

#include "TestSupport.h"

#include <QRandomGenerator>

namespace {

using K = TQuestionProblemKind;

TTestQuestion make(quint8 kind, QList<QPair<AnsiString, qint16>> answers, const AnsiString& text = "?")
{
    TTestQuestion q;
    q.Question = text;
    q.Kind = kind;
    for (const auto& [t, value] : answers)
        q.Answers.append({t, value});
    return q;
}

// The containment rule spelled out pair by pair: for each phrase, the first other answer whose phrases
// hold it, by the judging's own test.
QList<TQuestionProblem> containedByPairs(const TTestQuestion& q, qsizetype index)
{
    const bool keyed = q.Kind == qkKeyed;
    const auto phrases = [&](qsizetype i) {
        return keyed ? SplitSynonyms(q.Answers.at(i).Text) : QList<AnsiString>{q.Answers.at(i).Text};
    };
    QList<TQuestionProblem> out;
    for (qsizetype j = 0; j < q.Answers.size(); ++j) {
        const QList<AnsiString> inner = phrases(j);
        for (qsizetype k = 0; k < inner.size(); ++k) {
            if (CollapseBlanks(inner.at(k)).isEmpty())
                continue;
            for (qsizetype other = 0; other < q.Answers.size(); ++other) {
                if (other == j)
                    continue;
                const QList<AnsiString> outer = phrases(other);
                if (std::any_of(outer.cbegin(), outer.cend(),
                                [&](const AnsiString& p) { return Judging::FoundIn(inner.at(k), p); })) {
                    out.append({K::ContainedInAnswer, index, j, keyed ? k : -1, other});
                    break;
                }
            }
        }
    }
    return out;
}

QList<TQuestionProblem> containedOnly(const QList<TQuestionProblem>& problems)
{
    QList<TQuestionProblem> out;
    for (const TQuestionProblem& p : problems)
        if (p.Kind == K::ContainedInAnswer)
            out.append(p);
    return out;
}

} // namespace

TEST(QuestionCheck, NamesTheQuestionAnswerAndSynonymOfEachProblem)
{
    const struct
    {
        const char* name;
        TTestQuestion question;
        QList<TQuestionProblem> problems; // for the question at index 3
    } cases[] = {
        {"sound single choice", make(qkSingleChoice, {{"a", 10}, {"b", 0}}), {}},
        {"one variant", make(qkSingleChoice, {{"a", 10}}), {{K::SingleVariant, 3}}},
        {"no positive value", make(qkMultipleChoice, {{"a", 0}, {"b", -3}}), {{K::NoPositiveValue, 3}}},
        {"all equal", make(qkSingleChoice, {{"a", 5}, {"b", 5}}), {{K::AllValuesEqual, 3}}},
        {"all equal is fine for many", make(qkMultipleChoice, {{"a", 5}, {"b", 5}}), {}},
        {"blank question", make(qkSingleChoice, {{"a", 5}, {"b", 0}}, "   "), {{K::EmptyQuestion, 3}}},
        {"no answers", make(qkMultipleChoice, {}, ""), {{K::EmptyQuestion, 3}, {K::NoAnswers, 3}}},
        {"blank choice", make(qkMultipleChoice, {{"a", 5}, {"  ", 0}}), {{K::EmptyAnswer, 3, 1}}},
        {"a tab is no blank", make(qkMultipleChoice, {{"a", 5}, {"\t", 0}}), {}},
        {"empty synonyms",
         make(qkKeyed, {{"a\xA4\xA4"
                         "b",
                         5},
                        {"\xA4 c", 1}}),
         {{K::EmptySynonym, 3, 0, 1}, {K::EmptySynonym, 3, 1, 0}}},
        {"choice inside another",
         make(qkMultipleChoice, {{Cp("Медь"), 5}, {Cp("Медь и олово"), -5}}),
         {{K::ContainedInAnswer, 3, 0, -1, 1}}},
        {"in any letter case, by whole words",
         make(qkMultipleChoice, {{Cp("олово"), 5}, {Cp("Медь и ОЛОВО"), 1}, {Cp("оловом"), 1}}),
         {{K::ContainedInAnswer, 3, 0, -1, 1}}},
        {"the first holder is named, the contained ones after the empties",
         make(qkMultipleChoice, {{"a b", 1}, {" ", 1}, {"a", 1}, {"x a b", 1}, {"a b", 1}}),
         {{K::EmptyAnswer, 3, 1},
          {K::ContainedInAnswer, 3, 0, -1, 3},
          {K::ContainedInAnswer, 3, 2, -1, 0},
          {K::ContainedInAnswer, 3, 4, -1, 0}}},
        {"synonym inside another key",
         make(qkKeyed, {{Cp("Лена"), 5}, {Cp("река Обь\xA4река Лена"), -5}}),
         {{K::ContainedInAnswer, 3, 0, 0, 1}}},
        {"a key's own synonyms do not count", make(qkKeyed, {{Cp("Лена\xA4река Лена"), 5}}), {}},
        {"single choice is judged by row", make(qkSingleChoice, {{Cp("Медь"), 5}, {Cp("Медь и олово"), 0}}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckQuestion(c.question, 3), c.problems) << c.name;

    TTest test;
    test.Caption = " ";
    test.Questions = {make(qkSingleChoice, {{"a", 1}, {"b", 0}}), make(qkSingleChoice, {{"a", 1}})};
    EXPECT_EQ(CheckTest(test), (QList<TQuestionProblem>{{K::EmptyCaption}, {K::SingleVariant, 1}}));
}

// Words drawn from a handful, so that texts often hold one another, in part, whole or with other cases and
// blanks; the containment found at once must be the one found pair by pair, for questions of a few answers
// and of many.
TEST(QuestionCheck, ContainmentAgreesWithComparingEveryPair)
{
    QRandomGenerator random(2026);
    const QList<AnsiString> words = {"a", "ab", "b", "A", "ba", Cp("я"), Cp("Я"), "", " ", "\t", "a,"};
    const auto phrase = [&] {
        AnsiString out;
        const int n = random.bounded(4);
        for (int i = 0; i < n; ++i)
            out += words.at(random.bounded(words.size())) + AnsiString(random.bounded(3), ' ');
        return out;
    };
    for (int round = 0; round < 400; ++round) {
        const quint8 kind = random.bounded(2) ? qkKeyed : qkMultipleChoice;
        TTestQuestion q = make(kind, {});
        const int answers = 1 + random.bounded(round % 2 == 0 ? 8 : 40);
        for (int j = 0; j < answers; ++j) {
            AnsiString text = phrase();
            if (kind == qkKeyed)
                for (int s = random.bounded(3); s > 0; --s)
                    text += SynonymSeparator + phrase();
            q.Answers.append({text, 1});
        }
        ASSERT_EQ(containedOnly(CheckQuestion(q, 0)), containedByPairs(q, 0)) << "round " << round;
    }
}
