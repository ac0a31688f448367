/*
 * Builds the chain from user-data folder to controller and applies the host's settings. A request
 * for an environment becomes a main-loop job that prepares the folder, finds or makes the WebKit
 * context for it and hands the environment to the handler. The environment then creates a web view
 * inside a GtkFixed, initialises it in a later job and wraps it in a controller, which passes its
 * calls on to the view. Bad arguments are refused at once by the return value, while later
 * failures arrive through the handler. The map of live contexts is shared by all environments and
 * has no lock, so it belongs to the main thread.
 */
#include "Engine.h"

#include "UserFolders.h"
#include "text/XdgFolders.h"
#include "WebView.h"
#include "Zoom.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace engine {

std::string EngineVersion() {
  // These functions ask the loaded library, unlike the header macros, which would give the version
  // compiled against.
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string DefaultUserDataFolder() {
  // Used when the link to the executable cannot be read. Otherwise /usr/bin/notes gives a folder
  // named notes.WebView2.
  std::string program = "program";
  std::unique_ptr<char, TGFree> exe(g_file_read_link("/proc/self/exe", nullptr));
  if (exe) {
    std::unique_ptr<char, TGFree> base(g_path_get_basename(exe.get()));
    if (base) program = base.get();
  }
  // Not g_get_user_data_dir(): it takes a relative $XDG_DATA_HOME, which the XDG rules ignore.
  std::unique_ptr<char, TGFree> folder(g_build_filename(text::XdgDataHome().c_str(), (program + ".WebView2").c_str(), nullptr));
  return folder.get();
}

namespace {

// Makes the folder (and its parents) private to the user; false when it
// cannot exist as a folder.
bool PrepareFolder(const std::string& path) {
  // The mode applies only to folders created here; one that already exists keeps its own.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return false;
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

// A page that allocates without end must not take the machine down: WebKit
// stops its web process at this limit, and the view shows its recovery page.
// Half the memory, at most 2 GiB, checked every second.
WebKitMemoryPressureSettings* NewMemoryPressureSettings() {
  // The cap also serves as the limit when the system does not tell its memory size, since sysconf
  // then returns -1 and the calculation is skipped.
  constexpr guint64 kMaxLimitMiB = 2048;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  guint64 limitMiB = kMaxLimitMiB;
  // The product is in bytes and the shift turns it into MiB. With 4096-byte pages, 262144 of them
  // (1 GiB) give 131072 * 4096 >> 20 = 512; 16 GiB would give 8192 and is cut to 2048.
  if (pages > 0 && pageSize > 0)
    limitMiB = std::min<guint64>(kMaxLimitMiB, static_cast<guint64>(pages) / 2 * static_cast<guint64>(pageSize) >> 20);
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  // At least 256 MiB, even where that is more than half the memory: a machine with 384 MiB works
  // out at 192 and still gets 256.
  webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(std::max<guint64>(limitMiB, 256)));
  // A fraction of the limit, so 1.0 puts the kill at the limit itself.
  webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
  // The caller owns the result; NewContext frees it once the context is built.
  return settings;
}

// Our views never composite (see TWebView::Initialize). Unless told so, WebKit's first context
// probes GL compositing on the main thread before the first web process can start; told, it skips
// the GLX probe and sets up EGL only while that process is starting. WebKit reads the variable
// once, there; it is removed at once so that nothing else, child processes included, sees it.
WebKitWebContext* NewContext(WebKitWebsiteDataManager* manager) {
  static constexpr char kNoCompositing[] = "WEBKIT_DISABLE_COMPOSITING_MODE";
  static bool first = true;
  // A value the user has already set is respected: it is neither replaced here nor removed below.
  const bool tell = first && !g_getenv(kNoCompositing);
  first = false;
  if (tell) g_setenv(kNoCompositing, "1", TRUE);
  WebKitMemoryPressureSettings* memory = NewMemoryPressureSettings();
  // Built by property because the memory settings can be given only at construction; the usual
  // constructor functions do not take them.
  auto* context = static_cast<WebKitWebContext*>(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  if (tell) g_unsetenv(kNoCompositing);
  return context;
}

// The contexts alive in this process by user-data folder. Environments on one folder share one
// context, as the runtime shares one browser process per folder: two contexts on one folder
// would each keep their own copy of the site data, and the last to close would overwrite the
// other's.
std::map<std::string, WebKitWebContext*>& Contexts() {
  // The map holds plain pointers and no references, so an entry does not keep its context alive.
  // ForgetContext removes the entry when the context goes.
  static std::map<std::string, WebKitWebContext*> contexts;
  return contexts;
}

// Called by GObject while the context is being disposed of, so the object is not touched and the
// entry is found by the folder name. If the entry stayed, the next ContextFor on that folder would
// take a reference to a dead object.
void ForgetContext(gpointer folder, GObject*) {
  auto* key = static_cast<std::string*>(folder);
  Contexts().erase(*key);
  delete key;
}

// Returns a counted pointer either way: a context found in the map gets one more reference, a new
// one hands over its first. The folder must already be in canonical form, since the lookup
// compares plain text.
TGObjectPtr<WebKitWebContext> ContextFor(const std::string& folder) {
  if (auto it = Contexts().find(folder); it != Contexts().end()) return TGObjectPtr<WebKitWebContext>::Share(it->second);
  std::unique_ptr<char, TGFree> data(g_build_filename(folder.c_str(), "data", nullptr));
  std::unique_ptr<char, TGFree> cache(g_build_filename(folder.c_str(), "cache", nullptr));
  // Adopt takes over the reference the constructor returned, while Share would add another and
  // leak the object.
  auto manager = TGObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
      "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
  auto context = TGObjectPtr<WebKitWebContext>::Adopt(NewContext(manager.get()));
  Contexts()[folder] = context.get();
  // Must go with the line above: each map entry needs its notification. The string is a separate
  // copy that ForgetContext deletes, because the caller's folder may be gone by then.
  g_object_weak_ref(G_OBJECT(context.get()), ForgetContext, new std::string(folder));
  return context;
}

}  // namespace

// S_OK means only that the job has been posted. Whether the folder can be used is found out later
// and told to the handler.
HRESULT StartEnvironmentCreation(TEnvironmentOptions options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  // The caller may release its handler as soon as this returns; the copy in the job keeps it alive
  // until it is invoked.
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> keep(handler);
  PostToMainLoop([keep, options = std::move(options)] {
    if (!PrepareFolder(options.UserDataFolder)) {
      keep->Invoke(E_ACCESSDENIED, nullptr);
      return;
    }
    // Works on the text alone: /home/u/app/../data and /home/u/data become one key and so share a
    // context, while symbolic links are not followed.
    std::unique_ptr<char, TGFree> canonical(g_canonicalize_filename(options.UserDataFolder.c_str(), nullptr));
    auto context = ContextFor(canonical.get());
    // The context may be in use by other environments on the folder, and the language then applies
    // to them too. An empty one leaves the context's languages as they are.
    if (!options.Language.empty()) {
      const char* languages[] = {options.Language.c_str(), nullptr};
      webkit_web_context_set_preferred_languages(context.get(), languages);
    }
    auto environment = MakeCom<TEnvironment>(std::move(context), options.UserDataFolder);
    // The handler must take its own reference to keep the environment, since the local one ends
    // with this job.
    keep->Invoke(environment ? S_OK : E_OUTOFMEMORY, environment.get());
  });
  return S_OK;
}

// --- TEnvironment ----------------------------------------------------------

TEnvironment::TEnvironment(TGObjectPtr<WebKitWebContext> context, std::string userDataFolder)
    : FContext(std::move(context)), FUserDataFolder(std::move(userDataFolder)) {}

HRESULT TEnvironment::CreateCoreWebView2Controller(HWND parentWindow,
                                                   ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  // The host passes a GtkWidget pointer in the HWND. It has to be a GtkFixed, and anything else is
  // refused before a view is made.
  auto* parent = reinterpret_cast<GtkWidget*>(parentWindow);
  if (!parent || !GTK_IS_FIXED(parent)) return E_INVALIDARG;
  ENGINE_TRY
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> keepHandler(handler);
  // The view receives a counted pointer to this environment, so the environment outlasts the
  // host's own reference if the view needs it.
  auto webView = MakeCom<TWebView>(ComPtr<TEnvironment>(this), parent);
  if (!webView) return E_OUTOFMEMORY;
  PostToMainLoop([keepHandler, webView] {
    const HRESULT hr = webView->Initialize();
    if (FAILED(hr)) {
      // The view is closed before the handler hears of the failure, so no half-built view is left
      // while the host reacts.
      webView->CloseView();
      keepHandler->Invoke(hr, nullptr);
      return;
    }
    // This is the only reference so far. A handler that takes none lets the controller die at the
    // end of the job, and its destructor closes the view.
    auto controller = MakeCom<TController>(webView);
    keepHandler->Invoke(S_OK, controller.get());
  });
  return S_OK;
  ENGINE_CATCH_HR
}

// Responses for intercepted requests need WebResourceRequested, which WebKit
// cannot provide.
HRESULT TEnvironment::CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                ICoreWebView2WebResourceResponse** response) {
  if (response) *response = nullptr;
  return E_NOTIMPL;
}

HRESULT TEnvironment::get_BrowserVersionString(LPWSTR* versionInfo) {
  return ReturnString(EngineVersion(), versionInfo);
}

HRESULT TEnvironment::add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* h,
                                                     EventRegistrationToken* token) {
  return FNewBrowserVersionAvailable.Add(h, token);
}

HRESULT TEnvironment::remove_NewBrowserVersionAvailable(EventRegistrationToken token) {
  return FNewBrowserVersionAvailable.Remove(token);
}

// --- TSettings ---------------------------------------------------------------

TSettings::TSettings(WebKitSettings* settings) : FSettings(TGObjectPtr<WebKitSettings>::Share(settings)) {
  // On from the start, so get_AreDevToolsEnabled reports TRUE until the host changes it; WebKit's
  // own default is off.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // window.open needs a user gesture, as behind the runtime's popup blocker.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
}

namespace {
// The shared null check and BOOL conversion for the getters, whether the flag comes from WebKit or
// from a member.
HRESULT GetFlag(bool flag, BOOL* out) {
  if (!out) return E_POINTER;
  *out = ToBool(flag);
  return S_OK;
}
}  // namespace

HRESULT TSettings::get_IsScriptEnabled(BOOL* v) {
  // Read from WebKit each time and not copied into a member, so the answer cannot differ from what
  // the page gets.
  return GetFlag(webkit_settings_get_enable_javascript(FSettings.get()), v);
}
HRESULT TSettings::put_IsScriptEnabled(BOOL v) {
  webkit_settings_set_enable_javascript(FSettings.get(), v != FALSE);
  return S_OK;
}
HRESULT TSettings::get_IsWebMessageEnabled(BOOL* v) { return GetFlag(FWebMessageEnabled, v); }
HRESULT TSettings::put_IsWebMessageEnabled(BOOL v) {
  FWebMessageEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_AreDefaultScriptDialogsEnabled(BOOL* v) { return GetFlag(FDefaultScriptDialogsEnabled, v); }
HRESULT TSettings::put_AreDefaultScriptDialogsEnabled(BOOL v) {
  // Read when a dialog opens, so a change affects the next dialog and not one already on screen.
  FDefaultScriptDialogsEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_IsStatusBarEnabled(BOOL* v) { return GetFlag(FStatusBarEnabled, v); }
HRESULT TSettings::put_IsStatusBarEnabled(BOOL v) {
  FStatusBarEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_AreDevToolsEnabled(BOOL* v) {
  return GetFlag(webkit_settings_get_enable_developer_extras(FSettings.get()), v);
}
HRESULT TSettings::put_AreDevToolsEnabled(BOOL v) {
  webkit_settings_set_enable_developer_extras(FSettings.get(), v != FALSE);
  return S_OK;
}
HRESULT TSettings::get_AreDefaultContextMenusEnabled(BOOL* v) { return GetFlag(FDefaultContextMenusEnabled, v); }
HRESULT TSettings::put_AreDefaultContextMenusEnabled(BOOL v) {
  FDefaultContextMenusEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_AreHostObjectsAllowed(BOOL* v) { return GetFlag(FHostObjectsAllowed, v); }
HRESULT TSettings::put_AreHostObjectsAllowed(BOOL v) {
  FHostObjectsAllowed = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_IsZoomControlEnabled(BOOL* v) { return GetFlag(FZoomControlEnabled, v); }
HRESULT TSettings::put_IsZoomControlEnabled(BOOL v) {
  FZoomControlEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_IsBuiltInErrorPageEnabled(BOOL* v) { return GetFlag(FBuiltInErrorPageEnabled, v); }
HRESULT TSettings::put_IsBuiltInErrorPageEnabled(BOOL v) {
  FBuiltInErrorPageEnabled = v != FALSE;
  return S_OK;
}
HRESULT TSettings::get_UserAgent(LPWSTR* v) {
  // The agent in force, so before any put_UserAgent the host sees WebKit's default.
  const char* agent = webkit_settings_get_user_agent(FSettings.get());
  return ReturnString(std::string(agent ? agent : ""), v);
}
HRESULT TSettings::put_UserAgent(LPCWSTR v) {
  // Null is refused, but an empty string is passed on, and WebKit takes that as a return to its
  // default agent.
  if (!v) return E_INVALIDARG;
  ENGINE_TRY
  webkit_settings_set_user_agent(FSettings.get(), ToUtf8(v).c_str());
  return S_OK;
  ENGINE_CATCH_HR
}
HRESULT TSettings::get_AreBrowserAcceleratorKeysEnabled(BOOL* v) {
  return GetFlag(FBrowserAcceleratorKeysEnabled, v);
}
HRESULT TSettings::put_AreBrowserAcceleratorKeysEnabled(BOOL v) {
  FBrowserAcceleratorKeysEnabled = v != FALSE;
  return S_OK;
}

// --- TController -------------------------------------------------------------

TController::TController(ComPtr<TWebView> webView) : FWebView(std::move(webView)) {
  // The view gets a plain back pointer, which is why the destructor has to clear it.
  FWebView->AttachController(this);
}

// The runtime closes the web view when its controller goes away.
TController::~TController() {
  // Detached first, so that nothing run by CloseView can reach a controller that is being
  // destroyed.
  FWebView->AttachController(nullptr);
  FWebView->CloseView();
}

HRESULT TController::get_IsVisible(BOOL* v) { return FWebView->GetIsVisible(v); }
HRESULT TController::put_IsVisible(BOOL v) { return FWebView->SetIsVisible(v); }
HRESULT TController::get_Bounds(RECT* b) { return FWebView->GetBounds(b); }
HRESULT TController::put_Bounds(RECT b) { return FWebView->SetBounds(b); }
HRESULT TController::get_ZoomFactor(double* z) { return FWebView->GetZoomFactor(z); }
HRESULT TController::put_ZoomFactor(double z) { return FWebView->SetZoomFactor(z); }
HRESULT TController::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                           EventRegistrationToken* t) {
  // Handlers are kept in the view's lists, and tokens are good only for the list that issued them.
  return FWebView->FZoomFactorChanged.Add(h, t);
}
HRESULT TController::remove_ZoomFactorChanged(EventRegistrationToken t) {
  return FWebView->FZoomFactorChanged.Remove(t);
}
HRESULT TController::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  if (!IsValidZoomFactor(zoom)) return E_INVALIDARG;  // before anything changes
  // If the bounds fail, the zoom is not attempted and the first error is returned.
  const HRESULT hr = FWebView->SetBounds(bounds);
  return FAILED(hr) ? hr : FWebView->SetZoomFactor(zoom);
}
HRESULT TController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) { return FWebView->MoveFocusInto(reason); }
HRESULT TController::add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* h,
                                            EventRegistrationToken* t) {
  return FWebView->FMoveFocusRequested.Add(h, t);
}
HRESULT TController::remove_MoveFocusRequested(EventRegistrationToken t) {
  return FWebView->FMoveFocusRequested.Remove(t);
}
HRESULT TController::add_GotFocus(ICoreWebView2FocusChangedEventHandler* h, EventRegistrationToken* t) {
  return FWebView->FGotFocus.Add(h, t);
}
HRESULT TController::remove_GotFocus(EventRegistrationToken t) { return FWebView->FGotFocus.Remove(t); }
HRESULT TController::add_LostFocus(ICoreWebView2FocusChangedEventHandler* h, EventRegistrationToken* t) {
  return FWebView->FLostFocus.Add(h, t);
}
HRESULT TController::remove_LostFocus(EventRegistrationToken t) { return FWebView->FLostFocus.Remove(t); }
HRESULT TController::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                               EventRegistrationToken* t) {
  return FWebView->FAcceleratorKeyPressed.Add(h, t);
}
HRESULT TController::remove_AcceleratorKeyPressed(EventRegistrationToken t) {
  return FWebView->FAcceleratorKeyPressed.Remove(t);
}
HRESULT TController::get_ParentWindow(HWND* p) { return FWebView->GetParentWindow(p); }
HRESULT TController::put_ParentWindow(HWND p) { return FWebView->SetParentWindow(p); }
// Passes no position on; it only tells the host whether the view is still open.
HRESULT TController::NotifyParentWindowPositionChanged() {
  return FWebView->Closed() ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
}
// The view object stays after this, closed. The destructor calls CloseView again later, so that
// method has to accept a second call.
HRESULT TController::Close() { return FWebView->CloseView(); }
HRESULT TController::get_CoreWebView2(ICoreWebView2** coreWebView2) {
  if (!coreWebView2) return E_POINTER;
  *coreWebView2 = nullptr;
  // The pointer is cleared before this test, so a closed view gives both an error and null.
  if (FWebView->Closed()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // The caller gets its own reference, which can outlast the controller; the view is closed by
  // then all the same.
  return ComPtr<ICoreWebView2>(FWebView).copy_to(coreWebView2);
}

}  // namespace engine
