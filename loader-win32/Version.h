#pragma once
// Runtime version texts: four dot-separated decimal numbers ("120.0.2210.91"), optionally
// followed by a blank and a channel name ("121.0.2277.4 beta"), which carries no weight.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace loader {

using TVersion = std::array<std::uint32_t, 4>;

// The version a text names; none when it is not one. With `allowChannel` false the text must
// be the bare version (a folder name), else a blank and anything may follow it.
std::optional<TVersion> ParseVersion(std::wstring_view text, bool allowChannel = true);

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`.
int CompareVersions(const TVersion& a, const TVersion& b);

// The oldest runtime the loader hands over to; older installations do not count.
inline constexpr TVersion kMinimumRuntimeVersion = {86, 0, 616, 0};

}  // namespace loader
