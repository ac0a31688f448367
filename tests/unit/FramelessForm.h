#pragma once
// A form whose client area is its whole window on every backend, so that the sizes a test gives
// the form are its controls' sizes: Windows frames an overlapped window at once, while GTK knows
// of no frame before a window manager has drawn one.

#include "platform/Forms.h"

class TFramelessForm : public platform::TForm {
 public:
  using platform::TForm::TForm;

 protected:
  void PrepareWindowParams(platform::TCreateParams& params) override {
    platform::TForm::PrepareWindowParams(params);
    params.Style = platform::WS_POPUP;
  }
};
