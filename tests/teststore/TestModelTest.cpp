#include "TestModel.h"

#include <gtest/gtest.h>

namespace {

TTestQuestion question(const char* text)
{
    TTestQuestion q;
    q.Question = text;
    return q;
}

TTestQuestions threeQuestions()
{
    return {question("a"), question("b"), question("c")};
}

QList<QByteArray> texts(const TTestQuestions& questions)
{
    QList<QByteArray> out;
    for (const TTestQuestion& q : questions)
        out.append(q.Question);
    return out;
}

} // namespace

TEST(TestModel, DeleteQuestionKeepsTheOrderOfTheRest)
{
    struct Case
    {
        int index;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}, {-1, {"a", "b", "c"}}, {3, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        TTestQuestions list = threeQuestions();
        DeleteQuestion(list, c.index);
        EXPECT_EQ(texts(list), c.expected) << c.index;
    }
}

TEST(TestModel, AppendedQuestionIsACopy)
{
    TTestQuestion given = question("q");
    given.Answers = {{"x", 1}, {"y", -10}};
    TTestQuestions list;
    AppendQuestion(given, list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], given);
    list[0].Answers[0].Text = "changed";
    list[0].Question = "changed";
    EXPECT_EQ(given.Answers[0].Text, QByteArray("x"));
    EXPECT_EQ(given.Question, QByteArray("q"));
}

TEST(TestModel, CopyingATestCopiesItsQuestions)
{
    TTest test;
    test.Questions = threeQuestions();
    TTest copy = test;
    copy.Questions[0].Question = "z";
    EXPECT_EQ(test.Questions[0].Question, QByteArray("a"));
}
