// Everything of the Win32 subset, as a program includes it.
#pragma once

#include "platform/win32/commctrl.h"
#include "platform/win32/resources.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winbase.h"
#include "platform/win32/windef.h"
#include "platform/win32/winuser.h"
