#include "AnswersFormUnit.h"
#include "AnswersFormUnitEx.h"
#include "InputAnswerFormUnit.h"
#include "PictureFormUnit.h"
#include "QuestionFormUnit.h"
#include "RunViews.h"
#include "TestResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function where it stands, so it must stand outside the namespace.
static void initTestResourcesOnce()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(TestResources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace kiosk {

// The bitmaps live in a static library: their registration has to be pulled in by hand.
void InitTestResources()
{
    initTestResourcesOnce();
}

TRunViews CreateRunWindows(QWidget* runWindow)
{
    InitTestResources();
    TRunViews views;
    auto question = std::make_unique<TfQuestion>(runWindow);
    const TFloatingForm* questionWindow = question.get();
    views.Question = std::move(question);
    views.Single = std::make_unique<TfAnswers>(runWindow);
    views.Input = std::make_unique<TfInputAnswer>(runWindow);
    views.Picture = std::make_unique<TfPicture>(runWindow, questionWindow);
    views.Multiple = std::make_unique<TfAnswersEx>(runWindow);
    return views;
}

} // namespace kiosk
