// Files dropped from the shell.
#pragma once

#include "platform/win32/windef.h"

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);
void DragAcceptFiles(HWND window, BOOL accept);
