#pragma once
// A stream over a file on disk, for runtime calls that write their result into a stream the host
// provides (a preview image saved to a file).

#include "abi/ComPtr.h"

namespace webhost {

// Creates the file, or empties it if it exists, and hands out a read/write stream positioned at
// its start. The file is closed when the last reference goes. Fails with the reason the file
// could not be opened (path not found, access denied, ...).
HRESULT CreateFileStream(const WString& fileName, IStream** stream);

}  // namespace webhost
