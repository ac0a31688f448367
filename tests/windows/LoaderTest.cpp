// Our WebView2Loader.dll, loaded by path as the program loads it, against a stand-in runtime
// client library (StandInRuntime.cpp) placed where each rule of the search looks: a fixed-version
// folder, and installed runtimes named in the registry per channel, per machine and per user.
// The stand-in records which copy was called and with what, and answers the handler from the
// message loop with the fake engine's environment.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "abi/ComPtr.h"
#include "abi/WebView2.h"

namespace {

// Names of the registry keys that hold one release channel's entry each, directly under
// kClientState. The braces belong to the key name.
const wchar_t kStable[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const wchar_t kBeta[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
const wchar_t kDev[] = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
const wchar_t kCanary[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// ClearRegistry walks this list, so a channel used by a test has to be in it, or its key would
// survive into the next case.
const wchar_t* const kChannels[] = {kStable, kBeta, kDev, kCanary};
const wchar_t kClientState[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
const wchar_t* const kVariables[] = {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
                                     L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"BRISVANE_STANDIN_RUNTIME_CALL",
                                     L"BRISVANE_STANDIN_CREATE_RESULT"};

// The macro puts a Win32 error into the low 16 bits of a failing HRESULT: ERROR_FILE_NOT_FOUND, 2,
// becomes 0x80070002.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
const HRESULT kNoEntry = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);

// With length -1 the count includes the terminator, so the buffer is one character longer than the
// text until the last resize: "ab" gives n = 3 and a string of size 2. The text must not be null.
std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// The reverse of Wide, trimmed the same way. Conversion stops at the first null character in the
// text.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// Results are compared in this form so that a failed expectation prints a readable code. "0x" and
// eight digits take 10 characters, which fits the buffer.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Returns an empty string when the variable is unset, empty, or too long for the buffer. On
// success the API returns the length without the terminator, at most 4095 here; when the buffer is
// too small it returns the size needed, which is above 4096.
std::wstring Variable(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, 4096);
  return n && n < 4096 ? std::wstring(value, n) : std::wstring();
}

// The process id keeps test runs going on at the same time out of each other's folder. The
// trailing backslash that GetTempPathW leaves is dropped because paths built on this one are later
// compared as text.
std::wstring TempFolder() {
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, path);
  std::wstring folder = path;
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L"\\brisvane-loader-" + std::to_wstring(GetCurrentProcessId());
}

// Expects an absolute path with a drive letter; the search starts at index 3 to step over "C:\".
// For C:\a\b the loop creates C:\a and the last call creates C:\a\b. Results are ignored, since a
// parent that already exists also makes CreateDirectoryW fail.
void MakeFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
}

// Works depth first, because RemoveDirectoryW refuses a folder that still has entries. A missing
// path or a file in use is passed over without a report.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following these two would recurse into the same folder without end, or climb into its
      // parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileW fails on a read-only file, so the attribute is reset first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    // The open search holds a handle to the folder, which would get in the way of removing it
    // below.
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

// Records the one call the runtime makes.
class TEnvironmentHandler : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  int Calls = 0;
  // A value that is no success code, so a handler that has not run cannot be mistaken for one that
  // received S_OK.
  HRESULT Result = E_PENDING;
  bool HadEnvironment = false;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) override {
    ++Calls;
    Result = errorCode;
    HadEnvironment = environment != nullptr;
    return S_OK;
  }
};

// Runs the message loop until `done` or the time is up.
template <class F>
bool PumpUntil(F done, DWORD milliseconds) {
  // The tick count wraps at 32 bits, so the deadline is tested by the sign of a difference.
  // Starting at 0xFFFFFF00 with 1000 ms, end wraps to 0x2E8; at tick 0xFFFFFF80 the difference is
  // -872 and the wait goes on, where a plain comparison would give up at once.
  const DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  // The condition is tested before the deadline, so an answer delivered by the last round of
  // messages still counts.
  while (!done()) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
  return true;
}

// The library and its exports are shared by all the cases, while the environment variables,
// registry keys and Root are renewed by SetUp. That split lets a test with several scenes call
// SetUp and TearDown itself.
class LoaderTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The thread becomes a single-threaded apartment, and the tests pump
  // its messages to receive the handler call. If the library or an export is missing, the pointer
  // stays null and SetUp's check stops each test before it can call through it.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Library = LoadLibraryW(Wide(BRISVANE_LOADER).c_str());
    ASSERT_NE(Library, nullptr) << "cannot load " << BRISVANE_LOADER << ": " << GetLastError();
    CreateWithOptions = reinterpret_cast<PFN_CreateCoreWebView2EnvironmentWithOptions>(
        reinterpret_cast<void*>(GetProcAddress(Library, "CreateCoreWebView2EnvironmentWithOptions")));
    Create = reinterpret_cast<PFN_CreateCoreWebView2Environment>(
        reinterpret_cast<void*>(GetProcAddress(Library, "CreateCoreWebView2Environment")));
    Version = reinterpret_cast<PFN_GetCoreWebView2BrowserVersionString>(
        reinterpret_cast<void*>(GetProcAddress(Library, "GetCoreWebView2BrowserVersionString")));
    Compare = reinterpret_cast<PFN_CompareBrowserVersions>(
        reinterpret_cast<void*>(GetProcAddress(Library, "CompareBrowserVersions")));
  }

  // Clears before it builds, so values inherited from the shell or left by an aborted case do not
  // count. Cases goes up on each call, giving each scene a folder path not used before; a client
  // library still loaded from an earlier scene therefore cannot stand in for a new copy.
  void SetUp() override {
    ASSERT_TRUE(CreateWithOptions && Create && Version && Compare) << "an export is missing";
    for (const wchar_t* name : kVariables) SetEnvironmentVariableW(name, nullptr);
    ClearRegistry();
    Root = TempFolder() + L"\\" + std::to_wstring(++Cases);
    MakeFolders(Root);
  }

  // Removes the folder of the whole process and not just Root, so files an earlier case could not
  // delete are tried again.
  void TearDown() override {
    for (const wchar_t* name : kVariables) SetEnvironmentVariableW(name, nullptr);
    ClearRegistry();
    // The loader keeps the client libraries it called loaded, so their files may stay behind
    // until the process ends; the folder goes with the prefix.
    RemoveTree(TempFolder());
  }

  // The entries live in the 32-bit registry view, and the flag must match the one in Register, or
  // the deletion would look at different keys. A key that is not there makes the call fail, which
  // is ignored.
  static void ClearRegistry() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      for (const wchar_t* channel : kChannels) {
        RegDeleteKeyExW(root, (std::wstring(kClientState) + channel).c_str(), KEY_WOW64_32KEY, 0);
      }
    }
  }

  // Puts a copy of `library` where a runtime in `folder` keeps its client library.
  static void PlaceRuntime(const std::wstring& folder, const char* library = BRISVANE_STANDIN_RUNTIME) {
    const std::wstring dir = folder + L"\\EBWebView\\x64";
    MakeFolders(dir);
    // An existing file is overwritten. The library argument lets a test put another real DLL under
    // the client library's name.
    ASSERT_TRUE(CopyFileW(Wide(library).c_str(), (dir + L"\\EmbeddedBrowserWebView.dll").c_str(), FALSE))
        << "cannot place the stand-in in " << Narrow(dir);
  }

  // Names `folder` as the channel's runtime, per machine or per user, with raw value data.
  static void Register(HKEY root, const wchar_t* channel, DWORD type, const void* data, DWORD size) {
    // Type, data and size go in unchecked so that tests can store malformed values. Writing under
    // HKEY_LOCAL_MACHINE normally takes administrator rights. A failed assertion leaves this
    // helper but does not end the calling test.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, (std::wstring(kClientState) + channel).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"EBWebView", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The well-formed case. The size is in bytes and includes the terminator, so a two-character
  // folder is stored as 6 bytes.
  static void Register(HKEY root, const wchar_t* channel, const std::wstring& folder) {
    Register(root, channel, REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  }

  // An installed runtime of that version, registered for the channel.
  std::wstring Install(HKEY root, const wchar_t* channel, const std::wstring& version, const std::wstring& where) {
    // The version must be the last folder name, as in Root\m\120.0.2210.91, because the loader
    // passes over a registered folder that is not named by a version. The place above it tells
    // installations apart.
    const std::wstring folder = Root + L"\\" + where + L"\\" + version;
    PlaceRuntime(folder);
    Register(root, channel, folder);
    return folder;
  }

  // The E_PENDING defaults mark what has not been answered yet, so neither result reads as success
  // by accident.
  struct TOutcome {
    HRESULT Returned = E_PENDING;
    std::string Call;  // the stand-in's record, empty when it was not called
    int HandlerCalls = 0;
    HRESULT HandlerResult = E_PENDING;
    bool HadEnvironment = false;
  };

  // One environment creation through the loader, its handler awaited from the message loop.
  static TOutcome CreateEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder, bool withOptions = false) {
    TOutcome outcome;
    auto handler = MakeCom<TEnvironmentHandler>();
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    if (withOptions) options = MakeCom<TOptions>();
    outcome.Returned = CreateWithOptions(browserFolder, userDataFolder, options.get(), handler.get());
    // The handler is expected from the message loop, which has not run yet at this point, so a
    // call seen here came from inside the loader's call.
    EXPECT_EQ(handler->Calls, 0) << "the handler ran inside the call";
    if (SUCCEEDED(outcome.Returned)) {
      EXPECT_TRUE(PumpUntil([&] { return handler->Calls > 0; }, 10000)) << "the handler never ran";
    } else {
      // After a failure the loop still runs for 200 ms. A handler call queued by mistake would
      // arrive in that time, which gives a later check for zero calls its meaning.
      PumpUntil([] { return false; }, 200);
    }
    outcome.Call = Narrow(Variable(L"BRISVANE_STANDIN_RUNTIME_CALL"));
    outcome.HandlerCalls = handler->Calls;
    outcome.HandlerResult = handler->Result;
    outcome.HadEnvironment = handler->HadEnvironment;
    return outcome;
  }

  static std::string Record(int type, const std::string& userData, bool options, const std::wstring& folder) {
    return "CreateWebViewEnvironmentWithOptionsInternal(check=1,type=" + std::to_string(type) +
           ",userDataFolder=" + userData + ",options=" + (options ? "yes" : "no") +
           ",module=" + Narrow(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll)";
  }

  // GetCoreWebView2BrowserVersionString's answer: its result and its text.
  static std::pair<HRESULT, std::string> VersionOf(PCWSTR browserFolder) {
    // Starts as an invalid address so that the loader has to write the output even on failure. If
    // it were left alone, the text would be read from address 1 and the test would break visibly;
    // a null answer becomes "<null>".
    LPWSTR text = reinterpret_cast<LPWSTR>(1);
    const HRESULT hr = Version(browserFolder, &text);
    std::string out = text ? Narrow(text) : "<null>";
    CoTaskMemFree(text);
    return {hr, out};
  }

  // The least an options object needs to be passed through: the setters accept and drop their
  // value, and the string getters return an empty string.
  class TOptions : public ComObject<ICoreWebView2EnvironmentOptions> {
   public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return Empty(value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return Empty(value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return Empty(value); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
      *allow = FALSE;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

   private:
    // Allocates room for the terminator alone. COM's rule applies: the caller owns the string and
    // releases it with CoTaskMemFree.
    static HRESULT Empty(LPWSTR* value) {
      *value = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(wchar_t)));
      if (!*value) return E_OUTOFMEMORY;
      **value = L'\0';
      return S_OK;
    }
  };

  static inline HMODULE Library = nullptr;
  static inline PFN_CreateCoreWebView2EnvironmentWithOptions CreateWithOptions = nullptr;
  static inline PFN_CreateCoreWebView2Environment Create = nullptr;
  static inline PFN_GetCoreWebView2BrowserVersionString Version = nullptr;
  static inline PFN_CompareBrowserVersions Compare = nullptr;
  static inline int Cases = 0;
  std::wstring Root;
};

TEST_F(LoaderTest, NothingFoundAnswersFileNotFoundWithoutCallingTheHandler) {
  const TOutcome outcome = CreateEnvironment(nullptr, nullptr);
  EXPECT_EQ(Hex(outcome.Returned), Hex(kNotFound));
  EXPECT_EQ(outcome.HandlerCalls, 0);
  EXPECT_EQ(outcome.Call, "");
  EXPECT_EQ(VersionOf(nullptr), std::make_pair(kNotFound, std::string("<null>")));
  // Entries that name nothing usable count as none.
  Register(HKEY_LOCAL_MACHINE, kStable, Root + L"\\missing\\120.0.2210.91");
  // The entry is well formed and ends in a proper version, but the folder was not created. Empty
  // strings for the folders must give the same answer as null.
  EXPECT_EQ(Hex(CreateEnvironment(L"", L"").Returned), Hex(kNotFound));
}

// Every rule of the search, in order: each scene places runtimes in several places and names
// the one the call must reach.
TEST_F(LoaderTest, FindsTheRuntimeByTheRulesInOrder) {
  struct TScene {
    const char* Name;
    bool FixedArgument = false;
    bool FixedVariable = false;
    std::vector<std::tuple<HKEY, const wchar_t*, const wchar_t*, const wchar_t*>> Installed;  // root, channel, version, place
    const wchar_t* Preference = nullptr;
    // The expected runtime: "argument", "variable", or the place of an installed one.
    const wchar_t* Expected;
    int Type;
    const char* VersionText;
  };
  const HKEY machine = HKEY_LOCAL_MACHINE;
  const HKEY user = HKEY_CURRENT_USER;
  const TScene scenes[] = {
      {"the folder argument before the variable and the registry", true, true,
       {{machine, kStable, L"120.0.2210.91", L"m"}}, nullptr, L"argument", 1, "119.0.2151.58"},
      {"the variable when the argument is empty", false, true, {{machine, kStable, L"120.0.2210.91", L"m"}}, nullptr,
       L"variable", 1, "119.0.2151.58"},
      {"per machine before per user", false, false,
       {{user, kStable, L"121.0.1.1", L"u"}, {machine, kStable, L"120.0.2210.91", L"m"}}, nullptr, L"m", 0,
       "120.0.2210.91"},
      {"per user when there is no machine entry", false, false, {{user, kStable, L"120.0.2210.91", L"u"}}, nullptr,
       L"u", 0, "120.0.2210.91"},
      {"stable before the preview channels", false, false,
       {{machine, kCanary, L"123.0.1.1", L"c"}, {machine, kBeta, L"122.0.1.1", L"b"}, {user, kStable, L"120.0.1.1", L"s"}},
       nullptr, L"s", 0, "120.0.1.1"},
      {"beta, then dev, then canary", false, false,
       {{machine, kCanary, L"123.0.1.1", L"c"}, {user, kDev, L"122.0.1.1", L"d"}}, nullptr, L"d", 0, "122.0.1.1 dev"},
      {"a beta channel alone", false, false, {{user, kBeta, L"122.0.1.1", L"b"}}, nullptr, L"b", 0,
       "122.0.1.1 beta"},
      {"preference 1: least stable first", false, false,
       {{machine, kStable, L"120.0.1.1", L"s"}, {machine, kBeta, L"122.0.1.1", L"b"}, {user, kCanary, L"123.0.1.1", L"c"}},
       L"1", L"c", 0, "123.0.1.1 canary"},
      {"any other preference: stable first", false, false,
       {{machine, kStable, L"120.0.1.1", L"s"}, {user, kCanary, L"123.0.1.1", L"c"}}, L"0", L"s", 0, "120.0.1.1"},
      {"below 86.0.616.0 does not count", false, false,
       {{machine, kStable, L"86.0.615.99", L"old"}, {user, kStable, L"86.0.616.0", L"floor"}}, nullptr, L"floor", 0,
       "86.0.616.0"},
      {"an old stable gives way to a beta", false, false,
       {{machine, kStable, L"85.0.564.68", L"old"}, {machine, kBeta, L"90.0.1.1", L"b"}}, nullptr, L"b", 0,
       "90.0.1.1 beta"},
  };
  for (const TScene& scene : scenes) {
    SCOPED_TRACE(scene.Name);
    // The framework has already called SetUp once for the test; this call moves Root on to the
    // next number and clears what the previous scene left.
    SetUp();
    const std::wstring argument = Root + L"\\fixed-argument";
    const std::wstring variable = Root + L"\\fixed-variable";
    if (scene.FixedArgument) PlaceRuntime(argument);
    if (scene.FixedVariable) {
      PlaceRuntime(variable);
      SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", variable.c_str());
    }
    std::wstring expected;
    for (const auto& [root, channel, version, place] : scene.Installed) {
      const std::wstring folder = Install(root, channel, version, place);
      // The place string links a scene's expected answer to the folder that was really created,
      // whose full path is known only now.
      if (std::wstring(place) == scene.Expected) expected = folder;
    }
    if (std::wstring(scene.Expected) == L"argument") expected = argument;
    if (std::wstring(scene.Expected) == L"variable") expected = variable;
    if (scene.Preference) SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", scene.Preference);
    // An empty string and not null, which makes the scenes without an argument also prove that an
    // empty folder counts as no argument.
    const PCWSTR folderArgument = scene.FixedArgument ? argument.c_str() : L"";

    const TOutcome outcome = CreateEnvironment(folderArgument, L"C:\\data", true);
    EXPECT_EQ(Hex(outcome.Returned), "0x00000000");
    EXPECT_EQ(outcome.Call, Record(scene.Type, "C:\\data", true, expected));
    EXPECT_EQ(outcome.HandlerCalls, 1);
    EXPECT_EQ(Hex(outcome.HandlerResult), "0x00000000");
    EXPECT_TRUE(outcome.HadEnvironment);
    // The version query must follow the same search as the creation, so it gets the same argument
    // and has to land on the same runtime.
    EXPECT_EQ(VersionOf(folderArgument), std::make_pair(S_OK, std::string(scene.VersionText)));
    TearDown();
  }
}

TEST_F(LoaderTest, AFixedFolderWithoutTheRuntimeIsNotPassedOverForAnInstalledOne) {
  Install(HKEY_LOCAL_MACHINE, kStable, L"120.0.2210.91", L"m");
  // This folder exists but has no EBWebView\x64 below it. A fixed folder settles the search,
  // whether it comes from the argument or from the variable, so the usable installed runtime must
  // not be used instead.
  const std::wstring empty = Root + L"\\empty";
  MakeFolders(empty);
  EXPECT_EQ(Hex(CreateEnvironment(empty.c_str(), nullptr).Returned), Hex(kNotFound));
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", empty.c_str());
  const TOutcome outcome = CreateEnvironment(nullptr, nullptr);
  EXPECT_EQ(Hex(outcome.Returned), Hex(kNotFound));
  EXPECT_EQ(outcome.Call, "");
  EXPECT_EQ(VersionOf(nullptr).first, kNotFound);
}

TEST_F(LoaderTest, ARelativeFixedFolderIsTakenFromTheProgramsFolder) {
  wchar_t program[MAX_PATH] = {};
  // The expected base is the folder of the test executable. The record holds the full module path,
  // so a loader that resolved the name against another folder would not match.
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder = program;
  folder = folder.substr(0, folder.find_last_of(L"\\/"));
  const std::wstring name = L"relative-runtime-" + std::to_wstring(GetCurrentProcessId());
  PlaceRuntime(folder + L"\\" + name);
  const TOutcome outcome = CreateEnvironment(name.c_str(), nullptr);
  EXPECT_EQ(Hex(outcome.Returned), "0x00000000");
  EXPECT_EQ(outcome.Call, Record(1, "<null>", false, folder + L"\\" + name));
  // This runtime lies outside TempFolder, where TearDown does not reach.
  RemoveTree(folder + L"\\" + name);
}

TEST_F(LoaderTest, TheUserDataFolderPassesThroughUnlessTheVariableOverridesIt) {
  const std::wstring folder = Install(HKEY_CURRENT_USER, kStable, L"120.0.2210.91", L"u");
  EXPECT_EQ(CreateEnvironment(nullptr, L"C:\\users\\me\\data").Call, Record(0, "C:\\users\\me\\data", false, folder));
  // Null and empty user data folders stay distinct on their way to the runtime, unlike the browser
  // folder, where both mean that none was given.
  EXPECT_EQ(CreateEnvironment(nullptr, nullptr).Call, Record(0, "<null>", false, folder));
  EXPECT_EQ(CreateEnvironment(nullptr, L"").Call, Record(0, "", false, folder));
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", L"D:\\elsewhere");
  EXPECT_EQ(CreateEnvironment(nullptr, L"C:\\users\\me\\data").Call, Record(0, "D:\\elsewhere", false, folder));
  // The variable also applies when the caller passes no folder, not just in place of one.
  EXPECT_EQ(CreateEnvironment(nullptr, nullptr).Call, Record(0, "D:\\elsewhere", false, folder));

  // CreateCoreWebView2Environment is the same call with no folders and no options.
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", nullptr);
  // Clears the record of the call before, so the text read below can only come from this call.
  SetEnvironmentVariableW(L"BRISVANE_STANDIN_RUNTIME_CALL", nullptr);
  auto handler = MakeCom<TEnvironmentHandler>();
  EXPECT_EQ(Hex(Create(handler.get())), "0x00000000");
  EXPECT_TRUE(PumpUntil([&] { return handler->Calls > 0; }, 10000));
  EXPECT_EQ(Narrow(Variable(L"BRISVANE_STANDIN_RUNTIME_CALL")), Record(0, "<null>", false, folder));
}

TEST_F(LoaderTest, TheRuntimesFailureIsForwardedAndItsHandlerNeverRuns) {
  Install(HKEY_LOCAL_MACHINE, kStable, L"120.0.2210.91", L"m");
  // Each copy of the stand-in reads its scene when first called: this placement is fresh.
  SetEnvironmentVariableW(L"BRISVANE_STANDIN_CREATE_RESULT", L"80070005");
  // The variable holds the code as hex digits without a prefix and must be set before this first
  // call. The record is expected to be filled: the failure has to come from the runtime and not
  // from the search.
  const TOutcome outcome = CreateEnvironment(nullptr, nullptr);
  EXPECT_EQ(Hex(outcome.Returned), "0x80070005");
  EXPECT_NE(outcome.Call, "");
  EXPECT_EQ(outcome.HandlerCalls, 0);
}

// Input the loader must turn down with a clear code, never a crash.
TEST_F(LoaderTest, BadInputGetsAClearResult) {
  // A usable runtime is installed so that none of the codes below can be explained by a search
  // that found nothing.
  Install(HKEY_LOCAL_MACHINE, kStable, L"120.0.2210.91", L"m");
  EXPECT_EQ(Hex(CreateWithOptions(nullptr, nullptr, nullptr, nullptr)), Hex(E_POINTER));
  EXPECT_EQ(Hex(Create(nullptr)), Hex(E_POINTER));
  EXPECT_EQ(Hex(Version(nullptr, nullptr)), Hex(E_POINTER));
  // An arbitrary value that the three refused comparisons must leave untouched.
  int result = 7;
  EXPECT_EQ(Hex(Compare(L"1.0.0.0", L"1.0.0.0", nullptr)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(Compare(nullptr, L"1.0.0.0", &result)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(Compare(L"1.0.0.0", nullptr, &result)), Hex(E_INVALIDARG));
  EXPECT_EQ(result, 7);

  // 303 characters, above the MAX_PATH limit of 260.
  const std::wstring longFolder = L"C:\\" + std::wstring(300, L'a');
  EXPECT_EQ(Hex(CreateEnvironment(longFolder.c_str(), nullptr).Returned), Hex(kTooLong));
  EXPECT_EQ(Hex(VersionOf(longFolder.c_str()).first), Hex(kTooLong));
  // Short enough itself, too long once the client library's place is added.
  const std::wstring nearlyLong = L"C:\\" + std::wstring(230, L'a');
  EXPECT_EQ(Hex(CreateEnvironment(nearlyLong.c_str(), nullptr).Returned), Hex(kTooLong));
  EXPECT_EQ(Hex(CreateEnvironment(nullptr, longFolder.c_str()).Returned), Hex(kTooLong));
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", longFolder.c_str());
  // An over-long variable is an error in its own right. The loader must not fall back to the short
  // folder the caller passed.
  EXPECT_EQ(Hex(CreateEnvironment(nullptr, L"C:\\short").Returned), Hex(kTooLong));
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", nullptr);
  EXPECT_EQ(Narrow(Variable(L"BRISVANE_STANDIN_RUNTIME_CALL")), "") << "none of these may reach the runtime";

  // A client library that loads but lacks the entry; a file that is no library at all.
  const std::wstring lacking = Root + L"\\lacking";
  // The loader's own DLL serves as a library that Windows can load but that does not export the
  // entry the runtime needs.
  PlaceRuntime(lacking, BRISVANE_LOADER);
  EXPECT_EQ(Hex(CreateEnvironment(lacking.c_str(), nullptr).Returned), Hex(kNoEntry));
  const std::wstring garbage = Root + L"\\garbage";
  MakeFolders(garbage + L"\\EBWebView\\x64");
  HANDLE file = CreateFileW((garbage + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "not a library", 13, &written, nullptr);
  CloseHandle(file);
  // Which code Windows gives for a file that is no library is left open; the test asks only for a
  // failure that carries a Win32 error.
  const HRESULT notLibrary = CreateEnvironment(garbage.c_str(), nullptr).Returned;
  EXPECT_TRUE(FAILED(notLibrary)) << Hex(notLibrary);
  EXPECT_EQ(HRESULT_FACILITY(notLibrary), FACILITY_WIN32) << Hex(notLibrary);
}

TEST_F(LoaderTest, RegistryEntriesThatAreNotUsableFoldersArePassedOver) {
  // Each bad machine entry is passed over for the good user entry of the same channel.
  const std::wstring good = Install(HKEY_CURRENT_USER, kStable, L"120.0.2210.91", L"u");
  // A complete runtime with a higher version than the good one. If a bad machine entry pointing
  // here were accepted, both the module path and the version would differ from what is expected.
  const std::wstring other = Root + L"\\m\\121.0.1.1";
  PlaceRuntime(other);
  const DWORD number = 42;
  const std::wstring relative = L"m\\121.0.1.1";
  const std::wstring notVersion = Root + L"\\m\\current";
  // The client library is really there, so the folder's name is the one thing that can rule it
  // out.
  PlaceRuntime(notVersion);
  const std::wstring overLong = Root + L"\\" + std::wstring(300, L'x') + L"\\121.0.1.1";
  // Data borrows from the strings declared above, which have to outlive the table. Size is in
  // bytes, hence the factor of 2 per wide character; the empty string is its terminator alone, and
  // a size of 1 is half a character.
  struct TEntry {
    const char* Name;
    DWORD Type;
    const void* Data;
    DWORD Size;
  };
  const TEntry entries[] = {
      {"a number", REG_DWORD, &number, sizeof number},
      {"an expandable string", REG_EXPAND_SZ, other.c_str(), static_cast<DWORD>((other.size() + 1) * 2)},
      {"a relative folder", REG_SZ, relative.c_str(), static_cast<DWORD>((relative.size() + 1) * 2)},
      {"a folder not named by a version", REG_SZ, notVersion.c_str(), static_cast<DWORD>((notVersion.size() + 1) * 2)},
      {"an over-long folder", REG_SZ, overLong.c_str(), static_cast<DWORD>((overLong.size() + 1) * 2)},
      {"an empty string", REG_SZ, L"", 2},
      {"a byte too short to be text", REG_SZ, other.c_str(), 1},
  };
  for (const TEntry& entry : entries) {
    SCOPED_TRACE(entry.Name);
    // Each pass overwrites the same value, so no clearing is needed in between, and the user entry
    // stays in place as the fallback.
    Register(HKEY_LOCAL_MACHINE, kStable, entry.Type, entry.Data, entry.Size);
    EXPECT_EQ(CreateEnvironment(nullptr, nullptr).Call, Record(0, "<null>", false, good));
    EXPECT_EQ(VersionOf(nullptr), std::make_pair(S_OK, std::string("120.0.2210.91")));
  }
  // A string stored without its terminator is read as far as it goes.
  Register(HKEY_LOCAL_MACHINE, kStable, REG_SZ, other.c_str(), static_cast<DWORD>(other.size() * 2));
  // The machine entry is usable this time, so it wins over the user entry that answered in the
  // loop.
  EXPECT_EQ(CreateEnvironment(nullptr, nullptr).Call, Record(0, "<null>", false, other));
  EXPECT_EQ(VersionOf(nullptr), std::make_pair(S_OK, std::string("121.0.1.1")));
}

// Stands outside the fixture because a comparison needs no registry, folder or runtime; it loads
// the library itself.
TEST(CompareBrowserVersions, OrdersVersionsAndRefusesWhatIsNoVersion) {
  HMODULE library = LoadLibraryW(Wide(BRISVANE_LOADER).c_str());
  ASSERT_NE(library, nullptr);
  auto compare = reinterpret_cast<PFN_CompareBrowserVersions>(
      reinterpret_cast<void*>(GetProcAddress(library, "CompareBrowserVersions")));
  ASSERT_NE(compare, nullptr);
  struct TCase {
    const wchar_t* A;
    const wchar_t* B;
    HRESULT Result;
    int Order;
  };
  const TCase cases[] = {
      {L"120.0.2210.91", L"120.0.2210.91", S_OK, 0},
      {L"120.0.2210.91", L"120.0.2210.133", S_OK, -1},  // numbers, not text
      {L"121.0.1.0", L"120.0.2210.91", S_OK, 1},
      {L"86.0.616.0", L"86.0.615.999", S_OK, 1},
      {L"0.0.0.0", L"4294967295.0.0.0", S_OK, -1},
      {L"120.0.2210.91 beta", L"120.0.2210.91", S_OK, 0},  // the channel is ignored
      {L"120.0.2210.91 canary", L"120.0.2210.92 dev", S_OK, -1},
      {L"", L"1.0.0.0", E_INVALIDARG, 0},
      {L"1.0.0", L"1.0.0.0", S_OK, 0},  // a number left out counts as 0
      {L"1.0.0.0.0", L"1.0.0.0", E_INVALIDARG, 0},
      {L"1..0.0", L"1.0.0.0", E_INVALIDARG, 0},
      {L"1.0.0.x", L"1.0.0.0", E_INVALIDARG, 0},
      {L"1.0.0.0beta", L"1.0.0.0", E_INVALIDARG, 0},
      {L" 1.0.0.0", L"1.0.0.0", E_INVALIDARG, 0},
      {L"-1.0.0.0", L"1.0.0.0", E_INVALIDARG, 0},
      {L"4294967296.0.0.0", L"1.0.0.0", E_INVALIDARG, 0},
      {L"1.0.0.0", L"garbage", E_INVALIDARG, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.A) + " vs " + Narrow(c.B));
    // Lies outside the -1, 0 and 1 that a comparison gives, so an output that was not written
    // shows up in either branch.
    int order = 99;
    EXPECT_EQ(Hex(compare(c.A, c.B, &order)), Hex(c.Result));
    if (SUCCEEDED(c.Result)) {
      EXPECT_EQ(order, c.Order);
      int reverse = 99;
      // Swapping the arguments must flip the sign, which checks the opposite order without a
      // second row in the table.
      EXPECT_EQ(compare(c.B, c.A, &reverse), S_OK);
      EXPECT_EQ(reverse, -c.Order);
    } else {
      EXPECT_EQ(order, 99) << "the result was written on failure";
    }
  }
}

}  // namespace
