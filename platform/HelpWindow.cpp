#include "HelpWindow.h"

void ShowHelpTopic(QWidget*, const QString&) {}
