#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/Text.h"

namespace app {

// "0x" and the eight upper-case hexadecimal digits of the 32-bit two's-complement value.
inline platform::String HResultText(std::int32_t hr) {
  char digits[11];
  std::snprintf(digits, sizeof digits, "0x%08X", static_cast<std::uint32_t>(hr));
  return platform::FromAscii(digits);
}

}  // namespace app
