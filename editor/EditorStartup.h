#pragma once

#include "EditorViews.h"

#include <QStringList>

#include <memory>

class QTranslator;

namespace editor {

// The editor from its command line (without the program's name) to its end, after the store's start-up:
// the set-password step, or the gate and the catalogue behind the background window. The exit code.
int RunEditor(const QStringList& arguments, const TEditorViews& views);

// Qt's own texts (the file dialogs, the edit boxes' menus) in Russian, installed into the application while the
// result lives; nothing when the translations are not installed.
std::unique_ptr<QTranslator> InstallQtTexts();

} // namespace editor
