#include "platform/Instance.h"

namespace platform {

// On Windows the runtime itself keeps one browser process per user-data folder, so programs
// sharing a folder share its site data too: each launch simply runs on its own.
TInstanceRole ClaimInstance(const String&, const String&, TInstanceHandler) {
  return TInstanceRole::Alone;
}

}  // namespace platform
