#pragma once

class QLabel;
class QWidget;

// The look of both programs' background windows: black, with the program's title in white italic serif.
void DressBackground(QWidget* window, QLabel* title);

// Fills the screen with the window and puts the title at its top right, the logo at its bottom left; for the
// window's showEvent.
void PlaceBackground(QWidget* window, QWidget* title, QWidget* logo);
