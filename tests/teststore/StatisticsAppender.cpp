// Appends records to the statistics file of a program folder, as one kiosk would; started twice at once
// by the statistics tests. Arguments: program folder, tag ("A" or "B"), count, a file to wait for.
#include "Folders.h"
#include "Statistics.h"
#include "VelmError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    SetProgramFolder(args[1]);
    const AnsiString tag = args[2].toLatin1();
    const int count = args[3].toInt();
    for (int waited = 0; !QFileInfo::exists(args[4]); ++waited) {
        if (waited > 20000)
            return 3;
        QThread::usleep(500);
    }
    try {
        for (int i = 0; i < count; ++i) {
            TSingleRecord r;
            r.Interrupted = i % 3 == 0;
            r.FullName = ToCp1251(tag == "A" ? QStringLiteral("Участник А") : QStringLiteral("Участник Б"));
            r.Group = tag;
            r.TestCaption = ToCp1251(QStringLiteral("Тест одновременной записи"));
            r.StartedAt = "01.09.2024 08:00:00";
            r.Elapsed = ToCp1251(QStringLiteral("1 мин. 2 сек."));
            r.QuestionCount = QByteArray::number(i * 7);
            r.Score = QByteArray::number(i);
            AppendStatistic("Statistic.dat", r);
        }
    } catch (const VelmError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
