#pragma once

class QLabel;
class QWidget;

// The look of both programs' background windows: black, with the program's title in white italic serif.
void DressBackground(QWidget* window, QLabel* title);
