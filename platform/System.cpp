// Process-level services that are the same on every platform.
#include "System.h"

namespace platform {

String ProgramFolder() {
  const String path = ProgramFileName();
  const auto slash = path.find_last_of(kPathDelimiters);
  return slash == String::npos ? FromAscii(".") : path.substr(0, slash);
}

}  // namespace platform
