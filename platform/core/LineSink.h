#pragma once

#include "Cp1251.h"

#include <QString>

// Where a text goes line by line: a file or the printer. A line is 1251 bytes without its line end.
class LineSink
{
public:
    virtual ~LineSink();

    virtual void WriteLine(const AnsiString& line) = 0;
    // Ends the output: the file is in place, or the print job is sent. Raises VelmError on failure.
    virtual void Finish() = 0;
};

// A text file in code page 1251 with CR LF line ends. Nothing on disk changes before Finish, which replaces
// the file atomically (a file the user made read-only stays).
class TextFileSink : public LineSink
{
public:
    explicit TextFileSink(QString path);

    void WriteLine(const AnsiString& line) override;
    void Finish() override;

private:
    QString m_path;
    QByteArray m_text;
};
