// The drive map lives in platform/testing/drive_map.h, below every fixture with drives.
#pragma once
#include "platform/testing/drive_map.h"
