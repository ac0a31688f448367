#pragma once
// The XDG base-folder rule, which the program and its web engine must read alike: a variable
// naming a base folder counts only when it holds an absolute path; any other value, the empty
// one included, is invalid and ignored, as if the variable were unset, and the folder is then
// its default under the home folder.

#include <string>
#include <string_view>

namespace text {

// The variables of the base folders.
inline constexpr const char* kXdgBaseFolderVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

// Whether a base-folder variable's value (null when unset) counts.
bool IsValidXdgBaseFolder(const char* value);

// The rule itself: `value` when it counts, else `home` joined with `defaultUnderHome`.
std::string XdgBaseFolder(const char* value, std::string_view home, std::string_view defaultUnderHome);

// The home folder: $HOME when it is set and not empty, else the user's entry in the system's
// user database, else "/".
std::string HomeFolder();

// The rule applied to the environment as it is now: $XDG_DATA_HOME or ~/.local/share, and
// $XDG_CONFIG_HOME or ~/.config.
std::string XdgDataHome();
std::string XdgConfigHome();

}  // namespace text
