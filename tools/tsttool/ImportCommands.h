#pragma once

#include "Cp1251.h"

#include <QString>
#include <QStringList>

#include <functional>

// tsttool import and export: question banks of GIFT, Aiken and Moodle XML in and out of containers.

// Where a command's output goes: the result, warnings, and the errors of a wrong command line.
struct TToolIo
{
    std::function<void(const QString&)> print;
    std::function<void(const QString&)> warning;
    std::function<void(const QString&)> error;
};

// The caption as a container's comment can hold it: in 1251, one line, without the separator; raises
// TRefusedInput naming from otherwise.
AnsiString CheckedCaption(const QString& caption, const QString& from);

// import FILE OUT.tst [--format gift|aiken|moodlexml] [--caption TEXT]: a new container of the bank's
// questions; the report of what was left out or changed goes to print. Returns the exit code of a wrong command
// line itself; raises TRefusedInput for refused input and VelmError when the container cannot be written.
int ImportCommand(const QStringList& args, const TToolIo& io);

// export FILE.tst OUT.xml|OUT.gift: the test's questions in Moodle XML or GIFT, by OUT's extension.
int ExportCommand(const QStringList& args, const TToolIo& io);
