/*
 * Edits a question list in place, so references into it may not outlive a call.
 */
#include "TestModel.h"

void AppendQuestion(const TTestQuestion& question, TTestQuestions& questions)
{
    questions.append(question);
}

void DeleteQuestion(TTestQuestions& questions, int index)
{
    if (index < 0 || index >= questions.size())
        return;
    questions.removeAt(index);
}
