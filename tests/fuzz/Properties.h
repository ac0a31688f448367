#pragma once
// What the fuzz targets check, stated apart from the code under test: UTF-16 well-formedness,
// the characters a caption must never carry raw, and a strict reader of JSON string arrays.
// The checks that walk whole texts live in Properties.cpp, built without libFuzzer's coverage:
// they are the judge, not the code under test, and instrumented they cost most of each input's
// time while telling the fuzzer nothing about the code it explores.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Unicode.h"

namespace fuzz {

using Char = char16_t;
using String = std::u16string;
using StringView = std::u16string_view;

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

// Controls, bidirectional formatting and line-breaking separators.
inline bool IsHiding(Char c) {
  const auto u = static_cast<std::uint32_t>(c);
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
         (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool HasUnpairedSurrogate(const String& text);
bool HasHiding(const String& text);

// Whether two texts are the same.
bool Same(const String& a, const String& b);

// Whether `text` begins, or ends, with `part`.
bool StartsWith(const String& text, const String& part);
bool EndsWith(const String& text, const String& part);

// The input's bytes read as UTF-16 units, little-endian; an odd last byte is ignored.
String Units(const std::uint8_t* data, size_t size);

// The pieces of `text` between the separators; one more than there are separators.
std::vector<String> Split(const String& text, Char separator);
std::vector<StringView> SplitViews(StringView text, Char separator);

// A strict reader of ["...", ...] as JsonStringArray writes it: no white space, every escape
// JSON allows. None when the text is not exactly such an array.
std::optional<std::vector<String>> ParseStringArray(const String& json);

// Whether bytes are well-formed UTF-8 (RFC 3629: shortest forms, no surrogates, at most U+10FFFF).
bool IsUtf8(const std::uint8_t* p, size_t n);

}  // namespace fuzz
