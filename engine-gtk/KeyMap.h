// Translation of GDK key events into the Windows key vocabulary that the
// accelerator-key event speaks: virtual-key codes, scan codes, lParam bits.
#pragma once

#include "abi/ComBase.h"

#include <cstdint>

namespace engine {

struct TScanCode {
  UINT32 Code = 0;
  bool Extended = false;
};

// Virtual-key code for a key, given the keyval it produces without modifiers
// (level 0 of group 0). 0 when the key has no Windows counterpart.
UINT VirtualKeyFromKeyval(unsigned keyval);

// PC set-1 scan code of an X11/evdev hardware keycode (evdev code + 8).
TScanCode ScanCodeFromHardwareKeycode(unsigned keycode);

// The lParam of WM_KEYDOWN/WM_KEYUP: repeat count 1, scan code, extended-key
// flag, context code (Alt held), previous key state and transition state.
INT BuildKeyLParam(TScanCode scan, bool altDown, bool wasDown, bool released);

// Whether a key press counts as an accelerator: Ctrl or Alt held, or a key
// that types no character; Escape always; Shift never.
bool IsAcceleratorKey(unsigned keyval, std::uint32_t unicode, bool ctrlDown, bool altDown);

}  // namespace engine
