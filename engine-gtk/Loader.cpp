// The loader's exports: the entry points the host looks up by name.
#include "Engine.h"

#include <memory>
#include <string>
#include <vector>

// Plain C names in the library's symbol table, visible even when the build hides symbols by
// default.
#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace engine;

// Reads any of the string options through a pointer to its getter. No options object, a failing
// getter and a null string all give an empty string, so the caller cannot tell them apart.
std::string ReadOption(HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                       ICoreWebView2EnvironmentOptions* options) {
  if (!options) return {};
  CoTaskMemString value;
  if (FAILED((options->*getter)(value.put())) || !value) return {};
  return ToUtf8(value.get());
}

std::string AbsoluteFolder(const std::string& folder) {
  if (folder.empty()) return DefaultUserDataFolder();
  // A relative folder is taken from the current directory, so a later change of directory does not
  // move it: data/../web under /srv/app becomes /srv/app/web. Links are not resolved and the
  // folder need not exist.
  std::unique_ptr<char, TGFree> absolute(g_canonicalize_filename(folder.c_str(), nullptr));
  return absolute ? absolute.get() : folder;
}

// "1.2.3.4 beta" -> {1,2,3,4}; false when a part is not a number.
bool ParseVersion(const std::string& text, std::vector<unsigned long long>* parts) {
  const std::string numbers = text.substr(0, text.find(' '));
  // Empty text, or text that starts with a space, has no number to read.
  if (numbers.empty()) return false;
  std::size_t start = 0;
  // The equal case matters: after the last dot of "1.2." the start equals the size, and one more
  // round finds the empty part and fails.
  while (start <= numbers.size()) {
    const std::size_t dot = numbers.find('.', start);
    const std::string part = numbers.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Up to 18 digits fit in 64 bits, so stoull cannot overflow. The digit test also shuts out the
    // signs and spaces that stoull would accept.
    if (part.empty() || part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    parts->push_back(std::stoull(part));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace

ENGINE_EXPORT HRESULT CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  (void)browserExecutableFolder;  // WebKit is the system's; there is no runtime folder to choose
  if (!environmentCreatedHandler) return E_POINTER;
  // No exception may leave through the C interface, so each one becomes an HRESULT.
  try {
    TEnvironmentOptions options;
    options.UserDataFolder = AbsoluteFolder(ToUtf8(userDataFolder));
    options.AdditionalBrowserArguments =
        ReadOption(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, environmentOptions);
    options.Language = ReadOption(&ICoreWebView2EnvironmentOptions::get_Language, environmentOptions);
    options.TargetCompatibleBrowserVersion =
        ReadOption(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, environmentOptions);
    return StartEnvironmentCreation(std::move(options), environmentCreatedHandler);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

ENGINE_EXPORT HRESULT CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, environmentCreatedHandler);
}

ENGINE_EXPORT HRESULT GetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  (void)browserExecutableFolder;
  if (!versionInfo) return E_POINTER;
  try {
    return ReturnString(EngineVersion(), versionInfo);
  } catch (...) {
    *versionInfo = nullptr;
    return E_OUTOFMEMORY;
  }
}

ENGINE_EXPORT HRESULT CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (!version1 || !version2 || !result) return E_INVALIDARG;
  try {
    std::vector<unsigned long long> a, b;
    if (!ParseVersion(ToUtf8(version1), &a) || !ParseVersion(ToUtf8(version2), &b)) return E_INVALIDARG;
    // The shorter list is filled with zeros, so 1.2 equals 1.2.0. The vectors then compare part by
    // part as numbers, which puts 1.10 above 1.9, and text after a space has no say.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    a.resize(n, 0);
    b.resize(n, 0);
    *result = a < b ? -1 : (a > b ? 1 : 0);
    return S_OK;
  } catch (...) {
    // The result is written only on success.
    return E_INVALIDARG;
  }
}
