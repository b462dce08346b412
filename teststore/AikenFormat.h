#pragma once

#include "ForeignQuestion.h"

// Aiken, Moodle's simplest text format: the question on its own line(s), the options "A." or "A)" one per line,
// then "ANSWER: X". Every question is single choice with one right option. "\r\n", "\n" and a lone "\r" end
// lines; lines shorter than two characters are passed over.

// Reads the text of an Aiken file; every question, complete or broken, goes to the sink in file order, and
// each option or ANSWER line that stands before any question to strays.
void ReadAiken(const QString& text, const TForeignSink& sink, const TForeignLineSink& strays = {});

// Whether the text looks like Aiken: at least one option line followed, further on, by an ANSWER line.
bool LooksLikeAiken(QStringView text);
