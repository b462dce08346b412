// Opens the test editor window on 65535 questions of 10 answers each, moves to the last question and back, and
// compares the time with reading the same question file with the store; then times one move between questions
// at 100 and at 65535 questions. Run by hand (offscreen): build/benchmarks/test_dialog_benchmark

#include "BenchmarkSupport.h"
#include "QuestionFile.h"
#include "TestDialogFormUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using editor::TfTestDialog;

namespace {

// Opens the window on the test, runs the work once it is shown, saves and closes it.
void editWith(const TTest& test, const std::function<void(TfTestDialog&)>& work)
{
    TfTestDialog dialog;
    dialog.EditedTest() = test;
    QTimer::singleShot(0, &dialog, [&] {
        work(dialog);
        dialog.btnSaveClick();
    });
    if (!dialog.EditTest())
        std::fprintf(stderr, "not saved\n");
}

// Milliseconds of one move, over many moves forward and back.
double moveMs(const TTest& test)
{
    double ms = 0;
    editWith(test, [&](TfTestDialog& w) {
        constexpr int moves = 400;
        w.btnLastClick();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < moves; ++i) {
            if (i % 2 == 0)
                w.btnBackClick();
            else
                w.btnForwardClick();
            // As between two clicks of the teacher: the rows of the question left are freed.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ms = timer.nsecsElapsed() / 1e6 / moves;
    });
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Main.ust");
    const TTest big = LargeTest(65535, false);
    WriteQuestionFile(path, big);

    const double readMs = BestOfMs(5, [&] {
        TTest test;
        if (!ReadQuestionFile(path, test) || test.Questions.size() != 65535)
            std::fprintf(stderr, "read failed\n");
    });
    TTest read;
    ReadQuestionFile(path, read);
    const double editorMs = BestOfMs(5, [&] {
        editWith(read, [](TfTestDialog& w) {
            w.btnLastClick();
            w.btnFirstClick();
            if (w.CurrentIndex() != 0)
                std::fprintf(stderr, "not back at the first question\n");
        });
    });
    std::printf("ReadQuestionFile, 65535 questions x 10 answers:        %8.1f ms\n", readMs);
    std::printf("test editor window: open, last, first, save, close:    %8.1f ms\n", editorMs);
    std::printf("ratio (at most 3):                                      %8.2f\n", editorMs / readMs);

    const TTest hundred = LargeTest(100, false);
    moveMs(hundred); // warm-up
    const double small = std::min(moveMs(hundred), moveMs(hundred));
    const double large = std::min(moveMs(read), moveMs(read));
    std::printf("one move at   100 questions:                           %8.3f ms\n", small);
    std::printf("one move at 65535 questions:                           %8.3f ms\n", large);
    return 0;
}
