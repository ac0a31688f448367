// Entry: one running program per user-data folder. The first launch builds its main window and
// runs the loop until its last window has closed; a later launch hands its URL to it, which
// opens a window of its own for it, and ends.

#include <cstdio>
#include <exception>

#include "MainForm.h"
#include "platform/Instance.h"
#include "platform/System.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace {

platform::String ExpandedUserDataFolder() {
  const platform::String& folder = app::TMainForm::UserDataFolder();
  const std::uint32_t size = platform::ExpandEnvironmentStrings(folder.c_str(), nullptr, 0);
  if (size <= 1) return folder;
  platform::String expanded(size, 0);
  platform::ExpandEnvironmentStrings(folder.c_str(), expanded.data(), size);
  expanded.resize(size - 1);
  return expanded;
}

bool OpenMainForm(const platform::String& url) {
  try {
    auto* form = new app::TMainForm(&platform::TApplication::Instance(), url);
    form->Show();
    form->FrameChanged();
    return true;
  } catch (const std::exception& error) {
    platform::ShowException(error);
    return false;
  }
}

}  // namespace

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
  // Two processes on one user-data folder would each keep their own copy of the site data and
  // the last to close would overwrite the other's.
  const auto role = platform::ClaimInstance(ExpandedUserDataFolder(), platform::ParamStr(1),
                                            [](const platform::String& url) {
                                              // The last window has closed: the next launch
                                              // waits for this process to end.
                                              return !app::TMainForm::Ending() && OpenMainForm(url);
                                            });
  if (role == platform::TInstanceRole::HandedOff) return 0;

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
