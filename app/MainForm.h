#pragma once
// The program's single top-level window: it holds the browser control and the rename timer,
// and its handlers carry the protocol with the page.

#include "platform/Forms.h"
#include "webhost/WebViewControl.h"

namespace app {

using platform::String;

class TMainForm : public platform::TForm {
 public:
  explicit TMainForm(platform::TComponent* AOwner);

  webhost::TWebViewControl* Browser() const { return Browser1; }
  int JigidiMode() const { return FJigidiMode; }

 protected:
  void PrepareWindowParams(platform::TCreateParams& Params) override;

 private:
  void Browser1CreateWebViewCompleted(webhost::TCustomWebViewControl* Sender, HRESULT AResult);
  void Browser1NavigationCompleted(webhost::TCustomWebViewControl* Sender, bool IsSuccess,
                                   COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatus);
  void Browser1WebMessageReceived(webhost::TCustomWebViewControl* Sender,
                                  webhost::TWebMessageReceivedEventArgs* Args);
  void RenameTimerTimer(platform::TTimer* Sender);
  void FormClose(platform::TForm* Sender, platform::TCloseAction& Action);

  int FJigidiMode = 0;
  String FDetectorScriptId;
  String FModeScriptId;
  String FPendingJigidiJS;
  webhost::TWebViewControl* Browser1 = nullptr;
  platform::TTimer* RenameTimer = nullptr;
};

}  // namespace app
