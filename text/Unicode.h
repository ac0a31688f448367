#pragma once
// UTF-8 <-> UTF-16 conversion and the \uXXXX escape: the one place these rules live, shared by
// the windowing layer, the browser control and the Linux engine, so that every layer turns the
// same bytes into the same text.
//
// Ill-formed input never makes a conversion fail. Each maximal subpart of an ill-formed UTF-8
// sequence (the longest start of a well-formed sequence, or else a single byte) becomes one
// U+FFFD, the practice the Unicode Standard recommends; an unpaired surrogate in UTF-16 becomes
// one U+FFFD too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

namespace text {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// Writes the UTF-16 form of `utf8` to `out`, which must have room for utf8.size() units (never
// more are needed); a null `out` only counts. Returns the number of units.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
std::string Utf16ToUtf8(std::u16string_view utf16);
#if WCHAR_MAX <= 0xFFFF
// Where wchar_t is a UTF-16 unit (Windows).
std::size_t Utf8ToUtf16(std::string_view utf8, wchar_t* out);
std::string Utf16ToUtf8(std::wstring_view utf16);
#endif

// The UTF-16 form of `utf8` in a string of `Unit` (char16_t, or wchar_t where that is 16 bits).
template <class Unit = char16_t>
std::basic_string<Unit> Utf8ToUtf16(std::string_view utf8) {
  std::basic_string<Unit> out(utf8.size(), Unit());
  out.resize(Utf8ToUtf16(utf8, out.data()));
  return out;
}

// The six characters that stand for one UTF-16 unit in JSON and JavaScript text: a backslash,
// "u" and four lower-case hexadecimal digits.
std::array<char, 6> UnicodeEscape(std::uint16_t unit);

template <class String>
void AppendUnicodeEscape(String& out, std::uint16_t unit) {
  for (char c : UnicodeEscape(unit)) out.push_back(static_cast<typename String::value_type>(c));
}

}  // namespace text
