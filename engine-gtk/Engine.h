// The engine's COM objects: environment, controller, web view, settings and
// download operation, on WebKitGTK. Everything runs on the GTK main thread.
#pragma once

#include "EngineCommon.h"

#include <webkit2/webkit2.h>

#include <map>
#include <set>
#include <string>

namespace engine {

class TWebView;

// What the host asks of a new environment. It is passed by value and moved into the main-loop job,
// so the caller's strings need not outlive the call.
struct TEnvironmentOptions {
  // Created when missing, with access for the user only. Creation fails with E_ACCESSDENIED if it
  // cannot be made or is not a folder.
  std::string UserDataFolder;  // absolute
  std::string AdditionalBrowserArguments;
  // Passed to WebKit as a list with this one entry; empty means no preference is set.
  std::string Language;
  std::string TargetCompatibleBrowserVersion;
};

// Creates the WebKit context for an environment and reports it through the
// handler from the main loop.
HRESULT StartEnvironmentCreation(TEnvironmentOptions options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// "major.minor.micro" of the WebKit library in use.
std::string EngineVersion();

// Where an empty user-data folder puts the engine's data:
// <XDG data home>/<program file name>.WebView2
std::string DefaultUserDataFolder();

// The host's handle on a WebKit context. Several environments can hold the same context, and it
// lives until the last reference to it is gone; after that, a new environment on the folder starts
// a fresh one.
class TEnvironment final : public ComObject<ICoreWebView2Environment> {
 public:
  TEnvironment(TGObjectPtr<WebKitWebContext> context, std::string userDataFolder);
  // Borrowed: valid while the environment lives, and not to be unreferenced by the caller.
  // Download handling connects to its signals here.
  WebKitWebContext* Context() const { return FContext.get(); }
  // The path as the host gave it, not the canonical form under which the context is looked up.
  const std::string& UserDataFolder() const { return FUserDataFolder; }

  // The HWND is a GtkFixed widget. A null handler or another kind of parent fails at once; a
  // failing view start is reported through the handler with a null controller.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                      LPCWSTR reasonPhrase, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override;
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler,
      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override;

 private:
  // One of the references that keep the shared context alive, and with it the entry in the map of
  // contexts.
  TGObjectPtr<WebKitWebContext> FContext;
  std::string FUserDataFolder;
  TEventList<ICoreWebView2NewBrowserVersionAvailableEventHandler> FNewBrowserVersionAvailable{"NewBrowserVersionAvailable"};
};

// Settings map onto WebKitSettings where WebKit has the feature; the rest are
// remembered and honoured by the web view (dialogs, error page, messages,
// context menu, zoom, browser keys).
class TSettings final : public ComObject<ICoreWebView2Settings3> {
 public:
  // Takes a reference to the given settings and changes them straight away: developer tools on,
  // windows opened by script without a user gesture off.
  explicit TSettings(WebKitSettings* settings);
  bool WebMessageEnabled() const { return FWebMessageEnabled; }
  // When true, WebKit shows its own dialogs and the host gets no ScriptDialogOpening event; when
  // false, the host is asked instead.
  bool DefaultScriptDialogsEnabled() const { return FDefaultScriptDialogsEnabled; }
  bool DefaultContextMenusEnabled() const { return FDefaultContextMenusEnabled; }
  bool BuiltInErrorPageEnabled() const { return FBuiltInErrorPageEnabled; }
  bool ZoomControlEnabled() const { return FZoomControlEnabled; }
  bool BrowserAcceleratorKeysEnabled() const { return FBrowserAcceleratorKeysEnabled; }

  // The getters fail with E_POINTER on null. The setters take any nonzero BOOL as true, so a value
  // put as 2 reads back as TRUE.
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override;

 private:
  // The same object that was passed in, not a copy, so a change made through the setters shows
  // wherever that object is used.
  TGObjectPtr<WebKitSettings> FSettings;
  // These flags have no WebKitSettings property behind them: setting one only stores it, and it
  // takes effect when the code concerned next asks. They all start on.
  bool FWebMessageEnabled = true;
  bool FDefaultScriptDialogsEnabled = true;
  bool FStatusBarEnabled = true;
  bool FDefaultContextMenusEnabled = true;
  bool FHostObjectsAllowed = true;
  bool FZoomControlEnabled = true;
  bool FBuiltInErrorPageEnabled = true;
  bool FBrowserAcceleratorKeysEnabled = true;
};

// A thin front for the web view: apart from the reference below it holds no state, and bounds,
// zoom, focus and event handlers live in the view. Its lifetime matters, though, because
// destroying it closes the view even when the host still holds the web view's interface.
class TController final : public ComObject<ICoreWebView2Controller> {
 public:
  // Attaches itself to the view. A view has one controller slot, which the destructor empties, so
  // a second controller on the same view would upset the first.
  explicit TController(ComPtr<TWebView> webView);
  ~TController() override;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override;
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                                  EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override;
  // Checks the zoom before it moves anything, so an invalid factor leaves both values as they
  // were. A failure in the later steps can leave the new bounds with the old zoom.
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                         EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  // Closes the view but not this object; get_CoreWebView2 and NotifyParentWindowPositionChanged
  // then report ERROR_INVALID_STATE.
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override;

 private:
  // Must not be null, since the methods use it unchecked. Holding the reference keeps the view
  // object valid after Close, so late calls still have something to ask.
  ComPtr<TWebView> FWebView;
};

}  // namespace engine
