#pragma once

// The store's start-up as a program with a screen runs it: a missing Tests.ini is told in a warning box with
// no owner window, and the defaults apply. False, after an error box saying why, when the store cannot start
// (no safe working folder): the program then ends.
bool StartTestStore();
