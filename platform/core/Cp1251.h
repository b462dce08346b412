#pragma once

#include <QByteArray>
#include <QString>

// A text of the model: bytes in code page 1251, exactly as the files hold them.
using AnsiString = QByteArray;

// Converts 1251 bytes to Unicode for showing in a window.
QString FromCp1251(const AnsiString& bytes);

// Converts a Unicode text to 1251 bytes; a character 1251 cannot hold becomes "?".
// Call FitsCp1251 first wherever the user types the text.
AnsiString ToCp1251(const QString& text);

// The 1251 byte of one UTF-16 unit; false when 1251 has none.
bool Cp1251Byte(QChar c, char& byte);

// Whether every character of the text has a 1251 byte.
bool FitsCp1251(const QString& text);

// The characters of the text that 1251 can hold (line and paragraph separators kept too), and whether any had
// to go.
QString KeptInCp1251(const QString& text, bool* refused);

// The first character of the text that 1251 cannot hold, or a null QChar.
QChar FirstCharOutsideCp1251(const QString& text);

// Locale upper-casing of 1251 bytes; a letter whose capital is not in 1251 stays, so the length never changes.
AnsiString UpperCase1251(const AnsiString& bytes);
char UpperCase1251(char byte);
