#pragma once

// Synthesised Scroll Lock key events: each press switches the keyboard's Scroll Lock state and its light.
// They reach the X server through XTest; on any other platform (offscreen, Wayland) nothing is sent.

// Sends a press (true) or a release (false) of Scroll Lock.
void SendScrollLock(bool press);

// Whether SendScrollLock reaches a keyboard: an X11 display with XTest and a Scroll Lock key.
bool ScrollLockAvailable();
