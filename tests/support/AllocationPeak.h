#pragma once

#include <QtGlobal>

// The most heap memory held at once since the peak was reset, counted through the sanitizer's allocation
// hooks. Counting works only in the AddressSanitizer build (the one the test command makes); elsewhere
// Available() is false and a test should skip its memory check. An address-space limit (RLIMIT_AS) would not
// do: the sanitizer reserves terabytes of address space at start.
namespace AllocationPeak {

bool Available();
// Starts a new measurement at the heap's current size.
void Reset();
// Bytes held at the peak since Reset, beyond what was held at Reset.
qint64 Peak();

} // namespace AllocationPeak
