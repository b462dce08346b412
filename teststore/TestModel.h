#pragma once

#include "Cp1251.h"

#include <QList>

// One answer variant; for a keyed question one key, its synonyms joined by the synonym separator.
struct TAnswer
{
    AnsiString Text;
    qint16 Value = 0;

    bool operator==(const TAnswer&) const = default;
};
using TAnswers = QList<TAnswer>;

enum TQuestionKind : quint8
{
    qkSingleChoice = 0,
    qkMultipleChoice = 1,
    qkKeyed = 2
};

struct TTestQuestion
{
    AnsiString Question;
    AnsiString Picture;    // full path in memory; the question file holds the bare name
    qint32 TimeLimit = -1; // seconds, -1 when the question has no limit of its own
    qint16 Priority = 1;
    quint8 Kind = qkSingleChoice;
    TAnswers Answers;

    bool operator==(const TTestQuestion&) const = default;
};
using TTestQuestions = QList<TTestQuestion>;

struct TTest
{
    AnsiString Caption;
    AnsiString Description;
    TTestQuestions Questions;

    bool operator==(const TTest&) const = default;
};

// The list grows by one: a copy of the question becomes its last element.
void AppendQuestion(const TTestQuestion& question, TTestQuestions& questions);

// Removes the question at the index, keeping the order of the rest; an index outside the list changes nothing.
void DeleteQuestion(TTestQuestions& questions, int index);
