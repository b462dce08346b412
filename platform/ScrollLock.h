#pragma once

// A press (true) or release (false) of Scroll Lock on an X11 desktop; nothing elsewhere.
void SendScrollLock(bool press);
