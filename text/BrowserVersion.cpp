/*
 * Turns a version text into four numbers and orders two such arrays. One template parses both
 * character types, and the pointer overloads parse both texts before the array overload compares
 * them.
 */
#include "BrowserVersion.h"

namespace text {
namespace {

template <class Unit>
std::optional<TBrowserVersion> Parse(std::basic_string_view<Unit> text, bool allowChannel) {
  TBrowserVersion version{};
  std::size_t at = 0;
  for (std::size_t part = 0; part < version.size(); ++part) {
    if (part > 0) {
      if (at == text.size() || text[at] != Unit('.')) break;
      ++at;
    }
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= Unit('0') && text[at] <= Unit('9')) {
      value = value * 10 + static_cast<std::uint64_t>(text[at] - Unit('0'));
      // Tested after each digit, so the value is below 2^32 before the next multiplication and
      // cannot wrap: 4294967296 is refused at its last digit.
      if (value > UINT32_MAX) return std::nullopt;
      ++at;
    }
    // Refuses a part without digits, as in "", "1." or "1..2".
    if (at == start) return std::nullopt;
    version[part] = static_cast<std::uint32_t>(value);
  }
  // Units left over after the last part decide here: "1.2-x" and "1.2.3.4.5" both fail.
  if (at == text.size()) return version;
  if (allowChannel && text[at] == Unit(' ')) return version;
  return std::nullopt;
}

template <class Unit>
std::optional<int> Compare(const Unit* a, const Unit* b) {
  if (!a || !b) return std::nullopt;
  const auto first = Parse(std::basic_string_view<Unit>(a), true);
  const auto second = Parse(std::basic_string_view<Unit>(b), true);
  if (!first || !second) return std::nullopt;
  return CompareBrowserVersions(*first, *second);
}

}  // namespace

std::optional<TBrowserVersion> ParseBrowserVersion(std::u16string_view text, bool allowChannel) {
  return Parse(text, allowChannel);
}

int CompareBrowserVersions(const TBrowserVersion& a, const TBrowserVersion& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The first differing part decides, as a number: 2.9 is older than 2.44.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

std::optional<int> CompareBrowserVersions(const char16_t* a, const char16_t* b) { return Compare(a, b); }

#if WCHAR_MAX <= 0xFFFF
std::optional<TBrowserVersion> ParseBrowserVersion(std::wstring_view text, bool allowChannel) {
  return Parse(text, allowChannel);
}

std::optional<int> CompareBrowserVersions(const wchar_t* a, const wchar_t* b) { return Compare(a, b); }
#endif

}  // namespace text
