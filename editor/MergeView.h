#pragma once

#include "TestMerge.h"

#include <QList>

#include <functional>

class QWidget;

namespace editor {

// Runs the merge window modally, owned by the given window, over a copy of the catalogue's rows. An empty one
// does nothing.
using MergeRunner = std::function<void(QWidget* owner, const QList<TCatalogueRow>& rows)>;

} // namespace editor
