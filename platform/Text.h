#pragma once
// Host text is UTF-16, as the web runtime's is. On Windows the unit is wchar_t; elsewhere char16_t.

#include <string>
#include <string_view>

#include "text/Unicode.h"

namespace platform {

#ifdef _WIN32
using Char = wchar_t;
#define UTF16(literal) L##literal
#else
using Char = char16_t;
#define UTF16(literal) u##literal
#endif
using String = std::basic_string<Char>;
using StringView = std::basic_string_view<Char>;

// UTF-8 to host text and back, by the shared rules: ill-formed input becomes U+FFFD.
inline String FromUtf8(std::string_view utf8) { return text::Utf8ToUtf16<Char>(utf8); }
inline std::string ToUtf8(StringView host) { return text::Utf16ToUtf8(host); }
// ASCII-only literal text; every byte must be below 0x80.
inline String FromAscii(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

}  // namespace platform
