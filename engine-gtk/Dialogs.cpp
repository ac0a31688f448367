// Script dialogs (Dialogs.h).
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "WebView.h"

#include "EventArgs.h"

#include <memory>
#include <string>

namespace engine {
namespace {

struct TDialogState {
  bool InSignal = true;
  bool Decided = false;
};

}  // namespace

void TScriptDialogs::Connect(GtkWidget* view) {
  engine::Connect<&TScriptDialogs::OnScriptDialog>(view, "script-dialog", this);
}

gboolean TScriptDialogs::OnScriptDialog(WebKitScriptDialog* dialog) {
  // With the default dialogs on, WebKit shows its own, drawn over the page
  // and modal to it, as the runtime shows its dialogs; no event then.
  if (View().Closed() || View().Settings().DefaultScriptDialogsEnabled()) return FALSE;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT; break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM; break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT; break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD; break;
  }
  const char* message = webkit_script_dialog_get_message(dialog);
  const char* defaultText =
      type == WEBKIT_SCRIPT_DIALOG_PROMPT ? webkit_script_dialog_prompt_get_default_text(dialog) : nullptr;
  auto args = MakeCom<TCoreScriptDialogOpeningEventArgs>(ViewUri(View().WebKitView()), kind,
                                                     message ? message : "", defaultText ? defaultText : "");
  // Without a host decision the dialog is dismissed, as the runtime does
  // when its own dialogs are off. A decision made inside the signal only
  // sets the answer: WebKit closes the dialog once the signal returns, and
  // closing it earlier would leave WebKit releasing a dialog it has dropped.
  // A deferred decision holds the dialog until it completes.
  auto state = std::make_shared<TDialogState>();
  TCoreScriptDialogOpeningEventArgs* raw = args.get();
  ComPtr<TCoreScriptDialogOpeningEventArgs> keepArgs = args;
  args->SetDecision([dialog, raw, keepArgs, type, state] {
    state->Decided = true;
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, raw->Accepted());
    else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && raw->Accepted())
      webkit_script_dialog_prompt_set_text(dialog, raw->ResultText().c_str());
    if (state->InSignal) return;
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  View().FScriptDialogOpening.Fire(View().Sender(),
                            static_cast<ICoreWebView2ScriptDialogOpeningEventArgs*>(args.get()));
  args->Settle();
  state->InSignal = false;
  if (!state->Decided) webkit_script_dialog_ref(dialog);
  return TRUE;
}

}  // namespace engine
