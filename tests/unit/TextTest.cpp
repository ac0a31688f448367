// The shared text rules: UTF-8 <-> UTF-16, ASCII case and hex digits, the escapes for scripts and
// markup, the XDG base-folder rule and browser versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/Ascii.h"
#include "text/BrowserVersion.h"
#include "text/Escapes.h"
#include "text/Unicode.h"
#include "text/XdgFolders.h"

namespace {

// One of these in an expected list stands for one maximal subpart, not for one bad byte: F1 80 80
// cut off by E1 gives a single unit.
constexpr char16_t R = text::kReplacementCharacter;

// One row serves both the conversion to char16_t and, where wide characters have 16 bits, the one
// to wchar_t.
struct TDecodeCase {
  const char* Name;
  // Built from a literal, which ends at its first NUL, so the row that starts with a NUL passes
  // its length of 8 explicitly.
  std::string Bytes;
  // In UTF-16 units, so a character beyond U+FFFF takes two entries: F0 90 80 80 is listed as
  // D800, DC00.
  std::u16string Expected;
};

// The Unicode Standard's own examples of U+FFFD substitution of maximal subparts (chapter 3,
// "U+FFFD Substitution of Maximal Subparts"), then the edges of every narrowed second byte and
// of truncation.
const TDecodeCase kDecodeCases[] = {
    {"standard: use of U+FFFD in UTF-8 conversion", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
    {"standard: non-shortest forms", "\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", {R, R, R, R, R, R, R, R, u'A'}},
    {"standard: encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", {R, R, R, R, R, R, R, R, u'A'}},
    {"standard: other ill-formed sequences", "\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", {R, R, R, R, R, u'A', R, R, u'B'}},
    {"standard: truncated sequences", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", {R, R, R, R, u'A'}},
    {"C0 80, an overlong NUL", "\xC0\x80", {R, R}},
    {"C1 is never a lead", "\xC1\xBF", {R, R}},
    {"F5 to F7 lead nothing", "\xF5\x80\x80\x80\xF6\xF7", {R, R, R, R, R, R}},
    {"F8 to FF lead nothing", "\xF8\x88\x80\x80\x80\xFE\xFF", {R, R, R, R, R, R, R}},
    {"E0 needs A0 or more", "\xE0\x9F\xBF\xE0\xA0\x80", {R, R, R, 0x0800}},
    {"ED stops at 9F", "\xED\x9F\xBF\xED\xA0", {0xD7FF, R, R}},
    {"F0 needs 90 or more", "\xF0\x8F\xBF\xBF\xF0\x90\x80\x80", {R, R, R, R, 0xD800, 0xDC00}},
    {"F4 stops at 8F", "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80", {0xDBFF, 0xDFFF, R, R, R, R}},
    {"a sequence cut off by the end", "a\xF0\x9F\x98", {u'a', R}},
    {"a sequence cut off by an ASCII byte", "x\xC3(\xE2\x82z", {u'x', R, u'(', R, u'z'}},
    {"a sequence cut off by a new lead", "\xE2\x82\xE2\x82\xAC", {R, 0x20AC}},
    {"well-formed text of every length", "A\xC2\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {u'A', 0x00A9, 0x20AC, 0xD83D, 0xDE00}},
    {"NUL and the end of the planes", std::string("\0\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 8), {0, 0xFFFF, 0xDBFF, 0xDFFF}},
    {"a replacement character in the input stays one", "\xEF\xBF\xBD", {R}},
    {"nothing", "", {}},
};

// In the first row F1 80 80 is cut off by E1, E1 80 by C2 and C2 by the letter b. That makes three
// replacements, and each byte that cut a sequence off is then read afresh, so no valid character
// is swallowed.
TEST(Utf8ToUtf16, ReplacesEachMaximalSubpartOfIllFormedInput) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(text::Utf8ToUtf16(c.Bytes), c.Expected);
    // Counting gives the same length as writing, and never more units than bytes.
    EXPECT_EQ(text::Utf8ToUtf16(c.Bytes, static_cast<char16_t*>(nullptr)), c.Expected.size());
    // A caller may therefore size a buffer by the byte count. ASCII is the densest valid text with
    // one unit a byte, four bytes give two units, and a replaced subpart covers at least one byte.
    EXPECT_LE(c.Expected.size(), c.Bytes.size());
  }
}

// The four-byte character gives a surrogate pair and the cut-off C3 gives one replacement, so the
// count is 2 + 1 = 3.
TEST(Utf8ToUtf16, WritesNoMoreThanItCounts) {
  const std::string bytes = "\xF0\x9F\x98\x80\xC3";
  // The filler shows where writing stopped, since a unit written past the count would overwrite a
  // mark.
  char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(text::Utf8ToUtf16(bytes, buffer), 3u);
  // Four units are compared although three are written: the fourth must still be the filler, so no
  // terminating NUL is added either.
  EXPECT_EQ(std::u16string(buffer, 4), (std::u16string{0xD83D, 0xDE00, R, u'#'}));
}

// A high surrogate is replaced only if the very next unit is not a low one. In D83D D83D DE00 the
// first is replaced and the second still pairs, giving EF BF BD and then F0 9F 98 80.
TEST(Utf16ToUtf8, EncodesPairsAndReplacesUnpairedSurrogates) {
  const struct {
    const char* Name;
    std::u16string Units;
    // Some literals are split before the letter b because b is a hex digit and would otherwise be
    // read as part of the escape in front of it.
    std::string Expected;
  } cases[] = {
      {"every length", {u'A', 0x00A9, 0x20AC, 0xD83D, 0xDE00}, "A\xC2\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a lone high surrogate", {u'a', 0xD800, u'b'}, "a\xEF\xBF\xBD" "b"},
      {"a lone low surrogate", {0xDC00, u'b'}, "\xEF\xBF\xBD" "b"},
      {"a high surrogate at the end", {u'a', 0xDBFF}, "a\xEF\xBF\xBD"},
      {"two high surrogates, then a low one", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low before high", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL and U+FFFF", {0, 0xFFFF}, std::string("\0\xEF\xBF\xBF", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(text::Utf16ToUtf8(c.Units), c.Expected);
  }
}

// This holds for well-formed text only: a lone surrogate becomes U+FFFD on the way out and cannot
// come back.
TEST(Utf16ToUtf8, RoundTripsWellFormedText) {
  for (const std::u16string sample : {u"", u"plain", u"\u00e9\u4e2d", u"emoji \U0001F600 end", u"\U0010FFFF"}) {
    EXPECT_EQ(text::Utf8ToUtf16(text::Utf16ToUtf8(sample)), sample);
  }
}

#if WCHAR_MAX <= 0xFFFF
// Compiled only where a wide character has 16 bits and so holds exactly one UTF-16 unit. With
// wider ones the unit-by-unit comparison below would mean nothing.
TEST(Utf8ToUtf16, GivesTheSameUnitsAsWideCharacters) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.Name);
    const std::wstring wide = text::Utf8ToUtf16<wchar_t>(c.Bytes);
    EXPECT_EQ(std::u16string(wide.begin(), wide.end()), c.Expected);
    EXPECT_EQ(text::Utf16ToUtf8(wide), text::Utf16ToUtf8(c.Expected));
  }
}
#endif

// The value is one UTF-16 unit, not a code point, so half of a surrogate pair such as D83E is
// escaped by itself.
TEST(UnicodeEscape, IsABackslashUAndFourLowerCaseDigits) {
  const struct {
    std::uint16_t Unit;
    const char* Expected;
  } cases[] = {{0x0000, "\\u0000"}, {0x001F, "\\u001f"}, {0x003C, "\\u003c"}, {0x202E, "\\u202e"},
               {0xD83E, "\\ud83e"}, {0xFFFF, "\\uffff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    // The text starts non-empty to show that the escape is added behind what is there and does not
    // replace it.
    std::string narrow = "x";
    text::AppendUnicodeEscape(narrow, c.Unit);
    EXPECT_EQ(narrow, std::string("x") + c.Expected);
    std::u16string wide;
    text::AppendUnicodeEscape(wide, c.Unit);
    EXPECT_EQ(text::Utf16ToUtf8(wide), c.Expected);
  }
}

TEST(Ascii, ReadsHexDigitsAndChangesOnlyAsciiLetters) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The first 16 positions are their own values. The capitals follow at positions 16 to 21, so
    // 'A' gives 16 - 6 = 10 and 'F' gives 21 - 6 = 15.
    const int expected = i < 16 ? static_cast<int>(i) : static_cast<int>(i) - 6;
    EXPECT_EQ(text::HexDigitValue(digits[i]), expected) << digits[i];
    EXPECT_EQ(text::HexDigitValue(static_cast<char16_t>(digits[i])), expected) << digits[i];
  }
  // The units just outside each range, a full-width digit and a byte with the high bit set.
  for (const char16_t unit : {u'/', u':', u'@', u'G', u'`', u'g', u' ', char16_t(0xFF10), char16_t(0xFF21),
                              char16_t(0x0130), char16_t(0x0041 + 0x100)}) {
    // 0x0130 and 0x0141 have the low bytes of '0' and 'A', so a lookup that first narrowed the
    // unit to a byte would wrongly accept them.
    EXPECT_EQ(text::HexDigitValue(unit), -1) << static_cast<unsigned>(unit);
  }
  // This is 'A' with the high bit set, and a negative value where char is signed. It must neither
  // be masked to a letter nor used as an index as it stands.
  EXPECT_EQ(text::HexDigitValue('\xC1'), -1);
  // Checked by the compiler, so both the function and the digit table must stay usable in constant
  // expressions.
  static_assert(text::HexDigitValue('F') == 15 && text::kLowerHexDigits[15] == 'f');

  // The signs @ [ ` { sit directly beside the letter ranges. The last two bytes are a capital E
  // with an acute accent in UTF-8, which has to stay as it is.
  EXPECT_EQ(text::ToAsciiLower(std::string("AZaz@[`{09 \xC3\x89")), "azaz@[`{09 \xC3\x89");
  EXPECT_EQ(text::ToAsciiUpper(std::string("AZaz@[`{09 \xC3\xA9")), "AZAZ@[`{09 \xC3\xA9");
  // Neither the Turkish dotted I nor the Kelvin sign, which full case rules fold to ASCII.
  EXPECT_EQ(text::ToAsciiLower(std::u16string(u"Ab\u0130\u212A")), u"ab\u0130\u212A");
  EXPECT_EQ(text::ToAsciiUpper(std::u16string(u"Ab\u0131\u017F")), u"AB\u0131\u017F");

  using namespace std::string_view_literals;
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase(u"About:BLANK"sv, "about:blank"));
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase(std::string("ABOUT:blank"), "about:blank"));
  // One text is a unit too short and the next a unit too long, so a match of the common part is
  // not enough.
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase(u"about:blan"sv, "about:blank"));
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase(u"about:blank "sv, "about:blank"));
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase(u"\u212Aey"sv, "key"));
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase(std::u16string(), ""));
}

// The same rule in UTF-8 and in UTF-16: each case is the text, then its quoted form.
TEST(Escapes, JsonQuotedIsAStringLiteralSafeInAnyScript) {
  // The table is written in UTF-8 only; the wider forms are converted from it below, so one row
  // checks each unit type. The row of controls gives its length of 6 because it begins with a NUL.
  const struct {
    const char* Name;
    std::string Text;
    std::string Quoted;
  } cases[] = {
      {"plain", "abc", "\"abc\""},
      {"nothing", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", std::string("\0\x01\t\n\r\x1F", 6), "\"\\u0000\\u0001\\u0009\\u000a\\u000d\\u001f\""},
      {"DEL is no control here", "\x7F", "\"\x7F\""},
      {"markup", "</script><!--&", "\"\\u003c/script\\u003e\\u003c!--\\u0026\""},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"their neighbours stay", "\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
      {"the apostrophe and slash stay", "'/", "\"'/\""},
      {"other text stays", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(text::JsonQuoted(c.Text), c.Quoted);
    // The view points into a temporary string that lives until the end of the full expression.
    // Kept in a variable of its own, it would dangle.
    EXPECT_EQ(text::JsonQuoted(std::u16string_view(text::Utf8ToUtf16(c.Text))), text::Utf8ToUtf16(c.Quoted));
#if WCHAR_MAX <= 0xFFFF
    EXPECT_EQ(text::JsonQuoted(std::wstring_view(text::Utf8ToUtf16<wchar_t>(c.Text))),
              text::Utf8ToUtf16<wchar_t>(c.Quoted));
#endif
  }
  // Cut-off separators in UTF-8 and lone surrogates in UTF-16 are passed through as they are.
  EXPECT_EQ(text::JsonQuoted(std::string("\xE2\x80")), "\"\xE2\x80\"");
  // The escape ends at the x, which is no hex digit, so the literal is a lone high surrogate
  // followed by a letter.
  EXPECT_EQ(text::JsonQuoted(std::u16string_view(u"\xD800x")), u"\"\xD800x\"");
  std::u16string appended = u"[";
  text::AppendJsonQuoted(appended, u"<");
  EXPECT_EQ(appended, u"[\"\\u003c\"");
}

// Both kinds of quote are escaped, so the result fits an attribute in either. Characters such as =
// ; ? # and bytes outside ASCII stay, which keeps an address readable.
TEST(Escapes, HtmlEscapedIsSafeAsTextAndAsAQuotedAttribute) {
  EXPECT_EQ(text::HtmlEscaped("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(text::HtmlEscaped("&amp;"), "&amp;amp;");  // not unescaped first
  EXPECT_EQ(text::HtmlEscaped("https://example.test/?a=1;b=\xC3\xA9#f"), "https://example.test/?a=1;b=\xC3\xA9#f");
  EXPECT_EQ(text::HtmlEscaped(""), "");
}

// A value counts only if it begins with a slash; anything else falls back to the home folder
// joined with the given relative path. The join puts in exactly one slash, so "/home/ann/" and "/"
// give no double one.
TEST(XdgBaseFolder, TakesAnAbsoluteValueElseTheDefaultUnderHome) {
  const struct {
    const char* Value;  // null: unset
    const char* Home;
    const char* Expected;
  } cases[] = {
      {"/srv/data", "/home/ann", "/srv/data"},
      {"/", "/home/ann", "/"},
      {nullptr, "/home/ann", "/home/ann/.local/share"},
      {"", "/home/ann", "/home/ann/.local/share"},
      {"relative/data", "/home/ann", "/home/ann/.local/share"},
      {"./data", "/home/ann", "/home/ann/.local/share"},
      {"~/data", "/home/ann", "/home/ann/.local/share"},  // no shell here to expand it
      {nullptr, "/home/ann/", "/home/ann/.local/share"},
      {nullptr, "/", "/.local/share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value : "(unset)");
    // The null test comes first because the unset rows have no character to look at.
    EXPECT_EQ(text::IsValidXdgBaseFolder(c.Value), c.Value && c.Value[0] == '/');
    EXPECT_EQ(text::XdgBaseFolder(c.Value, c.Home, ".local/share"), c.Expected);
  }
}

// Both loaders' CompareBrowserVersions answer from this rule; none stands for E_INVALIDARG.
TEST(BrowserVersion, OrdersVersionsAndRefusesWhatIsNoVersion) {
  // An optional without a value, which compares unequal to any order, including 0 for equal
  // versions.
  constexpr std::optional<int> kNoVersion;
  const struct {
    const char16_t* A;
    const char16_t* B;
    // Compared for equality, so the answer must be exactly -1, 0 or 1 and not just have the right
    // sign.
    std::optional<int> Order;
  } cases[] = {
      {u"120.0.2210.91", u"120.0.2210.91", 0},
      {u"120.0.2210.91", u"120.0.2210.133", -1},  // numbers, not text
      {u"121.0.1.0", u"120.0.2210.91", 1},
      {u"86.0.616.0", u"86.0.615.999", 1},
      {u"0.0.0.0", u"4294967295.0.0.0", -1},
      {u"007.1", u"7.1", 0},
      {u"120.0.2210.91 beta", u"120.0.2210.91", 0},  // the channel carries no weight
      {u"120.0.2210.91 canary", u"120.0.2210.92 dev", -1},
      {u"1.0.0.0 ", u"1", 0},
      // WebKit's three numbers: a number left out counts as 0.
      {u"2.50.6", u"2.9", 1},
      {u"2.44.1", u"2.44.1.0", 0},
      {u"2.44", u"2.44.0.1", -1},
      {u"3", u"2.99.99.99", 1},
      {u"", u"1.0.0.0", kNoVersion},
      {u"1.0.0.0.0", u"1.0.0.0", kNoVersion},
      {u"1..0.0", u"1.0.0.0", kNoVersion},
      {u"1.0.", u"1.0.0.0", kNoVersion},
      {u".1", u"1.0.0.0", kNoVersion},
      {u"1.0.0.x", u"1.0.0.0", kNoVersion},
      {u"1.0.0.0beta", u"1.0.0.0", kNoVersion},
      {u"1.0.0.0\tbeta", u"1.0.0.0", kNoVersion},
      {u" 1.0.0.0", u"1.0.0.0", kNoVersion},
      {u"-1.0.0.0", u"1.0.0.0", kNoVersion},
      {u"+1.0.0.0", u"1.0.0.0", kNoVersion},
      {u"4294967296.0.0.0", u"1.0.0.0", kNoVersion},
      {u"99999999999999999999.0", u"1.0.0.0", kNoVersion},
      {u"\uff11.0.0.0", u"1.0.0.0", kNoVersion},  // a full-width digit is no digit
      {u"1.0.0.0", u"garbage", kNoVersion},
      {nullptr, u"1.0.0.0", kNoVersion},
  };
  for (const auto& c : cases) {
    // The null row needs a text of its own for the trace, as there are no units to convert. B is
    // never null in this table.
    const std::string a = c.A ? text::Utf16ToUtf8(c.A) : "(null)";
    SCOPED_TRACE(a + " vs " + text::Utf16ToUtf8(c.B));
    EXPECT_EQ(text::CompareBrowserVersions(c.A, c.B), c.Order);
    // Swapping the two must negate the order, and text that is no version must be refused in
    // either place. For 120.0.2210.91 against 120.0.2210.133 the results are -1 and then 1.
    EXPECT_EQ(text::CompareBrowserVersions(c.B, c.A), c.Order ? std::optional<int>(-*c.Order) : kNoVersion);
#if WCHAR_MAX <= 0xFFFF
    const std::wstring wideA = c.A ? std::wstring(c.A, c.A + std::char_traits<char16_t>::length(c.A)) : L"";
    const std::wstring wideB(c.B, c.B + std::char_traits<char16_t>::length(c.B));
    // The null is passed on as null, since the empty wide string made for it above would test a
    // different input.
    EXPECT_EQ(text::CompareBrowserVersions(c.A ? wideA.c_str() : nullptr, wideB.c_str()), c.Order);
#endif
  }
}

// The flag says whether a channel may follow the numbers. Without it even a single trailing space
// is refused, while numbers left out still count as 0.
TEST(BrowserVersion, AFolderNameIsTheBareVersion) {
  EXPECT_EQ(text::ParseBrowserVersion(u"120.0.2210.91", false), (text::TBrowserVersion{120, 0, 2210, 91}));
  EXPECT_EQ(text::ParseBrowserVersion(u"2.44", false), (text::TBrowserVersion{2, 44, 0, 0}));
  EXPECT_EQ(text::ParseBrowserVersion(u"120.0.2210.91 beta", true), (text::TBrowserVersion{120, 0, 2210, 91}));
  EXPECT_EQ(text::ParseBrowserVersion(u"120.0.2210.91 beta", false), std::nullopt);
  EXPECT_EQ(text::ParseBrowserVersion(u"120.0.2210.91 ", false), std::nullopt);
  EXPECT_EQ(text::ParseBrowserVersion(u"current", false), std::nullopt);
}

#ifndef _WIN32
TEST(XdgBaseFolder, ReadsTheEnvironmentAsItIsNow) {
  const char* savedHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointer that getenv returned. Later
  // that pointer is only tested for null.
  const std::string home = savedHome ? savedHome : "";
  setenv("HOME", "/home/xdg-test", 1);
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  setenv("XDG_CONFIG_HOME", "relative-config", 1);
  EXPECT_EQ(text::XdgDataHome(), "/srv/data");
  // The configured value is relative, so it is passed over and the default under the HOME set
  // above applies.
  EXPECT_EQ(text::XdgConfigHome(), "/home/xdg-test/.config");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(text::XdgDataHome(), "/home/xdg-test/.local/share");
  // Without $HOME, the user database names the home folder.
  unsetenv("HOME");
  // The folder depends on the machine, so only its form is checked: not empty and absolute.
  EXPECT_FALSE(text::HomeFolder().empty());
  EXPECT_EQ(text::HomeFolder()[0], '/');
  unsetenv("XDG_CONFIG_HOME");
  // HOME is put back only if it was set at the start; otherwise it stays unset.
  if (savedHome) setenv("HOME", home.c_str(), 1);
}
#endif

}  // namespace
