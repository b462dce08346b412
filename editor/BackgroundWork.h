#pragma once

#include <functional>

namespace editor {

// Runs the work on a thread of its own and returns once it is done, raising here again what the work raised.
// Meanwhile the calling thread's events go on: its windows repaint, their timers fire, their animations run.
void RunAwayFromWindow(const std::function<void()>& work);

} // namespace editor
