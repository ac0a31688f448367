#pragma once
// ASCII rules for text of any unit (char, char16_t, wchar_t): hexadecimal digits and letter case.
// Only A-Z and a-z have a case here; every other unit, ASCII or not, stays as it is.

#include <string>
#include <string_view>
#include <type_traits>

namespace text {

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// The value of a hexadecimal digit of either case; -1 for any other unit.
template <class Unit>
constexpr int HexDigitValue(Unit c) {
  if (c >= Unit('0') && c <= Unit('9')) return static_cast<int>(c - Unit('0'));
  if (c >= Unit('a') && c <= Unit('f')) return static_cast<int>(c - Unit('a')) + 10;
  if (c >= Unit('A') && c <= Unit('F')) return static_cast<int>(c - Unit('A')) + 10;
  return -1;
}

template <class Unit>
constexpr Unit AsciiLower(Unit c) {
  return c >= Unit('A') && c <= Unit('Z') ? static_cast<Unit>(c - Unit('A') + Unit('a')) : c;
}

template <class Unit>
constexpr Unit AsciiUpper(Unit c) {
  return c >= Unit('a') && c <= Unit('z') ? static_cast<Unit>(c - Unit('a') + Unit('A')) : c;
}

template <class Unit>
std::basic_string<Unit> ToAsciiLower(std::basic_string<Unit> text) {
  for (Unit& c : text) c = AsciiLower(c);
  return text;
}

template <class Unit>
std::basic_string<Unit> ToAsciiUpper(std::basic_string<Unit> text) {
  for (Unit& c : text) c = AsciiUpper(c);
  return text;
}

// Whether `text` (a string or string view of any unit) is `ascii` but for the case of ASCII
// letters; `ascii` holds only ASCII.
template <class Text>
bool EqualsIgnoringAsciiCase(const Text& text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(static_cast<std::decay_t<decltype(text[i])>>(ascii[i]))) return false;
  }
  return true;
}

}  // namespace text
