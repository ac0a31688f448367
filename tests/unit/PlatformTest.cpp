// Environment expansion, text conversion and native windows of the windowing layer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "app/HResultText.h"
#include "platform/Forms.h"
#include "platform/System.h"

namespace {

using platform::FromUtf8;
using platform::String;

String Expand(const char* text) {
  const String source = FromUtf8(text);
  const std::uint32_t needed = platform::ExpandEnvironmentStrings(source.c_str(), nullptr, 0);
  String out(needed, u'#');
  EXPECT_EQ(platform::ExpandEnvironmentStrings(source.c_str(), out.data(), needed), needed);
  out.resize(needed - 1);
  return out;
}

TEST(ExpandEnvironmentStrings, FollowsTheWindowsRulesWithOurSeparator) {
  setenv("BV_ONE", "one", 1);
  setenv("BV_PATH", "C:\\Users\\ann", 1);
  setenv("bv_lower", "low", 1);
  unsetenv("BV_UNSET");
  struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%BV_ONE%", "one"},
      {"%bv_one%", "one"},  // names compare without regard to case
      {"%BV_LOWER%", "low"},
      {"%Bv_Lower%", "low"},
      {"%BV_ON%", "%BV_ON%"},  // a name is matched whole, never a part of one
      {"%bv_onex%", "%bv_onex%"},
      {"a%BV_ONE%b%BV_ONE%c", "aonebonec"},
      {"%BV_UNSET%", "%BV_UNSET%"},  // unknown references stay as written
      {"%BV_UNSET%BV_ONE%", "%BV_UNSET%BV_ONE%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%BV_PATH%\\x", "C:/Users/ann/x"},  // backslashes become the separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Expand(c.input), FromUtf8(c.expected));
  }
}

TEST(ExpandEnvironmentStrings, LocalAppDataFallsBackToThePerUserDataFolder) {
  unsetenv("LOCALAPPDATA");
  const char* home = std::getenv("HOME");
  const std::string fallback = std::string(home ? home : "") + "/.local/share/Quorvex/WebView2";
  struct {
    const char* dataHome;  // null: unset
    std::string expected;
  } cases[] = {
      {"/tmp/xdg-data", "/tmp/xdg-data/Quorvex/WebView2"},
      {nullptr, fallback},
      {"", fallback},
      // Relative paths are invalid by the XDG rules and ignored.
      {"relative/data", fallback},
      {"./data", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
    if (c.dataHome) {
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(Expand("%LOCALAPPDATA%\\Quorvex\\WebView2"), FromUtf8(c.expected));
  }
  setenv("LOCALAPPDATA", "/tmp/lad", 1);
  EXPECT_EQ(Expand("%LOCALAPPDATA%\\Q"), u"/tmp/lad/Q");
  unsetenv("LOCALAPPDATA");
}

TEST(IgnoreInvalidUserFolders, UnsetsRelativeBaseFoldersOnly) {
  setenv("XDG_DATA_HOME", "rel/data", 1);
  setenv("XDG_CACHE_HOME", "/abs/cache", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("XDG_STATE_HOME", "./state", 1);
  platform::IgnoreInvalidUserFolders();
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), nullptr);
  EXPECT_STREQ(std::getenv("XDG_CACHE_HOME"), "/abs/cache");
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), nullptr);  // empty is not an absolute path either
  EXPECT_EQ(std::getenv("XDG_STATE_HOME"), nullptr);
  unsetenv("XDG_CACHE_HOME");
}

TEST(ExpandEnvironmentStrings, ReportsTheSizeWithoutWritingIntoASmallBuffer) {
  setenv("BV_ONE", "one", 1);
  const String source = u"x%BV_ONE%";
  char16_t small[3] = {u'#', u'#', u'#'};
  EXPECT_EQ(platform::ExpandEnvironmentStrings(source.c_str(), small, 3), 5u);
  EXPECT_EQ(small[0], u'#');
}

TEST(Text, Utf8RoundTripKeepsNonBmpCharactersAsPairs) {
  const String text = FromUtf8("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, U+1F600
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[2], 0xD83D);
  EXPECT_EQ(text[3], 0xDE00);
  EXPECT_EQ(platform::ToUtf8(text), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8("\xFF"), String(1, 0xFFFD));
}

TEST(NativeWindows, AControlWhoseHandleMakesItsFormsWindowGetsOneWidget) {
  // Asking for the control's handle makes the form's window first, which makes its children's.
  auto* form = new platform::TForm(nullptr);
  auto* control = new platform::TWinControl(form);
  control->SetParent(form);
  auto* widget = static_cast<GtkWidget*>(control->Handle());
  ASSERT_NE(widget, nullptr);
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(widget)));
  EXPECT_EQ(g_list_length(children), 1u) << "a second, orphaned widget for the same control";
  g_list_free(children);
  // The control goes first, as the form's owned components do; the form's window then takes
  // its children with it and must find no handler of the freed control.
  platform::FreeComponent(control);
  platform::FreeComponent(form);
}

TEST(HResultText, ShowsEightUpperCaseHexDigits) {
  EXPECT_EQ(app::HResultText(static_cast<std::int32_t>(0x80004005)), u"0x80004005");
  EXPECT_EQ(app::HResultText(0), u"0x00000000");
  EXPECT_EQ(app::HResultText(static_cast<std::int32_t>(0x8007000E)), u"0x8007000E");
}

}  // namespace
