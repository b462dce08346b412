#include "QuestionCheck.h"
#include "TextUtils.h"

#include "TestSupport.h"

namespace {

TTestQuestion question(quint8 kind, const TAnswers& answers, const char* text = "Вопрос")
{
    TTestQuestion q;
    q.Question = Cp(text);
    q.Kind = kind;
    q.Answers = answers;
    return q;
}

using F = TQuestionFault;

} // namespace

// Each problem names its question, answer and synonym, so a window or a tool can point at the field.
TEST(QuestionCheck, NamesWhatIsWrongAndWhere)
{
    const struct
    {
        const char* name;
        TTestQuestion q;
        QList<TQuestionProblem> expected;
    } cases[] = {
        {"sound single choice", question(qkSingleChoice, {{Cp("Да"), 10}, {Cp("Нет"), 0}}), {}},
        {"blank question", question(qkSingleChoice, {{Cp("Да"), 10}, {Cp("Нет"), 0}}, "  "), {{F::EmptyQuestion, 3}}},
        {"no answers", question(qkMultipleChoice, {}), {{F::NoAnswers, 3}}},
        {"blank choice", question(qkMultipleChoice, {{Cp("Да"), 10}, {" ", 0}}), {{F::EmptyAnswer, 3, 1}}},
        {"blank synonym", question(qkKeyed, {{Cp("Обь") + SynonymSeparator + " ", 10}}), {{F::EmptySynonym, 3, 0, 1}}},
        {"choice inside another",
         question(qkMultipleChoice, {{Cp("Медь"), 5}, {Cp("Медь и олово"), -5}}),
         {{F::ContainedIn, 3, 0, -1, 1}}},
        {"synonym inside another key",
         question(qkKeyed, {{Cp("Лена"), 5}, {Cp("река Обь") + SynonymSeparator + Cp("река Лена"), -5}}),
         {{F::ContainedIn, 3, 0, 0, 1}}},
        {"single variant", question(qkSingleChoice, {{Cp("Да"), 10}}), {{F::SingleVariant, 3}}},
        {"no positive value", question(qkMultipleChoice, {{Cp("Да"), 0}, {Cp("Нет"), -1}}), {{F::NoPositiveValue, 3}}},
        {"all values equal", question(qkSingleChoice, {{Cp("Да"), 5}, {Cp("Нет"), 5}}), {{F::AllValuesEqual, 3}}},
        {"several at once, in order",
         question(qkSingleChoice, {{" ", -1}}, ""),
         {{F::EmptyQuestion, 3}, {F::EmptyAnswer, 3, 0}, {F::SingleVariant, 3}, {F::NoPositiveValue, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckQuestion(c.q, 3), c.expected);
    }
}

TEST(QuestionCheck, TestChecksItsCaptionThenEveryQuestion)
{
    TTest test;
    test.Caption = " ";
    test.Questions = {question(qkSingleChoice, {{Cp("Да"), 10}, {Cp("Нет"), 0}}), question(qkMultipleChoice, {})};
    const QList<TQuestionProblem> expected{{F::EmptyCaption}, {F::NoAnswers, 1}};
    EXPECT_EQ(CheckTest(test), expected);
}
