#pragma once

#include "TestSupport.h"

#include <QWidget>

class TVelmApplication;

// A program folder with its Tests/ and the store started, the error filter owned by a plain window, and the next
// message box raising as it comes up: a click that asks a box then raises from inside its handler.
class GuardedClickFixture : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks the button: the error window must come up with the message, the click's other receivers must
    // still run, and the window must go on.
    void clickAndExpectTheErrorWindow(QWidget& window, const char* button);

private:
    static TVelmApplication* app();

    QWidget m_owner;
};
