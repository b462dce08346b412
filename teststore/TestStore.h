#pragma once

// The store's start-up, before a program's first window: creates SharedZip, makes the working folder and loads
// GlobalOptions from Tests.ini. Raises VelmError when no safe working folder can be made; the store is then
// not started and the program should tell it and end.
void TestStoreStartup();

// The store's shut-down, after the last window: saves GlobalOptions (a failure is not reported), frees
// SharedZip, clears the working folder and removes it.
void TestStoreShutdown();
