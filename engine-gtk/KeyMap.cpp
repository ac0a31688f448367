/*
 * Turns the facts of one GDK key event into Windows terms through four functions that keep no
 * state. One path goes from a keyval to a virtual-key code; another goes from a hardware keycode
 * to a scan code, which is then packed with the Alt, held and released flags into an lParam. A
 * separate test decides from the keyval, its character and the modifiers whether a key is an
 * accelerator at all. Keys missing from the tables give zero values, not errors, so a caller has
 * to expect them.
 */
#include "KeyMap.h"

#include <gdk/gdkkeysyms.h>

namespace engine {

UINT VirtualKeyFromKeyval(unsigned keyval) {
  // Both cases give the capital's code, since Windows names the key and not the letter: c is 'A' +
  // 2 = 0x43, and so is C.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  // GDK numbers the function keys in one run, as Windows does, so an offset is enough: F5 is 0x70
  // + 4 = 0x74.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + (keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + (keyval - GDK_KEY_KP_0);
  switch (keyval) {
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 0x09;
    case GDK_KEY_Clear:
    case GDK_KEY_KP_Begin: return 0x0C;
    case GDK_KEY_Return:
    // Both Enter keys share a code; only the extended flag of the scan code tells them apart.
    case GDK_KEY_KP_Enter: return 0x0D;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return 0x10;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 0x11;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_ISO_Level3_Shift: return 0x12;
    case GDK_KEY_Pause: return 0x13;
    case GDK_KEY_Caps_Lock: return 0x14;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return 0x20;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return 0x21;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return 0x22;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return 0x23;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return 0x24;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return 0x25;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return 0x26;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return 0x27;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return 0x28;
    case GDK_KEY_Select: return 0x29;
    case GDK_KEY_Print: return 0x2C;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return 0x2D;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return 0x2E;
    case GDK_KEY_Help: return 0x2F;
    case GDK_KEY_Super_L: return 0x5B;
    case GDK_KEY_Super_R: return 0x5C;
    case GDK_KEY_Menu: return 0x5D;
    case GDK_KEY_KP_Multiply: return 0x6A;
    case GDK_KEY_KP_Add: return 0x6B;
    case GDK_KEY_KP_Separator: return 0x6C;
    case GDK_KEY_KP_Subtract: return 0x6D;
    case GDK_KEY_KP_Decimal: return 0x6E;
    case GDK_KEY_KP_Divide: return 0x6F;
    case GDK_KEY_Num_Lock: return 0x90;
    case GDK_KEY_Scroll_Lock: return 0x91;
    // From here on the codes belong to the keys that carry these symbols on a US keyboard. The
    // shifted symbols are absent, so plus gives 0 while equal gives 0xBB.
    case GDK_KEY_semicolon: return 0xBA;  // VK_OEM_1
    case GDK_KEY_equal: return 0xBB;      // VK_OEM_PLUS
    case GDK_KEY_comma: return 0xBC;
    case GDK_KEY_minus: return 0xBD;
    case GDK_KEY_period: return 0xBE;
    case GDK_KEY_slash: return 0xBF;      // VK_OEM_2
    case GDK_KEY_grave: return 0xC0;      // VK_OEM_3
    case GDK_KEY_bracketleft: return 0xDB;
    case GDK_KEY_backslash: return 0xDC;
    case GDK_KEY_bracketright: return 0xDD;
    case GDK_KEY_apostrophe: return 0xDE;
    case GDK_KEY_less: return 0xE2;       // VK_OEM_102, the extra key of ISO keyboards
    default: return 0;
  }
}

// X keycodes are evdev codes plus 8: keycode 38 is evdev 30, scan code 0x1E, and keycode 105 is
// evdev 97, the extended 0x1D of the right Ctrl.
TScanCode ScanCodeFromHardwareKeycode(unsigned keycode) {
  // A smaller keycode would wrap round in the unsigned subtraction below.
  if (keycode < 8) return {};
  const unsigned evdev = keycode - 8;
  // Up to F12 the evdev codes are the set-1 scan codes themselves.
  if (evdev >= 1 && evdev <= 88) return {evdev, false};
  struct TEntry {
    unsigned Evdev;
    UINT32 Scan;
    bool Extended;
  };
  static constexpr TEntry kTable[] = {
      {96, 0x1C, true},   // keypad Enter
      {97, 0x1D, true},   // right Ctrl
      {98, 0x35, true},   // keypad /
      {99, 0x37, true},   // Print/SysRq
      {100, 0x38, true},  // right Alt
      {102, 0x47, true},  // Home
      {103, 0x48, true},  // Up
      {104, 0x49, true},  // Page Up
      {105, 0x4B, true},  // Left
      {106, 0x4D, true},  // Right
      {107, 0x4F, true},  // End
      {108, 0x50, true},  // Down
      {109, 0x51, true},  // Page Down
      {110, 0x52, true},  // Insert
      {111, 0x53, true},  // Delete
      {119, 0x45, false}, // Pause
      {125, 0x5B, true},  // left Super
      {126, 0x5C, true},  // right Super
      {127, 0x5D, true},  // Menu
  };
  for (const auto& entry : kTable)
    if (entry.Evdev == evdev) return {entry.Scan, entry.Extended};
  // Scan code 0, not extended, stands for a key the table does not know.
  return {};
}

INT BuildKeyLParam(TScanCode scan, bool altDown, bool wasDown, bool released) {
  // Built unsigned, so that setting bit 31 is well defined. The first press of scan code 0x1E
  // gives 0x001E0001; releasing the extended 0x1D gives 0xC11D0001, which is negative as an INT.
  std::uint32_t bits = 1;  // repeat count
  bits |= (scan.Code & 0xFFu) << 16;
  if (scan.Extended) bits |= 1u << 24;
  if (altDown) bits |= 1u << 29;
  // A key being released was down before, so a release sets this bit whatever the caller tracked.
  if (wasDown || released) bits |= 1u << 30;
  if (released) bits |= 1u << 31;
  return static_cast<INT>(bits);
}

bool IsAcceleratorKey(unsigned keyval, std::uint32_t unicode, bool ctrlDown, bool altDown) {
  if (keyval == GDK_KEY_Shift_L || keyval == GDK_KEY_Shift_R) return false;
  if (keyval == GDK_KEY_Escape) return true;
  // Comes before the tests for Tab, Return and Backspace, so Ctrl+Tab and Alt+Return are
  // accelerators though the bare keys are not.
  if (ctrlDown || altDown) return true;
  // Keys that type a character (space and Tab included, as on Windows) are
  // the page's; Return, Backspace and the like are not characters here.
  if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab) return false;
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_BackSpace)
    return false;
  // F5 has no character and counts; a letter or the space bar has one and does not.
  return unicode == 0;
}

}  // namespace engine
