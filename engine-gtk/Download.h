// Downloads: the operation object over a WebKitDownload and the DownloadStarting event's
// arguments.
#pragma once

#include "EngineCommon.h"

#include <webkit2/webkit2.h>

#include <string>

namespace engine {

// A counted object that keeps itself alive while the transfer runs, so the host may drop its
// pointer and still get events. The state leaves IN_PROGRESS once, for COMPLETED or INTERRUPTED,
// and does not return.
class TDownloadOperation final : public ComObject<ICoreWebView2DownloadOperation> {
 public:
  // Connects to the download's signals at once, so build it before doing anything that can end the
  // transfer, or the end goes unnoticed.
  explicit TDownloadOperation(WebKitDownload* download);
  ~TDownloadOperation() override;

  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(
      ICoreWebView2EstimatedEndTimeChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* eventHandler,
                                             EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) override;
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) override;
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* totalBytesToReceive) override;
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* bytesReceived) override;
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* estimatedEndTime) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) override;
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* downloadState) override;
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Resume() override;
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* canResume) override;

  // Changes only the path reported to the host; where WebKit writes is set on the download itself.
  // It is called with the reserved path first and with the final one after the event.
  void SetResultFilePath(std::string path) { FResultFilePath = std::move(path); }
  // Gives a caller that has only a plain pointer a counted one, which keeps the operation alive
  // for as long as the caller needs it.
  ComPtr<TDownloadOperation> Hold() { return ComPtr<TDownloadOperation>(this); }
  void OnReceivedData(guint64 length);
  // Must run no more than once, since it drops the self-reference; disconnecting inside it sees to
  // that.
  void OnFinished();
  void OnFailed(GError* error);

 private:
  void Disconnect();
  // Its own reference, so that the getters can still ask WebKit for the address, size and path
  // after the transfer is over.
  TGObjectPtr<WebKitDownload> FDownload;
  std::string FResultFilePath;
  COREWEBVIEW2_DOWNLOAD_STATE FState = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  // Stays NONE unless the transfer fails; completing does not touch it.
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON FReason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  bool FUserCancelled = false;
  TEventList<ICoreWebView2BytesReceivedChangedEventHandler> FBytesReceivedChanged{"BytesReceivedChanged"};
  TEventList<ICoreWebView2EstimatedEndTimeChangedEventHandler> FEstimatedEndTimeChanged{"EstimatedEndTimeChanged"};
  TEventList<ICoreWebView2StateChangedEventHandler> FStateChanged{"StateChanged"};
};

// Carries the host's answers back to OnDecideDestination. The path starts as the reserved file and
// may be replaced; the operation is there for the host to subscribe to.
class TCoreDownloadStartingEventArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
 public:
  TCoreDownloadStartingEventArgs(ComPtr<TDownloadOperation> operation, std::string resultFilePath)
      : FOperation(std::move(operation)), FResultFilePath(std::move(resultFilePath)) {}
  // Read once, right after the event has fired; a later put_Cancel no longer reaches the download,
  // and the operation's Cancel is the way to stop it.
  bool Cancelled() const { return FCancel; }
  const std::string& ResultFilePath() const { return FResultFilePath; }

  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override {
    return ComPtr<ICoreWebView2DownloadOperation>(FOperation).copy_to(operation);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (!cancel) return E_POINTER;
    *cancel = ToBool(FCancel);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    // BOOL is an integer, so any nonzero value counts as set: 2 cancels just as 1 does.
    FCancel = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override {
    return ReturnString(FResultFilePath, path);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = ToBool(FHandled);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    FHandled = handled != FALSE;
    return S_OK;
  }
  // The destination must be settled before decide-destination returns.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    // Cleared even though the call fails, so that the caller is not left with a stale pointer to
    // release.
    if (deferral) *deferral = nullptr;
    return E_NOTIMPL;
  }

 private:
  ComPtr<TDownloadOperation> FOperation;
  std::string FResultFilePath;
  bool FCancel = false;
  bool FHandled = false;
};

}  // namespace engine
