#pragma once

// The store's start-up, before a program's first window: creates SharedZip, makes the working folder, removes
// the temporary files killed programs left in the catalogue folder and loads GlobalOptions from Tests.ini. False when
// there was no Tests.ini: the defaults apply and the program warns. Raises VelmError when no safe working folder can be
// made; the store is then not started and the program should tell it and end.
bool TestStoreStartup();

// The store's shut-down, after the last window: saves GlobalOptions (a failure is not reported), frees
// SharedZip, clears the working folder and removes it.
void TestStoreShutdown();
