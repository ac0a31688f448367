#pragma once
// The scene the Windows program's stand-ins play, built from the scriptable fake engine so that
// the program runs end to end under Wine where the real runtime cannot. Two libraries share it:
// a stand-in for the runtime's loader (StandInLoader.cpp) and a stand-in for the runtime's
// client library behind our own loader (StandInRuntime.cpp). The scene, from the environment:
//   BRISVANE_STANDIN_CREATE_RESULT  HRESULT (hex) that the environment call answers; a failure
//                                   refuses the environment at once
//   BRISVANE_STANDIN_MESSAGE        JSON text the page posts after the first navigation completes
//   BRISVANE_STANDIN_LOG            file that receives every call the program made, one JSON
//                                   string per line, as it happens
// Completions and events reach the program from its own message loop, through a thread timer.

#include <string>

#include "webhost/LoaderLibrary.h"

namespace standin {

// The fake engine's exports, starting the scene on first use.
const webhost::TLoaderExports& Exports();

// Adds a call of the stand-in's own to the log, in order with the fake engine's.
void Record(const std::string& call);

std::string Utf8(const wchar_t* text);

}  // namespace standin
