// Permission requests and their prompt (Permissions.h).
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "WebView.h"

#include "EventArgs.h"
#include "Texts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace engine {

struct TPendingPermission : std::enable_shared_from_this<TPendingPermission> {
  TGObjectPtr<WebKitPermissionRequest> Request;
  TGObjectPtr<WebKitWebContext> Context;
  std::string Origin;  // empty when the page has no site to remember an answer for
  COREWEBVIEW2_PERMISSION_KIND Kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  bool Camera = false;
  bool Microphone = false;
  GtkWidget* Prompt = nullptr;

  bool Answered() const { return !Request; }
  // Answers once: closes the prompt and lets WebKit's request go.
  void Answer(bool allow);

  // The prompt's signals, which hold the request while they are handled.
  std::shared_ptr<TPendingPermission> Hold() { return shared_from_this(); }
  void OnPromptResponse(gint response);
  void OnPromptDestroy();
};

namespace {

// The user's answers: "allow" or "block", a kind and a site, a line each, in
// the user-data folder. Kept with the context too, so that views sharing the
// folder share them; the file is read once per context and written whole after
// each answer. Lines that do not read as an answer are skipped.
struct TRemembered {
  std::string File;
  std::map<std::pair<std::string, std::string>, bool> Answers;  // (site, kind) -> allowed

  void Load() {
    gchar* text = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(File.c_str(), &text, &size, nullptr)) return;
    std::istringstream lines(std::string(text, size));
    g_free(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string answer, kind, site, rest;
      if (!(fields >> answer >> kind >> site) || (fields >> rest)) continue;
      if (answer != "allow" && answer != "block") continue;
      Answers[{site, kind}] = answer == "allow";
    }
  }

  void Save() const {
    std::string text;
    for (const auto& entry : Answers)
      text += (entry.second ? "allow " : "block ") + entry.first.second + " " + entry.first.first + "\n";
    GError* error = nullptr;
    if (!g_file_set_contents_full(File.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
      g_message("permission answers not kept: %s", error ? error->message : File.c_str());
    }
    if (error) g_error_free(error);
  }
};

TRemembered& Remembered(WebKitWebContext* context, const std::string& userDataFolder = "") {
  static const char* const kKey = "brisvane-permission-answers";
  auto* remembered = static_cast<TRemembered*>(g_object_get_data(G_OBJECT(context), kKey));
  if (!remembered) {
    remembered = new TRemembered;
    g_object_set_data_full(G_OBJECT(context), kKey, remembered,
                           [](gpointer data) { delete static_cast<TRemembered*>(data); });
    if (!userDataFolder.empty()) {
      std::unique_ptr<char, TGFree> file(
          g_build_filename(userDataFolder.c_str(), "permission-answers", nullptr));
      remembered->File = file.get();
      remembered->Load();
    }
  }
  return *remembered;
}

const char* KindName(const TPendingPermission& pending) {
  switch (pending.Kind) {
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return "geolocation";
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return "notifications";
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return "clipboard-read";
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return pending.Microphone ? "camera+microphone" : "camera";
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return "microphone";
    default: return "other";
  }
}

// scheme://host[:port] of a page on a site; empty for any other address
// (about:blank, data:, a file), whose answers are not remembered.
std::string OriginOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return "";
  std::string origin;
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (g_uri_get_port(parsed) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  // One word on a line of the answers file.
  for (unsigned char c : origin)
    if (c <= ' ' || c == 0x7F) return "";
  return origin;
}

// What the prompt asks, with %s for the site or "This page".
const char* WhatIsAsked(const TPendingPermission& pending) {
  switch (pending.Kind) {
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return N_("%s wants to know your location");
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return N_("%s wants to show notifications");
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return N_("%s wants to see text and images you copy");
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return pending.Microphone ? N_("%s wants to use your camera and microphone") : N_("%s wants to use your camera");
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return N_("%s wants to use your microphone");
    default: return N_("%s wants to use a feature of this device");
  }
}

constexpr const char* kPromptRequest = "brisvane-permission";

}  // namespace

void TPendingPermission::OnPromptResponse(gint response) {
  const bool decided = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
  const bool allow = response == GTK_RESPONSE_ACCEPT;
  // Closing the prompt refuses this time without deciding for the site.
  if (decided && Context && !Origin.empty()) {
    TRemembered& remembered = Remembered(Context.get());
    remembered.Answers[{Origin, KindName(*this)}] = allow;
    if (!remembered.File.empty()) remembered.Save();
  }
  g_debug("permission prompt answered %d", response);
  Answer(allow);  // destroys the prompt, which lets go of its hold on the request
}

// The prompt may go before it is answered, with the window it belongs to:
// that refuses once, and leaves nothing pointing at it.
void TPendingPermission::OnPromptDestroy() {
  Prompt = nullptr;
  Answer(false);
}

void TPendingPermission::Answer(bool allow) {
  if (Answered()) return;
  const TGObjectPtr<WebKitPermissionRequest> request = std::exchange(Request, {});
  if (allow)
    webkit_permission_request_allow(request.get());
  else
    webkit_permission_request_deny(request.get());
  if (GtkWidget* prompt = std::exchange(Prompt, nullptr)) {
    g_signal_handlers_disconnect_by_data(prompt, this);
    gtk_widget_destroy(prompt);
  }
}

void TPermissionPrompts::Connect(GtkWidget* view) {
  engine::Connect<&TPermissionPrompts::OnPermissionRequest>(view, "permission-request", this);
  engine::Connect<&TPermissionPrompts::OnLoadChanged>(view, "load-changed", this);
  engine::Connect<&TPermissionPrompts::OnWebProcessTerminated>(view, "web-process-terminated", this);
}

gboolean TPermissionPrompts::OnPermissionRequest(WebKitPermissionRequest* request) {
  if (View().Closed()) return FALSE;
  auto pending = std::make_shared<TPendingPermission>();
  pending->Request = TGObjectPtr<WebKitPermissionRequest>::Share(request);
  pending->Context = TGObjectPtr<WebKitWebContext>::Share(View().Environment()->Context());
  Remembered(pending->Context.get(), View().Environment()->UserDataFolder());  // read once per context
  const std::string uri = ViewUri(View().WebKitView());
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
  if (pending->Kind == COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION && View().FPermissionRequested.Empty()) {
    pending->Request.reset();
    return FALSE;
  }
  // Answered ones have nothing left to hold.
  FRequests.erase(std::remove_if(FRequests.begin(), FRequests.end(),
                                           [](const auto& p) { return p->Answered(); }),
                            FRequests.end());
  FRequests.push_back(pending);

  auto args = MakeCom<TCorePermissionRequestedEventArgs>(uri, pending->Kind, true);
  TCorePermissionRequestedEventArgs* raw = args.get();
  ComPtr<TCorePermissionRequestedEventArgs> keepArgs = args;
  ComPtr<TWebView> keepView(&View());
  args->SetDecision([this, keepView, pending, raw, keepArgs] { Answer(pending, raw->State()); });
  View().FPermissionRequested.Fire(View().Sender(),
                            static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.get()));
  args->Settle();
  return TRUE;
}

void TPermissionPrompts::Answer(const std::shared_ptr<TPendingPermission>& pending,
                                COREWEBVIEW2_PERMISSION_STATE state) {
  if (pending->Answered()) return;  // its document is gone
  if (View().Closed() || state == COREWEBVIEW2_PERMISSION_STATE_DENY) return pending->Answer(false);
  if (state == COREWEBVIEW2_PERMISSION_STATE_ALLOW) return pending->Answer(true);
  if (pending->Kind == COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION) return pending->Answer(false);
  const auto& answers = Remembered(pending->Context.get()).Answers;
  const auto known = answers.find({pending->Origin, KindName(*pending)});
  if (known != answers.end()) return pending->Answer(known->second);
  Prompt(pending);
}

void TPermissionPrompts::Prompt(const std::shared_ptr<TPendingPermission>& pending) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(View().Widget());
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Each translated format is checked against the English one when the translations are built.
  std::unique_ptr<char, TGFree> question(
      g_strdup_printf(_(WhatIsAsked(*pending)), pending->Origin.empty() ? _("This page") : pending->Origin.c_str()));
  GtkWidget* prompt = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", question.get());
  gtk_window_set_title(GTK_WINDOW(prompt), _("Permission request"));
  gtk_dialog_add_buttons(GTK_DIALOG(prompt), _("_Block"), GTK_RESPONSE_REJECT, _("_Allow"), GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Return refuses: a stray key must not hand the page anything.
  gtk_dialog_set_default_response(GTK_DIALOG(prompt), GTK_RESPONSE_REJECT);
  // The prompt holds its request for as long as it is up.
  auto* held = new std::shared_ptr<TPendingPermission>(pending);
  g_object_set_data_full(G_OBJECT(prompt), kPromptRequest, held,
                         [](gpointer data) { delete static_cast<std::shared_ptr<TPendingPermission>*>(data); });
  engine::Connect<&TPendingPermission::OnPromptResponse>(prompt, "response", pending.get());
  engine::Connect<&TPendingPermission::OnPromptDestroy>(prompt, "destroy", pending.get());
  pending->Prompt = prompt;
  gtk_widget_show_all(prompt);
}

void TPermissionPrompts::OnLoadChanged(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_COMMITTED) AbandonRequests();
}

// The document went with its process.
void TPermissionPrompts::OnWebProcessTerminated(WebKitWebProcessTerminationReason) { AbandonRequests(); }

void TPermissionPrompts::AbandonRequests() {
  auto pending = std::move(FRequests);
  FRequests.clear();
  for (const auto& request : pending) {
    if (!request->Answered()) g_debug("permission request abandoned by its page");
    request->Answer(false);
  }
}

}  // namespace engine
