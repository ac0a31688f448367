// The browser keys and mouse buttons (Keys.h): the host's AcceleratorKeyPressed first, then
// the runtime's defaults.
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "EventArgs.h"
#include "KeyMap.h"
#include "WebView.h"
#include "Zoom.h"

#include <gdk/gdkkeysyms.h>

#include <cmath>

namespace engine {

// Both halves of a key or button go to one handler, which tells them apart by the event's type.
void TBrowserKeys::Connect(GtkWidget* view) {
  for (const char* signal : {"key-press-event", "key-release-event"})
    engine::Connect<&TBrowserKeys::OnKey>(view, signal, this);
  for (const char* signal : {"button-press-event", "button-release-event"})
    engine::Connect<&TBrowserKeys::OnMouseButton>(view, signal, this);
  engine::Connect<&TBrowserKeys::OnScroll>(view, "scroll-event", this);
}

// Notes which keys are held, offers the key to the host, then falls back on the defaults for a
// press. TRUE keeps the event from the page.
gboolean TBrowserKeys::OnKey(GdkEventKey* event) {
  if (View().Closed()) return FALSE;
  const bool press = event->type == GDK_KEY_PRESS;
  const unsigned hardware = event->hardware_keycode;
  // Read before the set changes: a held key repeats its press without a release, so the first
  // press finds false and the repeats true. The hardware code is the key to the set because the
  // keyval may differ between press and release, as when Shift is let go in between.
  const bool wasDown = FKeysDown.count(hardware) != 0;
  if (press)
    FKeysDown.insert(hardware);
  else
    FKeysDown.erase(hardware);
  if (View().FAcceleratorKeyPressed.Empty()) return ToBool(press && OnDefaultKey(event));

  const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  // The default keys lose nothing here: they have Ctrl or Alt held or type no character, so they
  // pass this test.
  if (!IsAcceleratorKey(event->keyval, gdk_keyval_to_unicode(event->keyval), ctrl, alt)) return FALSE;

  // The virtual key names the physical key, so ask for its unshifted symbol.
  guint unshifted = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(View().Widget()));
  // Modifier state 0 and group 0 ask for the bare key. Ctrl+Shift+= arrives as plus, which has no
  // code, and becomes equal, 0xBB.
  if (!gdk_keymap_translate_keyboard_state(keymap, hardware, static_cast<GdkModifierType>(0), 0, &unshifted,
                                           nullptr, nullptr, nullptr))
    unshifted = event->keyval;
  UINT virtualKey = VirtualKeyFromKeyval(unshifted);
  // On a French layout the bare key may be an accented letter without a code, while Shift makes it
  // the digit 2, which gives 0x32. If this fails too, the event still goes out with code 0.
  if (!virtualKey) virtualKey = VirtualKeyFromKeyval(event->keyval);

  const bool isAltKey = event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R;
  // Windows sends system messages for these keys. Alt needs its own test because GDK's state holds
  // the modifiers from before the event, so the press of Alt itself does not show Alt yet.
  const bool system = alt || isAltKey || event->keyval == GDK_KEY_F10;
  const COREWEBVIEW2_KEY_EVENT_KIND kind =
      press ? (system ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN)
            : (system ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP : COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP);
  const TScanCode scan = ScanCodeFromHardwareKeycode(hardware);
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  status.RepeatCount = 1;
  status.ScanCode = scan.Code;
  status.IsExtendedKey = ToBool(scan.Extended);
  status.IsMenuKeyDown = ToBool(alt);
  // Follows the same rule as bit 30 of the lParam, so the two accounts of one key agree.
  status.WasKeyDown = ToBool(wasDown || !press);
  status.IsKeyReleased = ToBool(!press);

  // Held across the event, as the host's handler may close the controller.
  auto controller = View().ControllerRef();
  if (!controller) return FALSE;
  auto args = MakeCom<TCoreAcceleratorKeyPressedEventArgs>(kind, virtualKey,
                                                        BuildKeyLParam(scan, alt, wasDown, !press), status);
  View().FAcceleratorKeyPressed.Fire(controller.get(),
                              static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(args.get()));
  if (args->Handled()) return TRUE;
  // Asked again because the handler may have closed the view.
  return ToBool(!View().Closed() && press && OnDefaultKey(event));
}

// True means the key was used up; false lets it go on to the page.
bool TBrowserKeys::OnDefaultKey(const GdkEventKey* event) {
  if (!View().Settings().BrowserAcceleratorKeysEnabled()) return false;
  if (OnReloadKey(event)) return true;
  // Drops Num Lock and Caps Lock from the state; the exact comparisons below would fail with
  // either one on.
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = event->keyval;
  if (state == GDK_CONTROL_MASK || state == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    // Ctrl+plus is Ctrl+Shift+= on most layouts; Ctrl+= zooms in as well.
    switch (key) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      // Returns false with zoom control off, so the page then gets the key.
      case GDK_KEY_KP_Add: return StepZoom(+1);
      case GDK_KEY_minus:
      case GDK_KEY_underscore:
      case GDK_KEY_KP_Subtract: return StepZoom(-1);
      case GDK_KEY_0:
      case GDK_KEY_KP_0: return state == GDK_CONTROL_MASK && StepZoom(0);
      case GDK_KEY_p:
        if (state != GDK_CONTROL_MASK) return false;
        g_debug("print key");
        {
          // After the key's handler has returned: the dialog runs a loop of its own.
          ComPtr<TWebView> keep(&View());
          // The reference keeps the view, and this object with it, alive until the call runs;
          // RunPrintDialog checks for a closed view itself.
          PostToMainLoop([keep, this] { RunPrintDialog(); });
        }
        return true;
      default: return false;
    }
  }
  // Only the exact combination counts, so Alt+Shift+Left stays with the page.
  const bool back = (state == GDK_MOD1_MASK && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) ||
                    (state == 0 && key == GDK_KEY_Back);
  const bool forward = (state == GDK_MOD1_MASK && (key == GDK_KEY_Right || key == GDK_KEY_KP_Right)) ||
                       (state == 0 && key == GDK_KEY_Forward);
  if (back) View().GoBack();
  if (forward) View().GoForward();
  return back || forward;
}

gboolean TBrowserKeys::OnMouseButton(GdkEventButton* event) {
  if (View().Closed() || (event->button != 8 && event->button != 9)) return FALSE;
  // The page sees neither half of the click: WebKit would take the release
  // for a click on the link under the pointer.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  if (event->button == 8)
    View().GoBack();
  else
    View().GoForward();
  return TRUE;
}

// F5 and Ctrl+R reload; with Shift, or Ctrl+F5, past the cache.
bool TBrowserKeys::OnReloadKey(const GdkEventKey* event) {
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  // Alt or Super held as well makes it some other shortcut.
  if (state & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return false;
  // With Shift held the keyval is the capital R.
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool f5 = key == GDK_KEY_F5;
  const bool ctrlR = ctrl && key == GDK_KEY_r;
  if (!f5 && !ctrlR) return false;
  g_debug("reload key");
  // F5 and Ctrl+R pass false; Shift+F5, Ctrl+F5 and Ctrl+Shift+R pass true.
  View().Navigation().Reload(shift || (f5 && ctrl));
  return true;
}

bool TBrowserKeys::StepZoom(int direction) {
  if (!View().Settings().ZoomControlEnabled()) return false;
  WebKitWebView* view = View().WebKitView();
  const double next = NextZoomStep(webkit_web_view_get_zoom_level(view), direction);
  g_debug("zoom step %d to %.2f", direction, next);
  webkit_web_view_set_zoom_level(view, next);
  return true;
}

gboolean TBrowserKeys::OnScroll(GdkEventScroll* event) {
  if (View().Closed()) return FALSE;
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  if (state != GDK_CONTROL_MASK || !View().Settings().ZoomControlEnabled()) {
    // Travel left over from one zoom gesture must not count towards a later one.
    FZoomScroll = 0;
    return FALSE;
  }
  switch (event->direction) {
    case GDK_SCROLL_UP: return ToBool(StepZoom(+1));
    case GDK_SCROLL_DOWN: return ToBool(StepZoom(-1));
    case GDK_SCROLL_SMOOTH: {
      // A wheel notch travels 1.0; a touchpad sends many small moves, which
      // add up to a step each notch's worth.
      FZoomScroll += event->delta_y;
      // Three moves of -0.4 add up to -1.2: one step in, with -0.2 kept. A single move of 2.5
      // gives two steps out and keeps 0.5.
      while (std::fabs(FZoomScroll) >= 1.0) {
        const int direction = FZoomScroll < 0 ? +1 : -1;
        FZoomScroll += direction;
        StepZoom(direction);
      }
      // Taken even when no step was due, or the page would scroll by the small moves.
      return TRUE;
    }
    default: return FALSE;
  }
}

void TBrowserKeys::RunPrintDialog() {
  // The dialog is modal; a second request while it is up would stack another.
  static bool printing = false;
  // The flag is static, so one dialog at a time holds for all the views of the process.
  if (View().Closed() || printing) return;
  TViewHold hold(View());
  TGObjectPtr<WebKitPrintOperation> operation =
      TGObjectPtr<WebKitPrintOperation>::Adopt(webkit_print_operation_new(View().WebKitView()));
  GtkWidget* toplevel = gtk_widget_get_toplevel(View().Widget());
  // GTK returns the topmost widget even when it is no window, so it is tested before the cast; a
  // null parent is allowed.
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  printing = true;
  webkit_print_operation_run_dialog(operation.get(), parent);
  printing = false;
}

}  // namespace engine
