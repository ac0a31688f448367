#pragma once
// The web runtime's loader library: loaded by name on first use, tried again on every later use
// while loading fails, and freed at program exit.

#include <functional>
#include <optional>

#include "abi/WebView2.h"

namespace webhost {

// The loader's exports, looked up by name.
struct TLoaderExports {
  PFN_CreateCoreWebView2EnvironmentWithOptions CreateCoreWebView2EnvironmentWithOptions = nullptr;
  PFN_GetCoreWebView2BrowserVersionString GetCoreWebView2BrowserVersionString = nullptr;
  PFN_CreateCoreWebView2Environment CreateCoreWebView2Environment = nullptr;
  PFN_CompareBrowserVersions CompareBrowserVersions = nullptr;
};

// The file name the loader is looked up by, in the program's own folder.
extern const WCHAR* const kLoaderLibraryName;

// The exports, loading the library now if it is not loaded yet; none while it cannot be loaded.
const TLoaderExports* LoaderExports();

// CreateCoreWebView2EnvironmentWithOptions through the loader: E_FAIL without reaching the runtime
// when the library cannot be loaded or lacks the export.
HRESULT CreateEnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                     ICoreWebView2EnvironmentOptions* options,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// GetCoreWebView2BrowserVersionString through the loader; E_FAIL when it cannot be loaded.
HRESULT GetBrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo);

// Replaces how the library is opened, for tests that stand in a fake runtime or a missing one.
// The opener is called on each use while it has returned nothing; passing an empty function
// restores the real library. Drops whatever was loaded before.
using TLoaderOpener = std::function<std::optional<TLoaderExports>()>;
void SetLoaderOpener(TLoaderOpener opener);

}  // namespace webhost
