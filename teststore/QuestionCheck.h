#pragma once

#include "TestModel.h"

#include <QList>

// What the editor's question checks complain about in a test: things an examinee would meet, not damage.
// A test with such problems can still be stored; each caller phrases the problems in its own words.

enum class TQuestionProblemKind
{
    EmptyCaption,      // the test's caption is empty or blank
    EmptyQuestion,     // the question's text is empty or blank
    NoAnswers,         // the question has no answer at all
    EmptyAnswer,       // a choice's text is empty or blank
    EmptySynonym,      // one synonym of a key is empty or blank
    ContainedInAnswer, // the choice (or the key's synonym) lies word for word inside OtherAnswer
    SingleVariant,     // a single-choice question with one variant
    NoPositiveValue,   // no answer has a value above 0
    AllValuesEqual,    // single choice: every variant has the same value, none stands out as right
};

struct TQuestionProblem
{
    TQuestionProblemKind Kind = TQuestionProblemKind::EmptyQuestion;
    qsizetype Question = -1;    // index in the test; -1 for the test itself
    qsizetype Answer = -1;      // index in the question; -1 for the question itself
    qsizetype Synonym = -1;     // index in the key; -1 unless the question is keyed
    qsizetype OtherAnswer = -1; // ContainedInAnswer: the first other answer holding it

    bool operator==(const TQuestionProblem&) const = default;
};

// The problems of one question, given its index in the test. Empty texts come first in answer order, then
// answers contained in others, then the question's values. Near-linear in the size of its texts.
QList<TQuestionProblem> CheckQuestion(const TTestQuestion& question, qsizetype index);

// The caption's problem, then every question's in order.
QList<TQuestionProblem> CheckTest(const TTest& test);
