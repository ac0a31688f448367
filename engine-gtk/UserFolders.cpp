/*
 * Finds the folder for downloads, turns a suggested name into a plain file name, and claims a free
 * path by creating an empty file there. ReserveNewFile joins its name to the folder unchecked, so
 * a name from a server or page has to pass through SafeFileName first. Nothing is cached: each
 * DownloadFolder call reads user-dirs.dirs again.
 */
#include "UserFolders.h"

#include "text/XdgFolders.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>

namespace engine {
namespace {

std::string Join(const std::string& a, const std::string& b) {
  std::unique_ptr<char, decltype(&g_free)> path(g_build_filename(a.c_str(), b.c_str(), nullptr), g_free);
  return path ? path.get() : a + "/" + b;
}

std::string Home() { return text::HomeFolder(); }

// One line of user-dirs.dirs: NAME="$HOME/path" or NAME="/absolute/path"; anything else is not
// a folder by that file's rules.
std::string ReadUserDir(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  // A later valid line replaces an earlier one; a file that cannot be opened yields no lines,
  // hence an empty result.
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // The "=" is part of the comparison, so a longer name with the same beginning does not match.
    if (start == std::string::npos || line.compare(start, name.size() + 1, name + "=") != 0) continue;
    std::string value = line.substr(start + name.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    // "$HOME" counts only as a whole first component: "$HOME/dl" expands, while "$HOMEX/dl" is
    // neither this nor absolute and is skipped.
    if (unescaped.compare(0, 5, "$HOME") == 0 && (unescaped.size() == 5 || unescaped[5] == '/')) {
      found = Home() + unescaped.substr(5);
    } else if (g_path_is_absolute(unescaped.c_str())) {
      found = unescaped;
    }
  }
  return found;
}

// Works on the text alone, without resolving links, so that "$HOME/" and "$HOME" compare equal.
std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&g_free)> canonical(g_canonicalize_filename(path.c_str(), "/"), g_free);
  return canonical ? canonical.get() : path;
}

}  // namespace

std::string DownloadFolder() {
  const std::string configured = ReadUserDir(Join(text::XdgConfigHome(), "user-dirs.dirs"), "XDG_DOWNLOAD_DIR");
  // The home folder itself there means the folder is switched off.
  if (!configured.empty() && Canonical(configured) != Canonical(Home())) return configured;
  return Join(Home(), "Downloads");
}

std::string SafeFileName(const std::string& suggested) {
  std::string name = suggested;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  }
  // Room for " (9999)" within the file system's 255 bytes, cut on a character boundary.
  constexpr std::size_t kLongest = 240;
  if (name.size() > kLongest) {
    // With a three-byte character at bytes 239 to 241, the cut moves from 240 back to 239 and
    // drops it whole.
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.erase(cut);
  }
  const std::size_t first = name.find_first_not_of(". ");
  // A name of only dots and blanks, such as "..", becomes empty here and ends as "download".
  name.erase(0, first == std::string::npos ? name.size() : first);
  const std::size_t last = name.find_last_not_of(". ");
  name.erase(last == std::string::npos ? 0 : last + 1);
  if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) {
    std::unique_ptr<char, decltype(&g_free)> valid(g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size())),
                                                   g_free);
    name = valid ? valid.get() : "";
  }
  return name.empty() ? "download" : name;
}

std::string ReserveNewFile(const std::string& folder, const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  // A leading dot starts no extension; "a.tar.gz" splits at the last dot and gives "a.tar (1).gz".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : "";
  for (int n = 0; n < 10000; ++n) {
    const std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    const std::string path = Join(folder, candidate);
    // O_EXCL: the name is ours only if nothing, not even a dangling link, is there.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      // The empty file stays behind to hold the name.
      close(fd);
      return path;
    }
    // Only a taken name is worth another number; other errors end the search.
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace engine
