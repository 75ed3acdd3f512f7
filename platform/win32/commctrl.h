// The common controls the program uses: the progress bar and the animation control.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winuser.h"

#define PROGRESS_CLASSA "msctls_progress32"
#define ANIMATE_CLASSA "SysAnimate32"

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_GETRANGE (WM_USER + 7)

#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACM_OPENA (WM_USER + 100)
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)

void InitCommonControls();
