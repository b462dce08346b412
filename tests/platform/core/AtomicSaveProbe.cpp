// Saves a file atomically and stops part-way: writes the byte count given, prints "written", and finishes the
// save only when its standard input closes. A test kills it there, or lets it live, to see what it leaves.

#include "AtomicFile.h"

#include <QFileDevice>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QByteArray bytes(std::atoi(argv[2]), 'x');
    SaveFileAtomically(QString::fromLocal8Bit(argv[1]), [&bytes](QIODevice& device) {
        if (device.write(bytes) != bytes.size() || !qobject_cast<QFileDevice*>(&device)->flush())
            return false;
        std::printf("written\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return true;
    });
    return 0;
}
