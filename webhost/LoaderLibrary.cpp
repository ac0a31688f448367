/*
 * Finds the web runtime's loader, keeps its function table and forwards two calls through it. Both
 * forwarding functions ask LoaderExports, which fills the shared state on first need, from the
 * opener if one is set and from the real library otherwise. A failed attempt stores nothing, so
 * the next call tries again. The table holds plain function pointers into the library, so the two
 * must be kept and dropped together.
 */
#include "LoaderLibrary.h"

#include <memory>

#include "platform/System.h"

namespace webhost {

#ifdef _WIN32
const WCHAR* const kLoaderLibraryName = L"WebView2Loader.dll";
#else
const WCHAR* const kLoaderLibraryName = u"libWebView2Loader.so";
#endif

namespace {

struct TLoaderState {
  TLoaderOpener Opener;
  std::unique_ptr<platform::TLibrary> Library;  // freed with the program's statics
  std::optional<TLoaderExports> Exports;
};

// A function-local static is built on first use, so a call made during another file's static
// initialization still finds it ready.
TLoaderState& State() {
  static TLoaderState state;
  return state;
}

template <class F>
F Lookup(const platform::TLibrary& library, const char* name) {
  return reinterpret_cast<F>(library.Symbol(name));
}

std::optional<TLoaderExports> OpenLibrary() {
  auto library = platform::TLibrary::Load(kLoaderLibraryName);
  if (!library) return std::nullopt;
  // An export that is not found leaves a null entry instead of failing the load, so callers must
  // test the entry they need.
  TLoaderExports exports;
  exports.CreateCoreWebView2EnvironmentWithOptions =
      Lookup<PFN_CreateCoreWebView2EnvironmentWithOptions>(*library, "CreateCoreWebView2EnvironmentWithOptions");
  exports.GetCoreWebView2BrowserVersionString =
      Lookup<PFN_GetCoreWebView2BrowserVersionString>(*library, "GetCoreWebView2BrowserVersionString");
  // Released loaders export the same call only under its newer name.
  if (!exports.GetCoreWebView2BrowserVersionString) {
    exports.GetCoreWebView2BrowserVersionString = Lookup<PFN_GetCoreWebView2BrowserVersionString>(
        *library, "GetAvailableCoreWebView2BrowserVersionString");
  }
  exports.CreateCoreWebView2Environment =
      Lookup<PFN_CreateCoreWebView2Environment>(*library, "CreateCoreWebView2Environment");
  exports.CompareBrowserVersions = Lookup<PFN_CompareBrowserVersions>(*library, "CompareBrowserVersions");
  // The library has to outlive the table, since the table's pointers lead into the loaded code.
  State().Library = std::move(library);
  return exports;
}

}  // namespace

const TLoaderExports* LoaderExports() {
  auto& state = State();
  if (!state.Exports) state.Exports = state.Opener ? state.Opener() : OpenLibrary();
  return state.Exports ? &*state.Exports : nullptr;
}

HRESULT CreateEnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                     ICoreWebView2EnvironmentOptions* options,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const TLoaderExports* exports = LoaderExports();
  // A loader without this export is treated like a missing one.
  if (!exports || !exports->CreateCoreWebView2EnvironmentWithOptions) return E_FAIL;
  return exports->CreateCoreWebView2EnvironmentWithOptions(browserExecutableFolder, userDataFolder, options,
                                                           handler);
}

HRESULT GetBrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  const TLoaderExports* exports = LoaderExports();
  if (!exports || !exports->GetCoreWebView2BrowserVersionString) return E_FAIL;
  return exports->GetCoreWebView2BrowserVersionString(browserExecutableFolder, versionInfo);
}

void SetLoaderOpener(TLoaderOpener opener) {
  auto& state = State();
  state.Opener = std::move(opener);
  // The table goes before the library its pointers lead into; a pointer that LoaderExports gave
  // out earlier must not be used after this.
  state.Exports.reset();
  state.Library.reset();
}

}  // namespace webhost
