// The per-user folders the engine uses, read by the XDG rules (text/XdgFolders.h), as the
// program reads them: a base folder set to a relative path is invalid and ignored.
#pragma once

#include <string>

namespace engine {

// The user's download folder: XDG_DOWNLOAD_DIR of user-dirs.dirs in the config folder when it
// names a folder other than the home folder itself, else ~/Downloads.
std::string DownloadFolder();

// The file-name part of a name a server or page suggested: no folder parts (either slash), no
// leading or trailing dots or blanks, control characters as "_", at most 240 bytes;
// "download" when nothing is left.
std::string SafeFileName(const std::string& suggested);

// Creates a new, empty file for `name` in `folder` without touching any existing file: the
// name itself, else "stem (1).ext", "stem (2).ext", ... Returns its path, or empty when no
// file could be made.
std::string ReserveNewFile(const std::string& folder, const std::string& name);

}  // namespace engine
