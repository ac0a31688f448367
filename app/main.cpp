// Entry: build the main window, show it, run the loop until the window has been closed.

#include <cstdio>
#include <exception>

#include "MainForm.h"
#include "platform/System.h"

#ifdef _WIN32
#include <objbase.h>
#endif

int main(int argc, char** argv) {
  platform::IgnoreInvalidUserFolders();
  platform::SetCommandLine(argc, argv);
#ifdef _WIN32
  // The web engine is created and called on this thread, a single-threaded apartment.
  OleInitialize(nullptr);
#endif
  if (!platform::InitWindowing(&argc, &argv)) {
    std::fputs("Brisvane: cannot open the display\n", stderr);
    return 1;
  }
  auto& application = platform::TApplication::Instance();
  application.SetTitle(UTF16("Brisvane"));
  application.MainFormOnTaskBar = true;

  try {
    auto* form = new app::TMainForm(&application);
    form->Show();
    form->FrameChanged();
  } catch (const std::exception& error) {
    platform::ShowException(error);
  }
  const int exitCode = platform::RunMessageLoop();
  application.FreeForms();
  return exitCode;
}
