#pragma once

namespace kiosk {

// Registers the test program's bitmaps ("ON", "OFF") kept in this library's resources.
void InitTestResources();

} // namespace kiosk
