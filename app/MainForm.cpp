#include "MainForm.h"

#include "HResultText.h"
#include "platform/System.h"

namespace app {

namespace {

const platform::Char* const kCaption = UTF16("Brisvane");
const platform::Char* const kUserDataFolder = UTF16("%LOCALAPPDATA%\\Quorvex\\WebView2");

}  // namespace

TMainForm::TMainForm(platform::TComponent* AOwner) : platform::TForm(AOwner) {
  SetBounds(Left(), Top(), 1024, 768);
  SetCaption(kCaption);
  SetPosition(platform::TPosition::poScreenCenter);
  OnClose = [this](platform::TForm* Sender, platform::TCloseAction& Action) { FormClose(Sender, Action); };

  Browser1 = new webhost::TWebViewControl(this);
  Browser1->SetParent(this);
  Browser1->SetAlign(platform::TAlign::alClient);
  Browser1->SetUserDataFolder(kUserDataFolder);
  Browser1->SetOnCreateWebViewCompleted(
      [this](webhost::TCustomWebViewControl* Sender, HRESULT AResult) { Browser1CreateWebViewCompleted(Sender, AResult); });
  Browser1->SetOnNavigationCompleted(
      [this](webhost::TCustomWebViewControl* Sender, bool IsSuccess, COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatus) {
        Browser1NavigationCompleted(Sender, IsSuccess, WebErrorStatus);
      });
  Browser1->SetOnWebMessageReceived(
      [this](webhost::TCustomWebViewControl* Sender, webhost::TWebMessageReceivedEventArgs* Args) {
        Browser1WebMessageReceived(Sender, Args);
      });

  RenameTimer = new platform::TTimer(this);
  RenameTimer->SetEnabled(false);
  RenameTimer->SetInterval(1200);
  RenameTimer->OnTimer = [this](platform::TTimer* Sender) { RenameTimerTimer(Sender); };

  Browser1->CreateWebView();
  FJigidiMode = 0;
}

void TMainForm::PrepareWindowParams(platform::TCreateParams& Params) {
  platform::TForm::PrepareWindowParams(Params);
  Params.ExStyle |= platform::WS_EX_APPWINDOW;
  Params.ExStyle &= ~platform::WS_EX_TOOLWINDOW;
  Params.WndParent = nullptr;
}

void TMainForm::FormClose(platform::TForm*, platform::TCloseAction& Action) {
  Action = platform::TCloseAction::caFree;
  platform::PostQuitMessage(0);
}

void TMainForm::Browser1CreateWebViewCompleted(webhost::TCustomWebViewControl*, HRESULT AResult) {
  if (AResult < 0) {
    platform::MessageBox(nullptr, UTF16("WebView2 initialization failed. HRESULT = ") + HResultText(AResult),
                         kCaption, platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  Browser1->Navigate(platform::ParamStr(1));
}

void TMainForm::Browser1NavigationCompleted(webhost::TCustomWebViewControl*, bool, COREWEBVIEW2_WEB_ERROR_STATUS) {}

void TMainForm::Browser1WebMessageReceived(webhost::TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs*) {}

void TMainForm::RenameTimerTimer(platform::TTimer*) { RenameTimer->SetEnabled(false); }

}  // namespace app
