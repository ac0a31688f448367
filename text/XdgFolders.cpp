/*
 * Resolves base folders from environment values: an absolute value is taken as it stands, and
 * otherwise a default is appended to the home folder, so HOME=/home/u with XDG_DATA_HOME unset
 * gives /home/u/.local/share.
 */
#include "XdgFolders.h"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace text {

bool IsValidXdgBaseFolder(const char* value) { return value && value[0] == '/'; }

std::string XdgBaseFolder(const char* value, std::string_view home, std::string_view defaultUnderHome) {
  if (IsValidXdgBaseFolder(value)) return value;
  std::string folder(home);
  // A home of "/" already ends in the separator, so the result is "/.config" and not "//.config".
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += defaultUnderHome;
  return folder;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
#ifndef _WIN32
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
#endif
  return "/";
}

std::string XdgDataHome() { return XdgBaseFolder(std::getenv("XDG_DATA_HOME"), HomeFolder(), ".local/share"); }

std::string XdgConfigHome() { return XdgBaseFolder(std::getenv("XDG_CONFIG_HOME"), HomeFolder(), ".config"); }

}  // namespace text
