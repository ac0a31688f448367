#include "StandInStage.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "fake/FakeEngine.h"
#include "text/Escapes.h"

namespace standin {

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

// Read from the process's environment itself: a test in the same process sets it after start-up,
// which the C runtime's copy does not see.
std::string Variable(const char* name) {
  char value[4096];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Writes the calls made since the last time to the log; with `react`, answers them as a page would.
void TakeCalls(bool react) {
  TStage& stage = Stage();
  if (!stage.Runtime) return;
  fake::FakeRuntime& runtime = *stage.Runtime;
  while (stage.Seen < runtime.Calls.size()) {
    const std::string call = runtime.Calls[stage.Seen++];
    if (stage.Log) {
      std::fputs((text::JsonQuoted(call) + "\n").c_str(), stage.Log);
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

}  // namespace

// The fake's exports; it answers them while it is installed, which is for good.
const webhost::TLoaderExports& Exports() {
  Start();
  const webhost::TLoaderExports* exports = webhost::LoaderExports();
  if (!exports) throw std::runtime_error("the fake runtime is not installed");
  return *exports;
}

void Record(const std::string& call) {
  Start();
  Stage().Runtime->Calls.push_back(call);
}

std::string Utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n) - 1);
  return out;
}

}  // namespace standin

// The program frees the loader as it exits, after its loop has ended: the calls made on the way
// out (the web view's Close) still reach the log.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    try {
      standin::TakeCalls(false);
    } catch (...) {
    }
  }
  return TRUE;
}
