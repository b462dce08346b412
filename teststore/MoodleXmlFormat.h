#pragma once

#include "ForeignQuestion.h"

class QIODevice;

// Moodle XML: <quiz> with one <question type="..."> per question. multichoice (single or not), truefalse and
// shortanswer are read; category entries are skipped; any other type comes out unsupported.

// Longest text of one element the reader takes (a question text, one picture's base64): a longer one refuses
// the whole file, so no element is ever held beyond it.
inline constexpr qsizetype MoodleXmlMaxElementBytes = 32 * 1024 * 1024;
// Longest base64 text of a picture that is kept; a longer picture is left out and noted.
inline constexpr qsizetype MoodleXmlMaxPictureBase64 = 16 * 1024 * 1024;

// Reads the device as a stream, handing each question to the sink as soon as it ends. False with the reason
// in error for a file that is no Moodle XML, not well-formed, holds a DTD (so no entity is ever declared or
// expanded) or an element longer than the limit.
bool ReadMoodleXml(QIODevice& device, const TForeignSink& sink, QString& error);

// Writes the questions as Moodle XML in UTF-8; each picture is read from its PicturePath and embedded.
// Returns false when the device refused a write; raises VelmError when a picture cannot be read.
bool WriteMoodleXml(QIODevice& device, const QList<TForeignQuestion>& questions);
