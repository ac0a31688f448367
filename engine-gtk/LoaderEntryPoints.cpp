// The entry points the engine library exports as the runtime's loader does: the ones the host looks
// up by name.
#include "Engine.h"
#include "text/BrowserVersion.h"
#include "Texts.h"

#include <memory>
#include <string>

// Without C linkage the names would be mangled and a lookup by plain name would miss them.
#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace engine;

// One reader for the three string options, each named by its getter. An option that is missing,
// fails or is null reads as empty, and creation goes on.
std::string ReadOption(HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                       ICoreWebView2EnvironmentOptions* options) {
  if (!options) return {};
  CoTaskMemString value;
  if (FAILED((options->*getter)(value.put())) || !value) return {};
  return ToUtf8(value.get());
}

std::string AbsoluteFolder(const std::string& folder) {
  // Only an empty folder takes the default; any other is made absolute against the current
  // directory of this moment.
  if (folder.empty()) return DefaultUserDataFolder();
  // GLib allocates the path, so it is freed with GLib's own function through the deleter.
  std::unique_ptr<char, TGFree> absolute(g_canonicalize_filename(folder.c_str(), nullptr));
  return absolute ? absolute.get() : folder;
}

}  // namespace

ENGINE_EXPORT HRESULT CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  (void)browserExecutableFolder;  // WebKit is the system's; there is no runtime folder to choose
  // Checked before any work starts: without a handler there is nobody to give the environment to.
  if (!environmentCreatedHandler) return E_POINTER;
  try {
    // Inside the try block like the rest, so that a failure here also comes back as an HRESULT.
    BindTexts();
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
  // Goes through the full entry point, so both share the same checks and error codes.
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, environmentCreatedHandler);
}

ENGINE_EXPORT HRESULT GetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  (void)browserExecutableFolder;
  if (!versionInfo) return E_POINTER;
  // The caller gets a null pointer on an exception, not a stale one it might free.
  try {
    return ReturnString(EngineVersion(), versionInfo);
  } catch (...) {
    *versionInfo = nullptr;
    return E_OUTOFMEMORY;
  }
}

ENGINE_EXPORT HRESULT CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  const auto order = text::CompareBrowserVersions(version1, version2);
  // An empty order means the comparison gave no answer. The result pointer is checked here too,
  // before the write below, and stays untouched on failure.
  if (!order || !result) return E_INVALIDARG;
  *result = *order;
  return S_OK;
}
