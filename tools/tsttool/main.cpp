#include "MessageBox.h"
#include "ToolCommands.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // No one answers a box on a command line: should the store ever ask, the box is recorded, not shown.
    MessageScript::begin();
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int code = RunTsttool(app.arguments().mid(1), out, err);
    for (const MessageScript::Shown& box : MessageScript::shown())
        err.write(QStringLiteral("tsttool: %1: %2\n").arg(box.caption, box.text).toUtf8());
    return code;
}
