#include "ScrollLock.h"

void SendScrollLock(bool) {}
