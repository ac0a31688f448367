#pragma once
// The module that holds the windowing layer: the program, or a library it is linked into. Its
// resources are the program's, and the layer's window classes are registered with it.

#include <windows.h>

namespace platform {

HMODULE OwnModule();

}  // namespace platform
