// Permission requests (location, notifications, camera, microphone,
// clipboard): PermissionRequested first; what the host leaves at Default,
// inside its handler or through its deferral, is asked of the user in a small
// dialog over the window, as the runtime asks. The user's Allow or Block
// holds for that site and kind for as long as the engine's context lives
// (the runtime keeps it in the profile). A request whose document goes away
// (a new page, a dead process, a closed view) is refused at once, its
// prompt closed and WebKit's request let go; an answer given to it later
// changes nothing.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "EventArgs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace engine {

struct TPendingPermission {
  TGObjectPtr<WebKitPermissionRequest> Request;
  TGObjectPtr<WebKitWebContext> Context;
  std::string Origin;
  COREWEBVIEW2_PERMISSION_KIND Kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  bool Camera = false;
  bool Microphone = false;
  GtkWidget* Prompt = nullptr;

  bool Answered() const { return !Request; }
  // Answers once: closes the prompt and lets WebKit's request go.
  void Answer(bool allow);
};

namespace {

using TRemembered = std::map<std::string, bool>;

// The user's answers, kept with the context so that views sharing a user-data
// folder share them, as they share the site data.
TRemembered& Remembered(WebKitWebContext* context) {
  static const char* const kKey = "brisvane-permission-answers";
  auto* answers = static_cast<TRemembered*>(g_object_get_data(G_OBJECT(context), kKey));
  if (!answers) {
    answers = new TRemembered;
    g_object_set_data_full(G_OBJECT(context), kKey, answers,
                           [](gpointer data) { delete static_cast<TRemembered*>(data); });
  }
  return *answers;
}

std::string RememberKey(const TPendingPermission& pending) {
  return pending.Origin + " " + std::to_string(static_cast<int>(pending.Kind)) +
         (pending.Camera && pending.Microphone ? "+" : "");
}

// scheme://host[:port] of the page, or the address itself when it has no host.
std::string OriginOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return uri;
  std::string origin = uri;
  if (const char* host = g_uri_get_host(parsed)) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (g_uri_get_port(parsed) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return origin;
}

const char* WhatIsAsked(const TPendingPermission& pending) {
  switch (pending.Kind) {
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return "know your location";
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return "show notifications";
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return "see text and images you copy";
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return pending.Microphone ? "use your camera and microphone" : "use your camera";
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return "use your microphone";
    default: return "use a feature of this device";
  }
}

constexpr const char* kPromptRequest = "brisvane-permission";

void OnPromptResponse(GtkDialog* prompt, gint response, gpointer) {
  // Answering destroys the prompt, which lets go of its hold on the request.
  const std::shared_ptr<TPendingPermission> pending =
      *static_cast<std::shared_ptr<TPendingPermission>*>(g_object_get_data(G_OBJECT(prompt), kPromptRequest));
  const bool decided = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
  const bool allow = response == GTK_RESPONSE_ACCEPT;
  // Closing the prompt refuses this time without deciding for the site.
  if (decided && pending->Context) Remembered(pending->Context.get())[RememberKey(*pending)] = allow;
  g_debug("permission prompt answered %d", response);
  pending->Answer(allow);
}

}  // namespace

void TPendingPermission::Answer(bool allow) {
  if (Answered()) return;
  const TGObjectPtr<WebKitPermissionRequest> request = std::exchange(Request, {});
  if (allow)
    webkit_permission_request_allow(request.get());
  else
    webkit_permission_request_deny(request.get());
  if (GtkWidget* prompt = std::exchange(Prompt, nullptr)) {
    g_signal_handlers_disconnect_matched(prompt, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(OnPromptResponse), nullptr);
    gtk_widget_destroy(prompt);
  }
}

gboolean TWebView::RequestPermission(WebKitPermissionRequest* request) {
  if (FClosed) return FALSE;
  auto pending = std::make_shared<TPendingPermission>();
  pending->Request = TGObjectPtr<WebKitPermissionRequest>::Share(request);
  pending->Context = TGObjectPtr<WebKitWebContext>::Share(FEnvironment->Context());
  const std::string uri = ViewUri(WEBKIT_WEB_VIEW(FView.get()));
  pending->Origin = OriginOf(uri);
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    pending->Kind = COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION;
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    pending->Kind = COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS;
  } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    pending->Camera = webkit_user_media_permission_is_for_video_device(media);
    pending->Microphone = webkit_user_media_permission_is_for_audio_device(media);
    pending->Kind = pending->Camera ? COREWEBVIEW2_PERMISSION_KIND_CAMERA : COREWEBVIEW2_PERMISSION_KIND_MICROPHONE;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    pending->Kind = COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ;
  }
  // Kinds the runtime has no name for are WebKit's to refuse.
  if (pending->Kind == COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION && FPermissionRequested.Empty()) {
    pending->Request.reset();
    return FALSE;
  }
  // Answered ones have nothing left to hold.
  FPermissionRequests.erase(std::remove_if(FPermissionRequests.begin(), FPermissionRequests.end(),
                                           [](const auto& p) { return p->Answered(); }),
                            FPermissionRequests.end());
  FPermissionRequests.push_back(pending);

  auto args = MakeCom<TPermissionRequestedEventArgs>(uri, pending->Kind, true);
  TPermissionRequestedEventArgs* raw = args.get();
  ComPtr<TPermissionRequestedEventArgs> keepArgs = args;
  ComPtr<TWebView> self(this);
  args->SetDecision([self, pending, raw, keepArgs] { self->AnswerPermission(pending, raw->State()); });
  FPermissionRequested.Fire(static_cast<ICoreWebView2*>(this),
                            static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.get()));
  args->Settle();
  return TRUE;
}

void TWebView::AnswerPermission(const std::shared_ptr<TPendingPermission>& pending,
                                COREWEBVIEW2_PERMISSION_STATE state) {
  if (pending->Answered()) return;  // its document is gone
  if (FClosed || state == COREWEBVIEW2_PERMISSION_STATE_DENY) return pending->Answer(false);
  if (state == COREWEBVIEW2_PERMISSION_STATE_ALLOW) return pending->Answer(true);
  if (pending->Kind == COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION) return pending->Answer(false);
  const TRemembered& answers = Remembered(pending->Context.get());
  const auto known = answers.find(RememberKey(*pending));
  if (known != answers.end()) return pending->Answer(known->second);
  PromptPermission(pending);
}

void TWebView::PromptPermission(const std::shared_ptr<TPendingPermission>& pending) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(FView.get());
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GtkWidget* prompt = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s wants to %s", pending->Origin.c_str(),
                                             WhatIsAsked(*pending));
  gtk_window_set_title(GTK_WINDOW(prompt), "Permission request");
  gtk_dialog_add_buttons(GTK_DIALOG(prompt), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Return refuses: a stray key must not hand the page anything.
  gtk_dialog_set_default_response(GTK_DIALOG(prompt), GTK_RESPONSE_REJECT);
  // The prompt holds its request for as long as it is up.
  auto* held = new std::shared_ptr<TPendingPermission>(pending);
  g_object_set_data_full(G_OBJECT(prompt), kPromptRequest, held,
                         [](gpointer data) { delete static_cast<std::shared_ptr<TPendingPermission>*>(data); });
  g_signal_connect(prompt, "response", G_CALLBACK(OnPromptResponse), nullptr);
  pending->Prompt = prompt;
  gtk_widget_show_all(prompt);
}

void TWebView::OnDocumentChanged(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_COMMITTED) AbandonPermissionRequests();
}

void TWebView::AbandonPermissionRequests() {
  auto pending = std::move(FPermissionRequests);
  FPermissionRequests.clear();
  for (const auto& request : pending) {
    if (!request->Answered()) g_debug("permission request abandoned by its page");
    request->Answer(false);
  }
}

}  // namespace engine
