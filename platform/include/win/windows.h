// Everything a program of this suite includes to reach the platform layer.
#pragma once
#include "win/types.h"
#include "win/kernel.h"
#include "win/dos.h"
#include "win/user.h"
#include "win/gdi.h"
#include "win/services.h"
