#pragma once

#include "ForeignQuestion.h"

// GIFT, the text format of the Moodle question bank. Questions are separated by blank lines ("\r\n", "\n" or a
// lone "\r" end lines); "//" starts a comment line; "::title::", a [html]/[moodle]/[plain]/[markdown] marker,
// then the text with one answer block "{...}" in it, which leaves a gap "_____" in its place unless it ends the
// text; each answer may have a marker of its own, else it takes the text's; \~ \= \# \{ \} \: \\ escape, \n is
// a line break; feedback after "#" is dropped; "$CATEGORY:" lines are skipped.

// Reads the text of a GIFT file; every question, supported or not, goes to the sink in file order.
void ReadGift(const QString& text, const TForeignSink& sink);

// The GIFT text of the questions (choice and short-answer questions only; pictures are not carried).
QString GiftText(const QList<TForeignQuestion>& questions);

// The text with GIFT's special characters escaped.
QString EscapeGift(const QString& text);
