#include "MainForm.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/EmbeddedScripts.h"
#include "HResultText.h"
#include "PageProtocol.h"
#include "ScriptResources.h"
#include "platform/System.h"
#include "text/Escapes.h"

namespace app {

namespace {

const platform::Char* const kCaption = UTF16("Brisvane");
const platform::Char* const kUserDataFolder = UTF16("%LOCALAPPDATA%\\Quorvex\\WebView2");

// The windows open in this process, and whether the last has closed.
std::vector<TMainForm*>& MainForms() {
  static std::vector<TMainForm*> forms;
  return forms;
}
bool gEnding = false;

void ErrorBox(platform::TWinControl* owner, const String& text) {
  platform::MessageBox(owner, text, kCaption, platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Completes the detector's registration: keeps its id and starts the first navigation, so the
// detector already runs in the first document.
class TAddScriptHandler final : public ComObject<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> {
 public:
  explicit TAddScriptHandler(TMainForm* AForm) : FForm(AForm->WeakSelf()) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, LPCWSTR id) override {
    if (auto form = FForm.lock()) {
      auto* self = static_cast<TMainForm*>(*form);
      self->FDetectorScriptId = id ? String(id) : String();
      self->NavigateToLaunchUrl();
    }
    return S_OK;
  }

 private:
  std::weak_ptr<platform::TWinControl*> FForm;
};

// Completes the bundle's registration: keeps its id and reloads the launch URL, which brings the
// bundle into effect.
class TAddJigidiModeHandler final
    : public ComObject<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> {
 public:
  explicit TAddJigidiModeHandler(TMainForm* AForm) : FForm(AForm->WeakSelf()) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, LPCWSTR id) override {
    if (auto form = FForm.lock()) {
      auto* self = static_cast<TMainForm*>(*form);
      self->FModeScriptId = id ? String(id) : String();
      self->NavigateToLaunchUrl();
    }
    return S_OK;
  }

 private:
  std::weak_ptr<platform::TWinControl*> FForm;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

const String& TMainForm::PuzzleSiteDomain() {
  static const String domain = platform::FromUtf8(BRISVANE_PUZZLE_DOMAIN);
  return domain;
}

const String& TMainForm::UserDataFolder() {
  static const String folder = kUserDataFolder;
  return folder;
}

bool TMainForm::Ending() { return gEnding; }

TMainForm::TMainForm(platform::TComponent* AOwner) : TMainForm(AOwner, platform::ParamStr(1)) {}

TMainForm::~TMainForm() {
  auto& forms = MainForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

TMainForm::TMainForm(platform::TComponent* AOwner, String ALaunchUrl)
    : platform::TForm(AOwner), FLaunchUrl(std::move(ALaunchUrl)) {
  MainForms().push_back(this);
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
  // Unowned, with a taskbar entry of its own, every time the window is made.
  Params.ExStyle |= platform::WS_EX_APPWINDOW;
  Params.ExStyle &= ~platform::WS_EX_TOOLWINDOW;
  Params.WndParent = nullptr;
}

void TMainForm::Dispatch(platform::TMessage& Message) {
  if (Message.Msg == WM_APPLY_JIGIDI_MODE) {
    WMApplyJigidiMode(Message);
    return;
  }
  platform::TForm::Dispatch(Message);
}

void TMainForm::FormClose(platform::TForm*, platform::TCloseAction& Action) {
  Action = platform::TCloseAction::caFree;
  FClosing = true;
  // The program ends with its last window.
  for (TMainForm* form : MainForms()) {
    if (!form->FClosing) return;
  }
  gEnding = true;
  platform::PostQuitMessage(0);
}

void TMainForm::NavigateToLaunchUrl() { Browser1->Navigate(FLaunchUrl); }

void TMainForm::Browser1CreateWebViewCompleted(webhost::TCustomWebViewControl*, HRESULT AResult) {
  if (AResult < 0) {
    ErrorBox(nullptr, UTF16("WebView2 initialization failed. HRESULT = ") + HResultText(AResult));
    return;
  }
  const String& url = FLaunchUrl;
  if (IsPuzzleSiteUrl(url, PuzzleSiteDomain())) {
    FJigidiMode = 0;
    auto handler = MakeCom<TAddScriptHandler>(this);
    const String detector = platform::FromUtf8(scripts::kAccountDetectorScript);
    const HRESULT hr = Browser1->DefaultInterface()->AddScriptToExecuteOnDocumentCreated(detector.c_str(), handler.get());
    if (hr < 0) ErrorBox(nullptr, UTF16("AddScriptToExecuteOnDocumentCreated error: ") + HResultText(hr));
    return;
  }
  if (const auto caption = ShownRouteCaption(url)) {
    SetCaption(*caption);
    FCaptionBase = *caption;
    FCaptionMessages.clear();
  }
  Browser1->Navigate(url);
}

void TMainForm::ShowPageMessage(const String& text) {
  if (FCaptionMessages.empty()) FCaptionBase = Caption();
  // The page chooses this text: it may show it, never hide or reorder the rest of the caption.
  FCaptionMessages.push_back(NeutralizeControls(text));
  SetCaption(BoundedCaption(FCaptionBase, FCaptionMessages));
}

void TMainForm::Browser1WebMessageReceived(webhost::TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs* Args) {
  ICoreWebView2WebMessageReceivedEventArgs* args = Args ? Args->ArgsInterface() : nullptr;
  if (!args) return;
  CoTaskMemString json;
  if (FAILED(args->get_WebMessageAsJson(json.put())) || !json) return;
  // A message may be megabytes long, and only its start can ever be shown: the caption keeps
  // no more than its bound, so nothing beyond that is copied.
  const String message = MessageText(platform::StringView(json.get()), kCaptionLimit);
  json.reset();
  ShowPageMessage(message);

  const TModeReport report = ReadModeReport(message);
  if (FJigidiMode != 0 || (report != TModeReport::Member && report != TModeReport::Guest)) return;
  // Only the puzzle site decides the mode: a route page or a page reached by a link must not
  // choose what is injected into every later document.
  CoTaskMemString source;
  if (FAILED(args->get_Source(source.put())) || !IsOnPuzzleSite(source.str(), PuzzleSiteDomain())) return;

  if (report == TModeReport::Member) {
    FJigidiMode = 1;
    FPendingJigidiJS = MemberBundle();
  } else {
    FJigidiMode = 2;
    FPendingJigidiJS = GuestBundle();
  }
  PostMessage(WM_APPLY_JIGIDI_MODE, 0, 0);
}

void TMainForm::WMApplyJigidiMode(platform::TMessage&) {
  ICoreWebView2* webView = Browser1->DefaultInterface();
  if (!FDetectorScriptId.empty()) {
    if (webView) webView->RemoveScriptToExecuteOnDocumentCreated(FDetectorScriptId.c_str());
    FDetectorScriptId.clear();
  }
  if (FPendingJigidiJS.empty() || !webView) return;
  auto handler = MakeCom<TAddJigidiModeHandler>(this);
  const HRESULT hr = webView->AddScriptToExecuteOnDocumentCreated(FPendingJigidiJS.c_str(), handler.get());
  if (hr < 0) {
    ErrorBox(this, UTF16("Jigidi AddScript error: ") + HResultText(hr));
    return;
  }
  FPendingJigidiJS.clear();
}

void TMainForm::Browser1NavigationCompleted(webhost::TCustomWebViewControl*, bool IsSuccess,
                                            COREWEBVIEW2_WEB_ERROR_STATUS) {
  if (!IsSuccess) return;
  RenameTimer->SetEnabled(false);
  RenameTimer->SetEnabled(true);
}

void TMainForm::RenameTimerTimer(platform::TTimer*) {
  RenameTimer->SetEnabled(false);
  // The launch URL's names reach the script as data, a JSON array, and only for documents on the
  // launch URL's origin. The page may move on between this check and the script's run, so the
  // script checks the origin again where it runs, against the one passed here.
  const std::optional<String> origin = DocumentOrigin(FLaunchUrl);
  const bool onOrigin = origin && DocumentOrigin(Browser1->LocationURL()) == origin;
  const String names = JsonStringArray(onOrigin ? RouteNames(FLaunchUrl) : std::vector<String>());
  // Straight to the web view without a completion handler: nothing reads the result, and a
  // handler would have the engine convert it into a JavaScript value in this process, which
  // costs the window megabytes. Without a web view the script is dropped, as the control would.
  ICoreWebView2* webView = Browser1->DefaultInterface();
  if (!webView) return;
  const String script = platform::FromUtf8(scripts::kRenameScript) + UTF16("(") + names + UTF16(",") +
                        text::JsonQuoted(origin.value_or(String())) + UTF16(");");
  webView->ExecuteScript(script.c_str(), nullptr);
}

}  // namespace app
