// Key translation and text conversion of the Linux engine, without a display.
#include "EngineCommon.h"
#include "KeyMap.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace {

using namespace engine;

// Letters give the capital's code in either case, and left and right modifiers share one code. A
// keypad arrow equals the plain arrow, while keypad 5 keeps its own code. A dead key has no code
// and gives 0.
TEST(KeyMap, KeyvalsMapToWindowsVirtualKeys) {
  struct TCase {
    unsigned Keyval;
    UINT Vk;
  } cases[] = {
      {GDK_KEY_a, 'A'},           {GDK_KEY_Z, 'Z'},         {GDK_KEY_7, '7'},
      {GDK_KEY_F1, 0x70},         {GDK_KEY_F12, 0x7B},      {GDK_KEY_Escape, 0x1B},
      {GDK_KEY_Return, 0x0D},     {GDK_KEY_Tab, 0x09},      {GDK_KEY_ISO_Left_Tab, 0x09},
      {GDK_KEY_Left, 0x25},       {GDK_KEY_KP_Down, 0x28},  {GDK_KEY_Delete, 0x2E},
      {GDK_KEY_Control_R, 0x11},  {GDK_KEY_Alt_L, 0x12},    {GDK_KEY_KP_5, 0x65},
      {GDK_KEY_KP_Add, 0x6B},     {GDK_KEY_minus, 0xBD},    {GDK_KEY_bracketleft, 0xDB},
      {GDK_KEY_dead_acute, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keyval);
    EXPECT_EQ(VirtualKeyFromKeyval(c.Keyval), c.Vk);
  }
}

// For the plain keys here the scan code is the keycode less 8: 38 - 8 = 30, which is 0x1E. The
// extended keys do not follow that: 111 gives 0x48 with the flag set.
TEST(KeyMap, HardwareKeycodesGiveSetOneScanCodes) {
  struct TCase {
    unsigned Keycode;
    UINT32 Scan;
    bool Extended;
  } cases[] = {
      {9, 0x01, false},    // Escape
      {38, 0x1E, false},   // A
      {71, 0x3F, false},   // F5
      {105, 0x1D, true},   // right Ctrl
      {111, 0x48, true},   // Up
      {119, 0x53, true},   // Delete
      {3, 0, false},       // below the keycode range
      {250, 0, false},     // unknown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keycode);
    const TScanCode scan = ScanCodeFromHardwareKeycode(c.Keycode);
    EXPECT_EQ(scan.Code, c.Scan);
    EXPECT_EQ(scan.Extended, c.Extended);
  }
}

// The low word is a repeat count of 1 and the scan code starts at bit 16, so 0x1E gives
// 0x001E0001. The extended flag adds bit 24, and the three arguments after it add bits 29, 30 and
// 31 in turn.
TEST(KeyMap, LParamCarriesScanCodeAndStateBits) {
  EXPECT_EQ(static_cast<unsigned>(BuildKeyLParam({0x1E, false}, false, false, false)), 0x001E0001u);
  EXPECT_EQ(static_cast<unsigned>(BuildKeyLParam({0x48, true}, false, false, false)), 0x01480001u);
  EXPECT_EQ(static_cast<unsigned>(BuildKeyLParam({0x1E, false}, true, false, false)), 0x201E0001u);
  EXPECT_EQ(static_cast<unsigned>(BuildKeyLParam({0x1E, false}, false, true, false)), 0x401E0001u);  // repeat
  EXPECT_EQ(static_cast<unsigned>(BuildKeyLParam({0x1E, false}, false, true, true)), 0xC01E0001u);   // release
}

// The character value alone does not decide: Escape (27) is an accelerator but Return (13) and Tab
// (9) are not. A modifier key pressed by itself is none either, even with Ctrl held.
TEST(KeyMap, AcceleratorsAreModifiedOrNonCharacterKeys) {
  struct TCase {
    unsigned Keyval;
    std::uint32_t Unicode;
    bool Ctrl, Alt, Expected;
  } cases[] = {
      {GDK_KEY_a, 'a', false, false, false}, {GDK_KEY_a, 'a', true, false, true},
      {GDK_KEY_a, 'a', false, true, true},   {GDK_KEY_F5, 0, false, false, true},
      {GDK_KEY_Escape, 27, false, false, true}, {GDK_KEY_Shift_L, 0, true, false, false},
      {GDK_KEY_Return, 13, false, false, false}, {GDK_KEY_Tab, 9, false, false, false},
      {GDK_KEY_Left, 0, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keyval);
    EXPECT_EQ(IsAcceleratorKey(c.Keyval, c.Unicode, c.Ctrl, c.Alt), c.Expected);
  }
}

TEST(TextConversion, RoundTripsAndReplacesBrokenInput) {
  const WString samples[] = {u"", u"plain", u"\u00e9\u4e2d", u"emoji \U0001F600 end"};
  // The samples cover empty text, one-, two- and three-byte sequences, and a surrogate pair.
  for (const auto& text : samples) EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
  const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
  // The lone surrogate becomes U+FFFD, three bytes in UTF-8. The literal is split because "b"
  // would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(ToUtf8(lone), "a\xEF\xBF\xBD" "b");
  // A lead byte without its continuation costs one U+FFFD and the "(" after it survives. The
  // cut-off four-byte sequence at the end also gives one, not three.
  EXPECT_EQ(ToUtf16(std::string("x\xC3(\xF0\x9F\x98")), WString(u"x\uFFFD(\uFFFD"));
  EXPECT_EQ(ToUtf16(std::string("\xED\xA0\x80")), WString(u"\uFFFD\uFFFD\uFFFD"));  // an encoded surrogate: three maximal subparts
  // Null converts to empty text. The cast gives the argument the pointer type that selects this
  // overload.
  EXPECT_EQ(ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
}

}  // namespace
