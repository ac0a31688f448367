/*
 * Chooses the runtime a host gets and tells its version. FindRuntime first takes a folder named by
 * the caller or the environment; only without one does it go through the update channels in the
 * registry. Either way a candidate counts only if its client library is there as a file. TRuntime
 * is filled in once a candidate has passed, and RuntimeVersionText relies on that, so it may be
 * called only after FindRuntime has succeeded.
 */
#include "RuntimeSearch.h"

#include <array>
#include <vector>

#include "text/BrowserVersion.h"

namespace loader {

namespace {

// The oldest runtime the loader hands over to; older installations do not count.
constexpr text::TBrowserVersion kMinimumRuntimeVersion = {86, 0, 616, 0};

struct TChannel {
  // Appended to the version text after a space; empty for the first channel, whose version stands
  // alone.
  const wchar_t* Name;
  const wchar_t* Id;
};

// Most stable first. The ids are the runtime's and the preview browsers' update ids.
constexpr std::array<TChannel, 4> kChannels = {{
    {L"", L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {L"beta", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {L"dev", L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {L"canary", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};

// Ends in a separator because the channel's id is appended directly.
constexpr wchar_t kClientStateKey[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr wchar_t kFolderValue[] = L"EBWebView";

// Accepts "C:\x" and "\\server\x", with either kind of slash. "C:x" and "\x" are refused, since
// both still depend on the current drive or directory.
bool IsAbsolute(const std::wstring& path) {
  const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool share = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
  return drive || share;
}

// Turns "C:\rt\\" into "C:\rt" but leaves "C:\" alone, because "C:" would mean the drive's current
// directory. At least one character is left.
void TrimTrailingSeparators(std::wstring& path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':') {
    path.pop_back();
  }
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the host's executable, since a null module means the process's own program and not
// this DLL. Empty on failure.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller count
    // is a whole path. Otherwise the buffer doubles: 260, 520 and so on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The folder's client library, or the reason there can be none.
HRESULT ClientLibraryOf(const std::wstring& folder, std::wstring& library) {
  library = folder + kClientLibraryPath;
  // MAX_PATH counts the terminator, so 259 characters is the longest path accepted.
  if (library.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return IsFile(library) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// The registry entry's folder as text; none unless it is a string. A string stored without its
// terminator is read as far as it goes; one longer than a path can be is not a folder.
bool ReadFolderValue(HKEY root, const wchar_t* channelId, std::wstring& folder) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kClientStateKey) + channelId;
  // The 32-bit view is asked for by name, so that 32-bit and 64-bit hosts read the same entry.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  // The first query fetches only type and size. Sizes are in bytes: the limit is 261 units, or 522
  // bytes.
  bool ok = RegQueryValueExW(key, kFolderValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
            size <= (MAX_PATH + 1) * sizeof(wchar_t);
  if (ok) {
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    // The value may change between the two queries, so the type is tested again; one that has
    // grown fails with ERROR_MORE_DATA.
    ok = RegQueryValueExW(key, kFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
             ERROR_SUCCESS &&
         type == REG_SZ;
    if (ok) {
      // "C:\a" stored with its terminator gives 10 bytes, 5 units and length 4; without it, 8
      // bytes, 4 units and again length 4.
      const std::size_t units = got / sizeof(wchar_t);
      std::size_t length = 0;
      while (length < units && data[length] != L'\0') ++length;
      folder.assign(data.data(), length);
    }
  }
  RegCloseKey(key);
  return ok;
}

bool FindInstalled(const TChannel& channel, HKEY root, TRuntime& runtime) {
  std::wstring folder;
  if (!ReadFolderValue(root, channel.Id, folder)) return false;
  TrimTrailingSeparators(folder);
  if (folder.empty() || folder.size() > MAX_PATH || !IsAbsolute(folder)) return false;
  // An absolute path contains a separator, so one is always found. What follows the last one must
  // parse as a version, which is why trailing separators were trimmed first.
  const std::size_t slash = folder.find_last_of(L"\\/");
  const auto version = text::ParseBrowserVersion(std::wstring_view(folder).substr(slash + 1), false);
  // Only a lower version is refused; one equal to the minimum passes.
  if (!version || text::CompareBrowserVersions(*version, kMinimumRuntimeVersion) < 0) return false;
  std::wstring library;
  if (FAILED(ClientLibraryOf(folder, library))) return false;
  // Written only after every test has passed, so a failed candidate leaves nothing behind for the
  // next try.
  runtime.Type = TRuntimeType::Installed;
  runtime.Folder = folder;
  runtime.ClientLibrary = library;
  runtime.Channel = channel.Name;
  return true;
}

}  // namespace

// An unset variable and an empty one both give an empty string, and callers treat them alike.
std::wstring EnvironmentValue(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    // When the buffer is too small, the count includes the terminator: a value of 300 characters
    // returns 301, and the next call then returns 300. The loop covers a value that grows in
    // between.
    value.resize(n);
  }
}

HRESULT FindRuntime(PCWSTR browserExecutableFolder, TRuntime& runtime) {
  std::wstring fixed = browserExecutableFolder ? browserExecutableFolder : L"";
  if (fixed.empty()) fixed = EnvironmentValue(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  // A named folder settles the matter: if it holds no client library, the search ends with that
  // error and does not fall back to an installed runtime.
  if (!fixed.empty()) {
    if (fixed.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // Relative folders are taken from the program's folder, so the result does not depend on the
    // current directory.
    if (!IsAbsolute(fixed)) fixed = ProgramFolder() + L"\\" + fixed;
    TrimTrailingSeparators(fixed);
    std::wstring library;
    const HRESULT found = ClientLibraryOf(fixed, library);
    if (FAILED(found)) return found;
    runtime.Type = TRuntimeType::FixedVersion;
    runtime.Folder = fixed;
    runtime.ClientLibrary = library;
    runtime.Channel.clear();
    return S_OK;
  }

  const bool leastStableFirst = EnvironmentValue(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE") == L"1";
  for (std::size_t i = 0; i < kChannels.size(); ++i) {
    // With four channels reversed, i = 0 picks index 3, canary, and i = 3 picks index 0.
    const TChannel& channel = kChannels[leastStableFirst ? kChannels.size() - 1 - i : i];
    // Both roots are tried before the next channel, so a channel installed for one user still
    // comes before a later channel installed for the machine.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      if (FindInstalled(channel, root, runtime)) return S_OK;
    }
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT RuntimeVersionText(const TRuntime& runtime, std::wstring& text) {
  if (runtime.Type == TRuntimeType::Installed) {
    // FindInstalled has already parsed this last folder name as a version. A fixed-version folder
    // may have any name, so there the library's version resource is read instead.
    text = runtime.Folder.substr(runtime.Folder.find_last_of(L"\\/") + 1);
  } else {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(runtime.ClientLibrary.c_str(), &ignored);
    if (size == 0) return HRESULT_FROM_WIN32(GetLastError());
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(runtime.ClientLibrary.c_str(), 0, size, block.data())) {
      return HRESULT_FROM_WIN32(GetLastError());
    }
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // On success info points into block, so its numbers must be used while block is alive.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info) {
      return HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    // Each DWORD packs two 16-bit parts: 0x00780000 and 0x08A2005B give 120.0.2210.91.
    text = std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
  }
  if (!runtime.Channel.empty()) text += L" " + runtime.Channel;
  return S_OK;
}

}  // namespace loader
