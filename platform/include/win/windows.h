// Everything a program of this suite includes to reach the platform layer.
#pragma once
#include "win/types.h"
#if __has_include("win/kernel.h")
#include "win/kernel.h"
#endif
#if __has_include("win/dos.h")
#include "win/dos.h"
#endif
#if __has_include("win/user.h")
#include "win/user.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/services.h")
#include "win/services.h"
#endif
