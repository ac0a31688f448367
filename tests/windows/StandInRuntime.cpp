// A stand-in for the runtime's client library, EmbeddedBrowserWebView.dll, for our own loader to
// find and hand over to. It records each call of the internal entry with its arguments and the
// path it was loaded from, then answers as the fake engine does (StandInStage.h): at once with
// BRISVANE_STANDIN_CREATE_RESULT's failure, else later from the caller's message loop.
//
// A record reads
//   CreateWebViewEnvironmentWithOptionsInternal(check=1,type=0,userDataFolder=<text|null>,options=<yes|no>,module=<path>)
// and goes to the scene's log and to this process's environment variable
// BRISVANE_STANDIN_RUNTIME_CALL, where a test in the same process reads it.
#include <windows.h>

#include <string>

#include "StandInStage.h"
#include "abi/ComPtr.h"

namespace {

std::wstring OwnPath() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&OwnPath), &self);
  wchar_t path[MAX_PATH * 2] = {};
  GetModuleFileNameW(self, path, MAX_PATH * 2);
  return path;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  try {
    const std::string record = "CreateWebViewEnvironmentWithOptionsInternal(check=" +
                               std::to_string(checkRunningInstance) + ",type=" + std::to_string(runtimeType) +
                               ",userDataFolder=" + (userDataFolder ? standin::Utf8(userDataFolder) : "<null>") +
                               ",options=" + (environmentOptions ? "yes" : "no") +
                               ",module=" + standin::Utf8(OwnPath().c_str()) + ")";
    SetEnvironmentVariableA("BRISVANE_STANDIN_RUNTIME_CALL", record.c_str());
    standin::Record(record);
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    if (environmentOptions) {
      environmentOptions->QueryInterface(IidOf<ICoreWebView2EnvironmentOptions>::value(), options.put_void());
    }
    return standin::Exports().CreateCoreWebView2EnvironmentWithOptions(nullptr, userDataFolder, options.get(), handler);
  } catch (...) {
    return E_FAIL;
  }
}
