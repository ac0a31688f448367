// A stand-in for the runtime's loader library, built from the scriptable fake engine: the
// program finds it beside itself and reaches the fake engine through it. The scene it plays is
// StandInStage.h's.
#include <windows.h>

#include "StandInStage.h"

using standin::Exports;

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  try {
    return Exports().CreateCoreWebView2EnvironmentWithOptions(browserExecutableFolder, userDataFolder, options,
                                                              handler);
  } catch (...) {
    return E_FAIL;
  }
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  try {
    return Exports().CreateCoreWebView2Environment(handler);
  } catch (...) {
    return E_FAIL;
  }
}

__declspec(dllexport) HRESULT STDAPICALLTYPE GetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                                 LPWSTR* versionInfo) {
  try {
    return Exports().GetCoreWebView2BrowserVersionString(browserExecutableFolder, versionInfo);
  } catch (...) {
    return E_FAIL;
  }
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  try {
    return Exports().CompareBrowserVersions(version1, version2, result);
  } catch (...) {
    return E_FAIL;
  }
}

}  // extern "C"
