// Entry: one running program per user-data folder. The first launch builds its main window and
// runs the loop until its last window has closed; a later launch hands its URL to it, which
// opens a window of its own for it, and ends.

#include <cstdio>
#include <cstring>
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

#ifndef _WIN32
constexpr char kUsage[] =
    "Usage: brisvane [URL]\n"
    "       brisvane --help | --version\n"
    "\n"
    "Shows the web page at URL in a window of its own, with page scripts for the puzzle site\n"
    "and for route pages. While Brisvane runs, a later launch hands its URL to the running\n"
    "program, which opens it in a new window.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "GTK's own options, such as --display=DISPLAY or --class=CLASS, may stand beside the URL.\n"
    "See brisvane(1).\n";

// Only the exact first argument is an option, so that every other text still reaches the page
// as its URL. Answered before the windowing starts: neither needs a display.
bool AnswerOption(const char* argument) {
  if (std::strcmp(argument, "--version") == 0) {
    std::fputs("Brisvane " BRISVANE_VERSION "\n", stdout);
    return true;
  }
  if (std::strcmp(argument, "--help") == 0) {
    std::fputs(kUsage, stdout);
    return true;
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  if (argc > 1 && AnswerOption(argv[1])) return std::fflush(stdout) == 0 ? 0 : 1;
#endif
  platform::IgnoreInvalidUserFolders();
#ifdef _WIN32
  // The web engine is created and called on this thread, a single-threaded apartment.
  OleInitialize(nullptr);
#endif
  if (!platform::InitWindowing(&argc, &argv)) {
    std::fputs("Brisvane: cannot open the display\n", stderr);
    return 1;
  }
  // Recorded only now that GTK has taken its own options (--class, --display, ...) out of the
  // arguments: the launch URL is the first argument that remains.
  platform::SetCommandLine(argc, argv);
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
