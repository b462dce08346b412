// The kiosk's start-up to the login window and the selection window's listing, with 200 containers in
// Tests/, next to the floor of reading their comments with Info-ZIP (unzip -z over the same files).
// Run by hand: build/benchmarks/kiosk_startup_benchmark

#include "AvailTestsFormUnit.h"
#include "BackGroundFormUnit.h"
#include "BenchmarkSupport.h"
#include "Container.h"
#include "Folders.h"
#include "LogInFormUnit.h"
#include "MessageBox.h"
#include "TestStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kContainers = 200;

void installContainers(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("Tests"));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString picturePath = folder + QStringLiteral("picture.png");
    picture.save(picturePath);
    for (int i = 0; i < kContainers; ++i) {
        TTest test;
        test.Caption = ToCp1251(QStringLiteral("Тест номер %1").arg(i));
        test.Description = ToCp1251(QStringLiteral("Описание теста %1: двадцать вопросов с рисунками").arg(i));
        for (int q = 0; q < 20; ++q) {
            TTestQuestion question;
            question.Question = ToCp1251(QStringLiteral("Вопрос %1 теста %2?").arg(q).arg(i));
            question.Picture = q == 0 ? ToCp1251(picturePath) : AnsiString();
            question.Answers = {{"a", 1}, {"b", 0}, {"c", 0}};
            test.Questions.append(question);
        }
        PackTest(test, folder + QStringLiteral("Tests/test%1.tst").arg(i, 3, 10, QLatin1Char('0')));
    }
}

} // namespace

int main(int argc, char** argv)
{
    PinToCoresWhenAsked(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageScript::begin(); // no box may wait for a click
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SetProgramFolder(folder);
    WriteIniForBenchmark(folder + QStringLiteral("Tests.ini"));
    TestStoreStartup();
    installContainers(folder);
    TestStoreShutdown();

    // Start-up: the store, the background and the login window on screen.
    const double startupMs = BestOfMs(5, [] {
        TestStoreStartup();
        {
            // Showing the background would start the examinee loop: it is made, and the login shown over it.
            kiosk::TfBackGround background;
            kiosk::TfLogIn login(&background);
            login.show();
            QApplication::processEvents();
        }
        TestStoreShutdown();
    });

    TestStoreStartup();
    int listed = 0;
    const double listingMs = BestOfMs(9, [&listed] {
        kiosk::TfAvailTests selection;
        listed = selection.TestCount();
    });
    TestStoreShutdown();

    const double unzipMs =
        BestCommandMs(9, QStringLiteral("unzip"), {QStringLiteral("-z"), folder + QStringLiteral("Tests/*.tst")});

    std::printf("%d containers of 20 questions each\n", kContainers);
    std::printf("start-up to the login window  %8.1f ms\n", startupMs);
    std::printf("selection window's listing    %8.1f ms  (%d tests listed)\n", listingMs, listed);
    std::printf("unzip -z over the same files  %8.1f ms  (floor)\n", unzipMs);
    std::printf("listing / unzip -z            %8.2f\n", listingMs / unzipMs);
    return 0;
}
