#pragma once

#include <QString>

class QWidget;

// Shows a help topic of the programs in the in-program help window.
void ShowHelpTopic(QWidget* owner, const QString& topic);
