#include "../System.h"

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <vector>

#include "Module.h"
#include "text/Ascii.h"

namespace platform {

HMODULE OwnModule() {
  static HMODULE module = [] {
    HMODULE own = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &own);
    return own;
  }();
  return module;
}

namespace {

// The command line as the system holds it, in UTF-16: argv of main is in the ANSI code page.
std::vector<String>& Arguments() {
  static std::vector<String> args = [] {
    std::vector<String> list;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
      for (int i = 0; i < count; ++i) list.emplace_back(argv[i]);
      LocalFree(argv);
    }
    return list;
  }();
  return args;
}

std::map<std::string, std::string_view>& RegisteredResources() {
  static std::map<std::string, std::string_view> table;
  return table;
}

}  // namespace

// The XDG folders mean nothing on Windows.
void IgnoreInvalidUserFolders() {}

void SetCommandLine(int, char**) { Arguments(); }

void SetCommandLine(const std::vector<std::string>& arguments) {
  auto& args = Arguments();
  args.clear();
  for (const std::string& argument : arguments) args.push_back(FromUtf8(argument));
}

String ParamStr(int index) {
  const auto& args = Arguments();
  if (index < 0 || static_cast<size_t>(index) >= args.size()) return {};
  return args[static_cast<size_t>(index)];
}

TOSVersion OSVersion() {
  // GetVersionExW answers what the manifest admits to; ntdll tells the truth.
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    if (auto get = reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))) {
      if (get(&info) == 0) return TOSVersion{info.dwMajorVersion, info.dwMinorVersion};
    }
  }
  return TOSVersion{6, 1};
}

const StringView kPathDelimiters = L"\\/";

String ProgramFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ParamStr(0);
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::uint32_t ExpandEnvironmentStrings(const Char* source, Char* dest, std::uint32_t size) {
  if (!source) return 0;
  // The system writes a truncated result into a buffer that is too small; ours writes nothing.
  const DWORD needed = ExpandEnvironmentStringsW(source, nullptr, 0);
  if (needed == 0) return 0;
  if (dest && size >= needed) return ExpandEnvironmentStringsW(source, dest, size);
  return needed;
}

std::unique_ptr<TLibrary> TLibrary::Load(const String& fileName) {
  // From the program's folder only, never from wherever the search path leads.
  const String path = ProgramFolder() + L"\\" + fileName;
  HMODULE handle = LoadLibraryW(path.c_str());
  if (!handle) return nullptr;
  return std::unique_ptr<TLibrary>(new TLibrary(handle));
}

TLibrary::~TLibrary() {
  if (FHandle) FreeLibrary(static_cast<HMODULE>(FHandle));
}

void* TLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), name));
}

void RegisterDataResources(const TDataResource* table, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    RegisteredResources()[text::ToAsciiUpper<char>(table[i].Name)] =
        std::string_view(reinterpret_cast<const char*>(table[i].Data), table[i].Size);
  }
}

std::optional<std::string_view> FindDataResource(const String& name) {
  HMODULE module = OwnModule();
  if (HRSRC info = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */)) {
    const DWORD size = SizeofResource(module, info);
    HGLOBAL loaded = LoadResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // Resource memory is mapped with the module and needs no release.
    if (data) return std::string_view(static_cast<const char*>(data), size);
  }
  const auto& table = RegisteredResources();
  const auto it = table.find(text::ToAsciiUpper(ToUtf8(name)));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
