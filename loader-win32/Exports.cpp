// Our WebView2Loader.dll: the four calls a host looks up, each as the runtime's reference
// documentation describes it. Creating an environment finds the runtime (RuntimeSearch.h) and
// hands the call to its client library (RuntimeClient.h); nothing here talks to the runtime
// otherwise. No exception leaves an export: a failed allocation answers E_OUTOFMEMORY.
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <new>
#include <string>

#include "RuntimeClient.h"
#include "RuntimeSearch.h"
#include "abi/WebView2.h"
#include "text/BrowserVersion.h"

namespace loader {
namespace {

// A user-data folder longer than this cannot hold the runtime's own files below it.
constexpr std::size_t kMaxUserDataFolder = MAX_PATH - 1;

HRESULT CreateEnvironment(PCWSTR browserExecutableFolder, PCWSTR userDataFolder, IUnknown* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;

  // WEBVIEW2_USER_DATA_FOLDER overrides the argument; null stays null for the runtime's default.
  std::wstring userData = EnvironmentValue(L"WEBVIEW2_USER_DATA_FOLDER");
  const bool overridden = !userData.empty();
  if (!overridden && userDataFolder) userData = userDataFolder;
  if (userData.size() > kMaxUserDataFolder) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

  TRuntime runtime;
  const HRESULT found = FindRuntime(browserExecutableFolder, runtime);
  if (FAILED(found)) return found;

  // Its own dependencies sit beside it, so they are looked for there.
  HMODULE client = LoadLibraryExW(runtime.ClientLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!client) return HRESULT_FROM_WIN32(GetLastError());
  auto entry = reinterpret_cast<PFN_CreateWebViewEnvironmentWithOptionsInternal>(
      reinterpret_cast<void*>(GetProcAddress(client, kInternalEntryName)));
  if (!entry) {
    const DWORD error = GetLastError();
    FreeLibrary(client);
    return HRESULT_FROM_WIN32(error ? error : ERROR_PROC_NOT_FOUND);
  }
  // The client library stays loaded: the environment it hands over lives in it.
  return entry(kCheckRunningInstance, static_cast<int>(runtime.Type),
               overridden || userDataFolder ? userData.c_str() : nullptr, options, handler);
}

HRESULT CopyToTaskMemory(const std::wstring& text, LPWSTR* out) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), bytes);
  *out = copy;
  return S_OK;
}

}  // namespace
}  // namespace loader

extern "C" {

HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  try {
    return loader::CreateEnvironment(browserExecutableFolder, userDataFolder, environmentOptions,
                                     environmentCreatedHandler);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, environmentCreatedHandler);
}

HRESULT STDAPICALLTYPE GetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                                 LPWSTR* versionInfo) {
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  try {
    loader::TRuntime runtime;
    HRESULT hr = loader::FindRuntime(browserExecutableFolder, runtime);
    if (FAILED(hr)) return hr;
    std::wstring text;
    hr = loader::RuntimeVersionText(runtime, text);
    if (FAILED(hr)) return hr;
    return loader::CopyToTaskMemory(text, versionInfo);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  const auto order = text::CompareBrowserVersions(version1, version2);
  if (!order || !result) return E_INVALIDARG;
  *result = *order;
  return S_OK;
}

}  // extern "C"
