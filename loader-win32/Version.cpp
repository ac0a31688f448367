#include "Version.h"

namespace loader {

std::optional<TVersion> ParseVersion(std::wstring_view text, bool allowChannel) {
  TVersion version{};
  std::size_t at = 0;
  for (std::size_t part = 0; part < version.size(); ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != L'.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
      value = value * 10 + static_cast<std::uint64_t>(text[at] - L'0');
      // Tested after each digit, so the 64-bit value stays below 43 billion and cannot wrap;
      // 4294967296 is refused.
      if (value > UINT32_MAX) return std::nullopt;
      ++at;
    }
    if (at == start) return std::nullopt;
    version[part] = static_cast<std::uint32_t>(value);
  }
  if (at == text.size()) return version;
  if (allowChannel && text[at] == L' ') return version;
  return std::nullopt;
}

int CompareVersions(const TVersion& a, const TVersion& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace loader
