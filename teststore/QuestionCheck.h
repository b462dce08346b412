#pragma once

#include "TestModel.h"

#include <QList>

// What the editor's question checks find in a question: each problem says what is wrong and where (the question,
// the answer, the synonym of a keyed answer), so each program phrases it in its own words. Such a question can
// still be stored; the problems tell the author what an examinee would meet.

enum class TQuestionFault
{
    EmptyCaption,    // the test's caption is empty (Question is -1)
    EmptyQuestion,   // the question's text is empty
    NoAnswers,       // the question has no answer
    EmptyAnswer,     // a choice's text is empty
    EmptySynonym,    // a synonym of a key is empty
    ContainedIn,     // a choice or synonym lies wholly inside answer OtherAnswer: choosing that one counts it too
    SingleVariant,   // a single-choice question with one variant
    NoPositiveValue, // no answer has a value above 0
    AllValuesEqual,  // a single-choice question whose variants all have one value: none is marked right
};

struct TQuestionProblem
{
    TQuestionFault Fault = TQuestionFault::EmptyQuestion;
    int Question = -1;    // index in the test, -1 for the test itself
    int Answer = -1;      // index in the question's answers, -1 for the question as a whole
    int Synonym = -1;     // index among the key's synonyms, -1 where the answer is no key
    int OtherAnswer = -1; // for ContainedIn: the answer that holds it

    bool operator==(const TQuestionProblem&) const = default;
};

// The problems of one question, which is the test's question at the index, in a fixed order: the text, each
// answer in turn, then the answers together.
QList<TQuestionProblem> CheckQuestion(const TTestQuestion& question, int index);

// The test's caption, then every question.
QList<TQuestionProblem> CheckTest(const TTest& test);
