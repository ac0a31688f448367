#include "Unicode.h"

#include "Ascii.h"

namespace text {
namespace {

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes UTF-8 into `out` (or only counts when it is null). The well-formed sequences are those
// of the standard's table: after the lead byte every byte is 80..BF, except that the second byte
// is narrowed after E0 (A0..BF), ED (80..9F), F0 (90..BF) and F4 (80..8F), which rules out
// overlong forms, surrogates and values above U+10FFFF. A sequence that breaks off yields one
// U+FFFD for what it had so far, and decoding resumes at the byte that broke it.
template <class Unit>
std::size_t Decode(std::string_view utf8, Unit* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t written = 0;
  auto emit = [&](char32_t unit) {
    if (out) out[written] = static_cast<Unit>(unit);
    ++written;
  };
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i++];
    if (lead < 0x80) {
      emit(lead);
      continue;
    }
    int trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2, cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3, cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      emit(kReplacementCharacter);  // 80..C1 and F5..FF start nothing
      continue;
    }
    bool complete = true;
    for (int k = 0; k < trail; ++k) {
      if (i >= n || p[i] < low || p[i] > high) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (p[i++] & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (!complete) {
      emit(kReplacementCharacter);
    } else if (cp < 0x10000) {
      emit(cp);
    } else {
      emit(0xD800 + ((cp - 0x10000) >> 10));
      emit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return written;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

template <class Unit>
std::string Encode(std::basic_string_view<Unit> utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = static_cast<std::uint16_t>(utf16[i]);
    if (IsHighSurrogate(unit) && i + 1 < utf16.size()) {
      const char32_t next = static_cast<std::uint16_t>(utf16[i + 1]);
      if (IsLowSurrogate(next)) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacementCharacter : unit);
  }
  return out;
}

}  // namespace

std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out) { return Decode(utf8, out); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return Encode(utf16); }

#if WCHAR_MAX <= 0xFFFF
std::size_t Utf8ToUtf16(std::string_view utf8, wchar_t* out) { return Decode(utf8, out); }
std::string Utf16ToUtf8(std::wstring_view utf16) { return Encode(utf16); }
#endif

std::array<char, 6> UnicodeEscape(std::uint16_t unit) {
  const char* hex = kLowerHexDigits;
  return {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
}

}  // namespace text
