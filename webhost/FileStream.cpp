/*
 * Implements a COM stream on a standard file buffer and hands it out through one factory function.
 * CreateFileStream builds the object, opens the file and only then passes the reference on, so a
 * stream whose open failed never reaches the caller. Reads, writes and seeks go through the buffer
 * while SetSize works on the path, which is why the object keeps both. Counts and positions are
 * stored only when the caller gave a place for them.
 */
#include "FileStream.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace webhost {

namespace {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

class TFileStream final : public ComObject<IStream> {
 public:
  explicit TFileStream(std::filesystem::path path) : FPath(std::move(path)) {}

  // errno after a failed open says why; the runtime's callers expect a Win32-style code.
  HRESULT Open() {
    // Cleared first because library calls need not reset errno; a stale value would pick the wrong
    // code below.
    errno = 0;
    if (FFile.open(FPath, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc)) return S_OK;
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
      case EACCES:
      case EPERM:
      case EISDIR:
      case EROFS:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
      default:
        return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return E_POINTER;
    // Reaching the end is no failure: fewer bytes than asked, or none, come back with S_OK, and
    // CopyTo takes a count of zero as the end.
    const std::streamsize read = cb ? FFile.sgetn(static_cast<char*>(pv), cb) : 0;
    if (pcbRead) *pcbRead = static_cast<ULONG>(read);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv && cb) return E_POINTER;
    const std::streamsize written = cb ? FFile.sputn(static_cast<const char*>(pv), cb) : 0;
    if (pcbWritten) *pcbWritten = static_cast<ULONG>(written);
    // A short write counts as a failure, though the caller still learns how many bytes went in.
    return written == static_cast<std::streamsize>(cb) ? S_OK : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::ios::seekdir dir;
    switch (dwOrigin) {
      case STREAM_SEEK_SET:
        dir = std::ios::beg;
        break;
      case STREAM_SEEK_CUR:
        dir = std::ios::cur;
        break;
      case STREAM_SEEK_END:
        dir = std::ios::end;
        break;
      default:
        return E_INVALIDARG;
    }
    // A file buffer has one position for reading and writing, so both are named and move together.
    const std::streampos position =
        FFile.pubseekoff(static_cast<std::streamoff>(dlibMove.QuadPart), dir, std::ios::in | std::ios::out);
    if (position == std::streampos(std::streamoff(-1))) return E_INVALIDARG;
    if (plibNewPosition) plibNewPosition->QuadPart = static_cast<std::uint64_t>(std::streamoff(position));
    return S_OK;
  }

  // Keeps the seek position, as streams do.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    if (libNewSize.QuadPart > static_cast<std::uint64_t>(std::numeric_limits<std::uintmax_t>::max()))
      return E_INVALIDARG;
    // Buffered bytes go out first: resize_file changes the file by its path and knows nothing of
    // the buffer, whose later flush could make the file grow again.
    if (FFile.pubsync() != 0) return E_FAIL;
    std::error_code error;
    std::filesystem::resize_file(FPath, static_cast<std::uintmax_t>(libNewSize.QuadPart), error);
    return error ? E_FAIL : S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!pstm) return E_POINTER;
    std::uint64_t left = cb.QuadPart;
    std::uint64_t readTotal = 0;
    std::uint64_t writtenTotal = 0;
    HRESULT hr = S_OK;
    char buffer[16384];
    // A request for 40000 bytes runs as 16384, 16384 and 7232, unless the source ends or a call
    // fails earlier; the totals then tell how much was moved.
    while (left > 0) {
      const ULONG chunk = static_cast<ULONG>(left < sizeof buffer ? left : sizeof buffer);
      ULONG read = 0;
      hr = Read(buffer, chunk, &read);
      if (FAILED(hr) || read == 0) break;
      readTotal += read;
      ULONG written = 0;
      hr = pstm->Write(buffer, read, &written);
      writtenTotal += written;
      if (FAILED(hr)) break;
      left -= read;
    }
    if (pcbRead) pcbRead->QuadPart = readTotal;
    if (pcbWritten) pcbWritten->QuadPart = writtenTotal;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return FFile.pubsync() == 0 ? S_OK : E_FAIL; }
  // Not transacted: there is nothing to undo.
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    if (ppstm) *ppstm = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::filesystem::path FPath;
  std::filebuf FFile;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace

HRESULT CreateFileStream(const WString& fileName, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (fileName.empty()) return E_INVALIDARG;
  try {
    auto file = MakeCom<TFileStream>(std::filesystem::path(fileName));
    if (!file) return E_OUTOFMEMORY;
    const HRESULT hr = file->Open();
    // The smart pointer drops the object here, and the caller is left with the null stored above.
    if (FAILED(hr)) return hr;
    *stream = file.detach();
    return S_OK;
  } catch (...) {
    // The name could not be turned into a path.
    return E_INVALIDARG;
  }
}

}  // namespace webhost
