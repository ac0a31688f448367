// A stand-in for the runtime's loader library, built from the scriptable fake engine, so that the
// Windows program runs end to end under Wine where the real runtime cannot. It plays a page as
// the environment asks:
//   BRISVANE_STANDIN_CREATE_RESULT  HRESULT (hex) that the environment call answers; a failure
//                                   refuses the environment at once
//   BRISVANE_STANDIN_MESSAGE        JSON text the page posts after the first navigation completes
//   BRISVANE_STANDIN_LOG            file that receives every call the program made, one JSON
//                                   string per line, as it happens
// Completions and events reach the program from its own message loop, through a thread timer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "fake/FakeEngine.h"
#include "webhost/Loader.h"

namespace {

struct TStage {
  fake::FakeRuntime* Runtime = nullptr;  // never freed: the program may call in until it exits
  std::size_t Seen = 0;
  int Navigations = 0;
  std::string Message;
  FILE* Log = nullptr;
};

TStage& Stage() {
  static TStage* stage = new TStage;
  return *stage;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Writes the calls made since the last time to the log; with `react`, answers them as a page would.
void TakeCalls(bool react) {
  TStage& stage = Stage();
  if (!stage.Runtime) return;
  fake::FakeRuntime& runtime = *stage.Runtime;
  while (stage.Seen < runtime.Calls.size()) {
    const std::string call = runtime.Calls[stage.Seen++];
    if (stage.Log) {
      std::fputs((JsonString(call) + "\n").c_str(), stage.Log);
      std::fflush(stage.Log);
    }
    if (react && call.rfind("Navigate(", 0) == 0 && runtime.WebView() && !runtime.WebView()->IsClosed()) {
      ++stage.Navigations;
      runtime.FireNavigationCompleted(true);
      if (stage.Navigations == 1 && !stage.Message.empty()) {
        runtime.FireWebMessage(stage.Message, runtime.WebView()->Source);
      }
    }
  }
}

// Delivers what the program's calls have queued and answers its navigations, from its own loop.
void CALLBACK Pump(HWND, UINT, UINT_PTR, DWORD) {
  try {
    Stage().Runtime->RunPending();
    TakeCalls(true);
  } catch (const std::exception&) {
    // The stand-in plays a page; nothing of it may bring the program down.
  }
}

void Start() {
  TStage& stage = Stage();
  if (stage.Runtime) return;
  stage.Runtime = new fake::FakeRuntime;
  const std::string result = Variable("BRISVANE_STANDIN_CREATE_RESULT");
  if (!result.empty()) {
    stage.Runtime->CreateEnvironmentResult = static_cast<HRESULT>(std::strtoul(result.c_str(), nullptr, 16));
  }
  stage.Message = Variable("BRISVANE_STANDIN_MESSAGE");
  const std::string log = Variable("BRISVANE_STANDIN_LOG");
  if (!log.empty()) stage.Log = std::fopen(log.c_str(), "ab");
  SetTimer(nullptr, 0, 20, Pump);
}

// The fake's exports; it answers them while it is installed, which is for good.
const webhost::TLoaderExports& Exports() {
  Start();
  const webhost::TLoaderExports* exports = webhost::LoaderExports();
  if (!exports) throw std::runtime_error("the fake runtime is not installed");
  return *exports;
}

}  // namespace

// The program frees the loader as it exits, after its loop has ended: the calls made on the way
// out (the web view's Close) still reach the log.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    try {
      TakeCalls(false);
    } catch (...) {
    }
  }
  return TRUE;
}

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
