#pragma once
// On Windows the system's headers define, as macros, names that the windowing layer declares
// itself: MessageBox, PostMessage and ExpandEnvironmentStrings (mapped to their W functions) and
// the message, command and style constants it mirrors. Bringing those headers in first and
// dropping the macros keeps every translation unit agreeing on the layer's names; the values are
// the system's own.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef MessageBox
#undef PostMessage
#undef ExpandEnvironmentStrings
#undef WM_KEYDOWN
#undef WM_KEYUP
#undef WM_SYSKEYDOWN
#undef WM_SYSKEYUP
#undef WM_APP
#undef SC_MINIMIZE
#undef SC_MAXIMIZE
#undef SC_RESTORE
#undef WS_POPUP
#undef WS_OVERLAPPEDWINDOW
#undef WS_CLIPCHILDREN
#undef WS_EX_TOOLWINDOW
#undef WS_EX_APPWINDOW
#undef MB_OK
#undef MB_ICONERROR
#endif
