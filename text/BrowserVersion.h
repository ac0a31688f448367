#pragma once
// Browser version texts, as both loaders' CompareBrowserVersions read them: one to four decimal
// numbers parted by dots ("120.0.2210.91", or WebKit's "2.44.1"), each below 2^32, optionally
// followed by a blank and a channel name ("121.0.2277.4 beta"), which carries no weight. A number
// left out counts as 0, so "2.44" and "2.44.0.0" name the same version.

#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string_view>

namespace text {

using TBrowserVersion = std::array<std::uint32_t, 4>;

// The version `text` names; none when it names none. With `allowChannel` false the text must be
// the bare version (a folder name), else a blank and anything may follow it.
std::optional<TBrowserVersion> ParseBrowserVersion(std::u16string_view text, bool allowChannel = true);
#if WCHAR_MAX <= 0xFFFF
std::optional<TBrowserVersion> ParseBrowserVersion(std::wstring_view text, bool allowChannel = true);
#endif

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`.
int CompareBrowserVersions(const TBrowserVersion& a, const TBrowserVersion& b);

// The same for two zero-terminated texts; none when either is null or names no version, which
// the loaders answer with E_INVALIDARG.
std::optional<int> CompareBrowserVersions(const char16_t* a, const char16_t* b);
#if WCHAR_MAX <= 0xFFFF
std::optional<int> CompareBrowserVersions(const wchar_t* a, const wchar_t* b);
#endif

}  // namespace text
