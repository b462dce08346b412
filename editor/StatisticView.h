#pragma once

#include <functional>

class QWidget;

namespace editor {

// Shows the statistics viewer modally, owned by the given window. The catalogue window gets it from the
// program; an empty one does nothing.
using StatisticViewer = std::function<void(QWidget* owner)>;

} // namespace editor
