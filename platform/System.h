#pragma once
// Process-level services: the command line, the program's own path, environment expansion,
// loading a library by name, and the program's embedded data resources.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Text.h"
#include "Win32Names.h"

namespace platform {

// Drops per-user folder settings that their own rules call invalid (on Linux, an XDG base
// folder variable that is not an absolute path), so that nothing in the process or its child
// processes uses them. Call first, before anything reads them.
void IgnoreInvalidUserFolders();

// Remembers the command line for ParamStr; call once from the entry point with main's arguments
// as InitWindowing leaves them, the windowing toolkit's own options taken out. On Windows those
// are in the ANSI code page, and the system's UTF-16 command line stands for them.
void SetCommandLine(int argc, char** argv);
// Replaces the command line that ParamStr reads with UTF-8 arguments, the program's name first,
// as a launch would give them.
void SetCommandLine(const std::vector<std::string>& arguments);
// Argument `index` of the command line (0 is the program), empty when there is none.
String ParamStr(int index);

// The operating system's version in Windows numbering. Elsewhere there is no older system to
// refuse, and it reads as the version the program is written against.
struct TOSVersion {
  unsigned Major;
  unsigned Minor;
};
TOSVersion OSVersion();

// The characters that end a folder's name in a path.
extern const StringView kPathDelimiters;

// Full path of the running program file.
String ProgramFileName();
// Folder of the running program file, without a trailing separator.
String ProgramFolder();

// ExpandEnvironmentStringsW: replaces each %NAME% of a defined variable by its value (names
// compare without regard to case, as on Windows); references to undefined variables and lone
// percent signs stay as written. Returns the size the result needs, terminator included, and
// writes it to `dest` only when `size` is large enough; 0 on failure.
// Elsewhere than Windows, %LOCALAPPDATA% stands for the per-user data folder when the variable
// is unset ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share), and every
// backslash of the result becomes the platform's separator.
std::uint32_t ExpandEnvironmentStrings(const Char* source, Char* dest, std::uint32_t size);

// A shared library loaded from the program's own folder.
class TLibrary {
 public:
  // Null when the library cannot be loaded.
  static std::unique_ptr<TLibrary> Load(const String& fileName);
  ~TLibrary();
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  // Address of an export, or null.
  void* Symbol(const char* name) const;

 private:
  explicit TLibrary(void* handle) : FHandle(handle) {}
  void* FHandle;
};

// Bytes of an RT_RCDATA resource of the program's own module, looked up by name.
std::optional<std::string_view> FindDataResource(const String& name);

// Where the module has no resource section, a table generated at build time stands in for it
// and registers itself through this call before main runs.
struct TDataResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};
void RegisterDataResources(const TDataResource* table, std::size_t count);

}  // namespace platform
