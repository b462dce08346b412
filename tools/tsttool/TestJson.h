#pragma once

#include "TestModel.h"

#include <QByteArray>
#include <QStringList>

// The test as test.json: Unicode texts in JSON, 1251 bytes in the model. Pictures are bare file names on both
// sides; the folder beside test.json is added by the caller. The form is described in README.md.

// The bytes of test.json for the test. Picture paths are written as their bare names; a keyed question's
// answers list their synonyms.
QByteArray TestToJson(const TTest& test);

// Reads test.json into the test. False when the text is no JSON of the expected form or holds anything the
// editor could not have made (a character outside code page 1251, a control character, a number outside the
// model's ranges, a separator where it would split a text): every problem goes into problems, each naming
// its field (questions[2].answers[0].value) or the line and column of a syntax error. The test is complete
// only when the result is true.
bool TestFromJson(const QByteArray& json, TTest& test, QStringList& problems);

// What the editor's question checks would complain about in a stored test: empty texts, a question without
// answers, a single-choice question with one variant, no positive value, all values equal. Such a test can
// be packed; the lines tell the author what an examinee would meet.
QStringList TestWarnings(const TTest& test);
