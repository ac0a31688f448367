#pragma once
// The one place that states what this loader expects of the runtime it hands over to. Nothing
// here can be checked on our machines (there is no Windows and no runtime): the tests run the
// loader against a stand-in that only records what it is given. What the names and argument
// meanings rest on is the runtime's reference documentation and open loaders' notes.
//
// Every runtime, installed or fixed-version, carries a client library:
//   <runtime folder>\EBWebView\<architecture>\EmbeddedBrowserWebView.dll
// where <architecture> is the process's own: x64, x86 or arm64. The client library exports
//   HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
//       BOOL checkRunningInstance, int runtimeType, PCWSTR userDataFolder,
//       IUnknown* environmentOptions,
//       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
// and does what CreateCoreWebView2EnvironmentWithOptions promises once the runtime is chosen:
//   checkRunningInstance  TRUE, as open loaders pass it: the runtime may join a browser
//                         process that already serves the same user-data folder.
//   runtimeType           0 for a runtime found through the registry (installed), 1 for a
//                         fixed-version runtime found through a browser folder.
//   userDataFolder        the folder after WEBVIEW2_USER_DATA_FOLDER's override; null or empty
//                         lets the runtime choose its default beside the program.
//   environmentOptions    the host's options object as it came (it answers QueryInterface for
//                         ICoreWebView2EnvironmentOptions); may be null.
//   environmentCreatedHandler  the host's handler, unchanged. The runtime calls it later on
//                         the calling thread, from its message loop, with the result and the
//                         environment.
// Its result is the loader's result: a failure means the handler is never called. The
// environment lives in the client library, so the library stays loaded for good once called.

#include <windows.h>
#include <unknwn.h>

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace loader {

using PFN_CreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDAPICALLTYPE*)(
    BOOL checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

inline constexpr char kInternalEntryName[] = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr BOOL kCheckRunningInstance = TRUE;

enum class TRuntimeType : int { Installed = 0, FixedVersion = 1 };

// The client library's place under a runtime's folder, for this process's architecture.
#if defined(__aarch64__) || defined(_M_ARM64)
inline constexpr wchar_t kClientLibraryPath[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__) || defined(_M_X64)
inline constexpr wchar_t kClientLibraryPath[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
inline constexpr wchar_t kClientLibraryPath[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

}  // namespace loader
