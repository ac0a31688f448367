#pragma once
// One running program per key (the user-data folder): a later launch hands its text (the
// launch URL) to the process that holds the key and ends, as the runtime keeps one browser
// process per user-data folder. On Windows the runtime does that itself and every launch runs on
// its own; the GTK backend uses a local socket whose name is derived from the key.

#include <functional>

#include "Text.h"

namespace platform {

enum class TInstanceRole {
  First,      // this process holds the key; later launches' texts arrive through the handler
  HandedOff,  // another process took the text: this one has nothing more to do
  Alone,      // the channel could not be set up: run on as if no other process existed
};

// Called from the message loop with a later launch's text; false when this process no longer
// opens anything (its last window has closed), and the launch then tries again.
using TInstanceHandler = std::function<bool(const String& text)>;

// Claims `key` for this process or hands `text` to the process that holds it. Call once,
// before any window exists; waits at most a few seconds for a process that is ending.
TInstanceRole ClaimInstance(const String& key, const String& text, TInstanceHandler handler);

}  // namespace platform
