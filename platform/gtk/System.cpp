#include "../System.h"

#include "text/Ascii.h"
#include "text/XdgFolders.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> args;
  return args;
}

std::map<std::string, std::string_view>& Resources() {
  static std::map<std::string, std::string_view> table;
  return table;
}

// The value of an entry of the environment ("NAME=value") whose name is `upper` but for the case
// of ASCII letters; compared in place, as the environment holds it.
const char* ValueIfNamed(const char* entry, const std::string& upper) {
  size_t i = 0;
  for (; i < upper.size(); ++i) {
    if (entry[i] == '\0' || entry[i] == '=' || text::AsciiUpper(entry[i]) != upper[i]) return nullptr;
  }
  return entry[i] == '=' ? entry + i + 1 : nullptr;
}

// The value of a variable, looked up as Windows does: exact name first, then without regard
// to case.
std::optional<String> Variable(const String& name) {
  std::string utf8 = ToUtf8(name);
  if (const char* value = std::getenv(utf8.c_str())) return FromUtf8(value);
  utf8 = text::ToAsciiUpper(std::move(utf8));
  for (char** env = environ; env && *env; ++env) {
    if (const char* value = ValueIfNamed(*env, utf8)) return FromUtf8(value);
  }
  // Not g_get_user_data_dir(): it takes a relative $XDG_DATA_HOME as it stands, and reads it once
  // per process.
  if (utf8 == "LOCALAPPDATA") return FromUtf8(text::XdgDataHome());
  return std::nullopt;
}

}  // namespace

void IgnoreInvalidUserFolders() {
  for (const char* name : text::kXdgBaseFolderVariables) {
    const char* value = std::getenv(name);
    if (value && !text::IsValidXdgBaseFolder(value)) unsetenv(name);
  }
}

void SetCommandLine(int argc, char** argv) {
  Arguments().assign(argv, argv + argc);
}

void SetCommandLine(const std::vector<std::string>& arguments) { Arguments() = arguments; }

String ParamStr(int index) {
  const auto& args = Arguments();
  if (index < 0 || static_cast<size_t>(index) >= args.size()) return {};
  return FromUtf8(args[static_cast<size_t>(index)]);
}

TOSVersion OSVersion() { return TOSVersion{10, 0}; }

const StringView kPathDelimiters = u"/";

String ProgramFileName() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return ParamStr(0);
  path.resize(static_cast<size_t>(n));
  return FromUtf8(path);
}

std::uint32_t ExpandEnvironmentStrings(const Char* source, Char* dest, std::uint32_t size) {
  if (!source) return 0;
  const String input(source);
  String out;
  size_t i = 0;
  while (i < input.size()) {
    if (input[i] != u'%') {
      out.push_back(input[i++]);
      continue;
    }
    const size_t close = input.find(u'%', i + 1);
    if (close == String::npos) {
      out.append(input, i, String::npos);
      break;
    }
    const String name = input.substr(i + 1, close - i - 1);
    const auto value = name.empty() ? std::nullopt : Variable(name);
    if (value) {
      out += *value;
    } else {
      out.append(input, i, close - i + 1);  // an unknown reference stays as written
    }
    i = close + 1;
  }
  std::replace(out.begin(), out.end(), u'\\', u'/');
  const auto needed = static_cast<std::uint32_t>(out.size() + 1);
  if (dest && size >= needed) {
    std::copy(out.begin(), out.end(), dest);
    dest[out.size()] = 0;
  }
  return needed;
}

std::unique_ptr<TLibrary> TLibrary::Load(const String& fileName) {
  const std::string path = ToUtf8(ProgramFolder() + u'/' + fileName);
  // Never unmapped: the web engine keeps threads and GLib types alive until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    // The caller reports only a failure code, as on Windows: say here which file and why.
    std::string reason = dlerror();
    if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
    std::fprintf(stderr, "Brisvane: cannot load %s: %s\n", path.c_str(), reason.c_str());
    return nullptr;
  }
  return std::unique_ptr<TLibrary>(new TLibrary(handle));
}

TLibrary::~TLibrary() {
  if (FHandle) dlclose(FHandle);
}

void* TLibrary::Symbol(const char* name) const {
  return dlsym(FHandle, name);
}

void RegisterDataResources(const TDataResource* table, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Resources()[table[i].Name] =
        std::string_view(reinterpret_cast<const char*>(table[i].Data), table[i].Size);
  }
}

std::optional<std::string_view> FindDataResource(const String& name) {
  // Resource names compare without regard to case, as Windows does.
  const std::string key = text::ToAsciiUpper(ToUtf8(name));
  const auto& table = Resources();
  const auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
