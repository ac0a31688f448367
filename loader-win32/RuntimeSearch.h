#pragma once
// Which runtime a call reaches, by these rules, first match wins:
//  1. A fixed-version runtime: the browser-folder argument when it is not empty, else the
//     environment variable WEBVIEW2_BROWSER_EXECUTABLE_FOLDER. A relative folder is taken from
//     the program's own folder. Its client library must be there; nothing else is tried.
//  2. An installed runtime, per release channel: stable first, then beta, dev and canary, or
//     the other way round when WEBVIEW2_RELEASE_CHANNEL_PREFERENCE is "1". For each channel,
//     the value EBWebView of Software\Microsoft\EdgeUpdate\ClientState\{channel id}, per machine
//     (HKLM, 32-bit view) before per user (HKCU). The value is the runtime's folder, named by its
//     version; an entry counts only when it is an absolute folder of at most MAX_PATH characters
//     whose name is a version of at least kMinimumRuntimeVersion and which holds the client
//     library. Anything else in the registry is passed over as if absent.
//  3. Nothing found: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).

#include <windows.h>

#include <string>

#include "RuntimeClient.h"

namespace loader {

struct TRuntime {
  TRuntimeType Type = TRuntimeType::Installed;
  std::wstring Folder;         // the runtime's own folder
  std::wstring ClientLibrary;  // the full path of its client library
  std::wstring Channel;        // "", "beta", "dev" or "canary"; "" for a fixed-version runtime
};

// The runtime a call with this browser folder (null or empty for none) reaches; on failure,
// the reason: ERROR_FILE_NOT_FOUND when there is none, ERROR_FILENAME_EXCED_RANGE for a folder
// too long to hold the client library's path.
HRESULT FindRuntime(PCWSTR browserExecutableFolder, TRuntime& runtime);

// The runtime's version as GetCoreWebView2BrowserVersionString reports it: the installed
// runtime's folder name, or a fixed-version client library's file version, with the channel
// name after a blank for a preview channel.
HRESULT RuntimeVersionText(const TRuntime& runtime, std::wstring& text);

// An environment variable's value; empty when it is unset.
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace loader
