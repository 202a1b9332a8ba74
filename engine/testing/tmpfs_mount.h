// The mounts for tests live in platform/testing/mounts.h (TmpfsMount, OverlayMount, LoopMount).
#pragma once
#include "platform/testing/mounts.h"
