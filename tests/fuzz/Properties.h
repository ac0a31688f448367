#pragma once
// What the fuzz targets check, stated apart from the code under test: UTF-16 well-formedness,
// the characters a caption must never carry raw, and a strict reader of JSON string arrays.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "text/Unicode.h"

namespace fuzz {

using Char = char16_t;
using String = std::u16string;

// Stops the run with a message; libFuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}
inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

inline bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

inline bool HasUnpairedSurrogate(const String& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i])) {
      if (i + 1 < text.size() && IsLow(text[i + 1])) {
        ++i;
        continue;
      }
      return true;
    }
    if (IsLow(text[i])) return true;
  }
  return false;
}

// Controls, bidirectional formatting and line-breaking separators.
inline bool IsHiding(Char c) {
  const auto u = static_cast<std::uint32_t>(c);
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
         (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

inline bool HasHiding(const String& text) {
  for (Char c : text) {
    if (IsHiding(c)) return true;
  }
  return false;
}

// The input's bytes read as UTF-16 units, little-endian; an odd last byte is ignored.
inline String Units(const std::uint8_t* data, size_t size) {
  String text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<Char>(data[i] | (data[i + 1] << 8)));
  return text;
}

// A strict reader of ["...", ...] as JsonStringArray writes it: no white space, every escape
// JSON allows. None when the text is not exactly such an array.
inline std::optional<std::vector<String>> ParseStringArray(const String& json) {
  size_t i = 0;
  auto at = [&](Char c) { return i < json.size() && json[i] == c; };
  auto hex = [&](size_t from) -> int {
    int value = 0;
    for (size_t k = from; k < from + 4; ++k) {
      if (k >= json.size()) return -1;
      const Char c = json[k];
      int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  std::vector<String> items;
  if (!at('[')) return std::nullopt;
  ++i;
  if (at(']')) return ++i == json.size() ? std::optional(items) : std::nullopt;
  for (;;) {
    if (!at('"')) return std::nullopt;
    ++i;
    String item;
    for (;;) {
      if (i >= json.size()) return std::nullopt;
      const Char c = json[i++];
      if (c == '"') break;
      if (static_cast<std::uint32_t>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        item.push_back(c);
        continue;
      }
      if (i >= json.size()) return std::nullopt;
      const Char e = json[i++];
      switch (e) {
        case '"': item.push_back('"'); break;
        case '\\': item.push_back('\\'); break;
        case '/': item.push_back('/'); break;
        case 'b': item.push_back('\b'); break;
        case 'f': item.push_back('\f'); break;
        case 'n': item.push_back('\n'); break;
        case 'r': item.push_back('\r'); break;
        case 't': item.push_back('\t'); break;
        case 'u': {
          const int value = hex(i);
          if (value < 0) return std::nullopt;
          item.push_back(static_cast<Char>(value));
          i += 4;
          break;
        }
        default: return std::nullopt;
      }
    }
    items.push_back(item);
    if (at(',')) {
      ++i;
      continue;
    }
    if (!at(']')) return std::nullopt;
    ++i;
    return i == json.size() ? std::optional(items) : std::nullopt;
  }
}

// Whether bytes are well-formed UTF-8 (RFC 3629: shortest forms, no surrogates, at most U+10FFFF).
inline bool IsUtf8(const std::uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    size_t len;
    std::uint32_t cp;
    if (b < 0x80) { ++i; continue; }
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace fuzz
