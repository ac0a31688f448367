// What every behaviour of the web view builds on: a feature object that belongs to one
// TWebView, owns its state and connects its own signals through Connect, the one way a WebKit
// or GTK signal reaches the engine's C++ code.
#pragma once

#include "EngineCommon.h"

#include <glib-object.h>
#include <gtk/gtk.h>

#include <exception>

namespace engine {

class TWebView;

// Holds a reference to a web view for as long as it lives, so that a handler may let the host
// release the view without the view going away under it.
class TViewHold {
 public:
  explicit TViewHold(TWebView& view);
  ~TViewHold();
  TViewHold(const TViewHold&) = delete;
  TViewHold& operator=(const TViewHold&) = delete;

 private:
  TWebView& FView;
};

// Says on stderr that a handler of the signal running on `instance` threw, and what.
void WarnSignalThrew(gpointer instance, const char* what);

class TFeature {
 public:
  explicit TFeature(TWebView& view) : FView(view) {}
  virtual ~TFeature() = default;
  TFeature(const TFeature&) = delete;
  TFeature& operator=(const TFeature&) = delete;

  // Connects the feature's signals to the freshly built view. TWebView calls the features in
  // one fixed order; a signal's handlers run in the order they were connected.
  virtual void Connect(GtkWidget* view) = 0;
  // The view is closing: let go of what waits (prompts, requests). Signals are disconnected by
  // the view, by this feature as their data.
  virtual void Close() {}

  TWebView& View() const { return FView; }
  // What keeps the feature alive while one of its signals is handled: its view.
  TViewHold Hold() const { return TViewHold(FView); }

 private:
  TWebView& FView;
};

// The one guard of a signal handler: keeps the handler's owner alive for the call (what its
// Hold() returns: a feature's view, a COM object's reference) and lets no exception reach GLib's
// C code, saying it on stderr with the signal's name instead; the signal then gets the
// handler's "not handled" answer (FALSE, null).
template <class Result, class Owner, class Body>
Result Guarded(Owner* owner, gpointer instance, Body&& body) {
  const auto hold = owner->Hold();
  try {
    return body();
  } catch (const std::exception& e) {
    WarnSignalThrew(instance, e.what());
  } catch (...) {
    WarnSignalThrew(instance, "an exception of unknown type");
  }
  return Result();
}

// The C functions GLib calls for Method: with the signal's arguments after its instance, or
// (TSignalCallOn) with the instance as well.
template <auto Method>
struct TSignalCall;
template <class Feature, class Result, class... Args, Result (Feature::*Method)(Args...)>
struct TSignalCall<Method> {
  static Result Invoke(gpointer instance, Args... args, gpointer data) {
    auto* feature = static_cast<Feature*>(data);
    return Guarded<Result>(feature, instance, [&] { return (feature->*Method)(args...); });
  }
};

template <auto Method>
struct TSignalCallOn;
template <class Feature, class Result, class Instance, class... Args, Result (Feature::*Method)(Instance*, Args...)>
struct TSignalCallOn<Method> {
  static Result Invoke(Instance* instance, Args... args, gpointer data) {
    auto* feature = static_cast<Feature*>(data);
    return Guarded<Result>(feature, instance, [&] { return (feature->*Method)(instance, args...); });
  }
};

// Connects `signal` of `instance` to Method of `feature` (a feature, or any owner with Hold()),
// with it as the handler's data (so that g_signal_handlers_disconnect_by_data(instance, feature)
// undoes it). Method takes the signal's arguments after the instance, without the user data.
template <auto Method, class Feature>
gulong Connect(gpointer instance, const char* signal, Feature* feature) {
  return g_signal_connect(instance, signal, G_CALLBACK(TSignalCall<Method>::Invoke), feature);
}

void HoldView(TWebView& view);
void LetGoOfView(TWebView& view);

// The same, for an object that may outlive the view's connections (a download): the connection
// holds a reference to the view until it is dropped with its object, and Method is given the
// object first.
template <auto Method, class Feature>
gulong ConnectHoldingView(gpointer instance, const char* signal, Feature* feature) {
  HoldView(feature->View());
  return g_signal_connect_data(
      instance, signal, G_CALLBACK(TSignalCallOn<Method>::Invoke), feature,
      [](gpointer data, GClosure*) { LetGoOfView(static_cast<Feature*>(data)->View()); },
      static_cast<GConnectFlags>(0));
}

}  // namespace engine
