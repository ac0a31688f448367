#pragma once
// Host text is UTF-16, as the web runtime's is. On Windows the unit is wchar_t; elsewhere char16_t.

#include <string>
#include <string_view>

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

// UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per maximal bad subsequence.
String FromUtf8(std::string_view utf8);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(StringView text);
// ASCII-only literal text; every byte must be below 0x80.
String FromAscii(std::string_view ascii);

}  // namespace platform
