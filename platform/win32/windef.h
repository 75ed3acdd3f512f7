// Basic types, handles and the message-packing macros of the Win32 subset.
#pragma once

#include <cstddef>
#include <cstdint>

// DWORD and MAX_PATH are the host's (dos_codes.h).
#include "platform/host/dos_codes.h"

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
#define MAXDWORD 0xffffffffu
// Fixed at 32 bits, because a plain long is 64 bits wide on many 64-bit hosts.
typedef std::int32_t LONG;
typedef unsigned int UINT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef char TCHAR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
// Message parameters are as wide as a pointer, so they can carry handles and text addresses.
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

// Handles are opaque pointers to the layer's own objects.
struct HWND__;
// Each handle points to a distinct struct, so the compiler refuses an HMENU where an HWND is
// wanted.
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HMENU__;
typedef HMENU__* HMENU;
struct HDC__;
typedef HDC__* HDC;
struct HDROP__;
typedef HDROP__* HDROP;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HRGN__;
typedef HRGN__* HRGN;

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xffff))
// Each half is cut to 16 bits before joining, so a negative low half cannot spill into the high
// one: MAKELONG(-1, 2) gives 0x0002FFFF.
#define MAKELONG(lo, hi) \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
// Passing through DWORD stops sign extension on 64-bit hosts: MAKELPARAM(0, -1) gives 0xFFFF0000
// with the upper half zero.
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
// Carries a number in a pointer's place; the result must not be dereferenced.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
// True for values below 65536, which includes a null pointer.
#define IS_INTRESOURCE(p) ((reinterpret_cast<UINT_PTR>(p) >> 16) == 0)
// The cast to short restores the sign, so 0xFFF6 reads as -10 for a point left of the origin.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
