#pragma once
// The program's single top-level window: it holds the browser control and the rename timer,
// and its handlers carry the protocol with the page.

#include <vector>

#include "platform/Forms.h"
#include "webhost/WebViewControl.h"

namespace app {

using platform::String;

// Posted to the main window to swap the account detector for the chosen bundle.
constexpr unsigned WM_APPLY_JIGIDI_MODE = platform::WM_APP + 101;

class TMainForm : public platform::TForm {
 public:
  // A window for the launch URL of the command line.
  explicit TMainForm(platform::TComponent* AOwner);
  // A window for a launch URL that a later launch handed over.
  TMainForm(platform::TComponent* AOwner, String ALaunchUrl);
  ~TMainForm() override;

  // The user-data folder, unexpanded: one running program per folder (the first launch opens
  // the windows of later ones).
  static const String& UserDataFolder();
  // Whether the last window has closed and the program is ending: it opens no more windows.
  static bool Ending();
  const String& LaunchUrl() const { return FLaunchUrl; }

  webhost::TWebViewControl* Browser() const { return Browser1; }
  platform::TTimer* Timer() const { return RenameTimer; }
  int JigidiMode() const { return FJigidiMode; }
  const String& DetectorScriptId() const { return FDetectorScriptId; }
  const String& ModeScriptId() const { return FModeScriptId; }
  const String& PendingJigidiJS() const { return FPendingJigidiJS; }

  // The lower-case host name of the puzzle site.
  static const String& PuzzleSiteDomain();

 protected:
  void PrepareWindowParams(platform::TCreateParams& Params) override;
  void Dispatch(platform::TMessage& Message) override;

 private:
  friend class TAddScriptHandler;
  friend class TAddJigidiModeHandler;

  void Browser1CreateWebViewCompleted(webhost::TCustomWebViewControl* Sender, HRESULT AResult);
  void Browser1NavigationCompleted(webhost::TCustomWebViewControl* Sender, bool IsSuccess,
                                   COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatus);
  void Browser1WebMessageReceived(webhost::TCustomWebViewControl* Sender,
                                  webhost::TWebMessageReceivedEventArgs* Args);
  void WMApplyJigidiMode(platform::TMessage& Message);
  void RenameTimerTimer(platform::TTimer* Sender);
  void FormClose(platform::TForm* Sender, platform::TCloseAction& Action);
  void ShowPageMessage(const String& text);
  void NavigateToLaunchUrl();

  String FLaunchUrl;
  bool FClosing = false;
  int FJigidiMode = 0;
  String FDetectorScriptId;
  String FModeScriptId;
  String FPendingJigidiJS;
  webhost::TWebViewControl* Browser1 = nullptr;
  platform::TTimer* RenameTimer = nullptr;

  // The caption before the first page message, and the messages shown after it since.
  String FCaptionBase;
  std::vector<String> FCaptionMessages;
};

}  // namespace app
