#pragma once
// The escapes the layers write into pages and scripts: one rule each, for every text unit.

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

#include "Unicode.h"

namespace text {

namespace detail {
template <class T>
struct SameType {
  using Type = T;
};
}  // namespace detail

// Appends `text` as a JSON string, quotes included, that may also stand as a string literal
// anywhere in a script, inside an HTML script element too: a quote and a backslash get a
// backslash; controls, "<", ">", "&" and the line and paragraph separators (line ends to
// JavaScript before ES2019) become \u escapes. Every other unit stays as it is, so the text
// keeps its encoding: UTF-8 bytes in char, UTF-16 units otherwise.
template <class Unit>
void AppendJsonQuoted(std::basic_string<Unit>& out,
                      typename detail::SameType<std::basic_string_view<Unit>>::Type text) {
  using UnitValue = std::make_unsigned_t<Unit>;
  out.push_back(Unit('"'));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const UnitValue c = static_cast<UnitValue>(text[i]);
    if constexpr (sizeof(Unit) == 1) {
      // U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9.
      if (c == 0xE2 && i + 2 < text.size() && static_cast<UnitValue>(text[i + 1]) == 0x80 &&
          (static_cast<UnitValue>(text[i + 2]) & 0xFE) == 0xA8) {
        AppendUnicodeEscape(out, static_cast<std::uint16_t>(0x2028 + (static_cast<UnitValue>(text[i + 2]) - 0xA8)));
        i += 2;
        continue;
      }
    }
    if (c == '"' || c == '\\') {
      out.push_back(Unit('\\'));
      out.push_back(text[i]);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029) {
      AppendUnicodeEscape(out, static_cast<std::uint16_t>(c));
    } else {
      out.push_back(text[i]);
    }
  }
  out.push_back(Unit('"'));
}

inline std::string JsonQuoted(std::string_view utf8) {
  std::string out;
  AppendJsonQuoted(out, utf8);
  return out;
}
inline std::u16string JsonQuoted(std::u16string_view utf16) {
  std::u16string out;
  AppendJsonQuoted(out, utf16);
  return out;
}
#if WCHAR_MAX <= 0xFFFF
inline std::wstring JsonQuoted(std::wstring_view utf16) {
  std::wstring out;
  AppendJsonQuoted(out, utf16);
  return out;
}
#endif

// `utf8` safe as HTML element text and as a quoted attribute value: & < > " and ' become
// &amp; &lt; &gt; &quot; and &#39;; every other byte stays as it is.
std::string HtmlEscaped(std::string_view utf8);

}  // namespace text
