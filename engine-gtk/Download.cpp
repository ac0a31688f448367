// Turns a WebKit download into the host's DownloadStarting event and an operation object the host
// can watch or cancel. Control starts at the web context's "download-started" signal, narrows to
// the downloads of this view, and reaches the destination decision, where a file is reserved, the
// host is asked and the final path goes to WebKit. From then on WebKit's progress, failure and end
// signals drive the operation, which passes them on as events. The operation is created before the
// host is asked, so that a cancellation made in the handler ends through the same signals as a
// later one.
#define G_LOG_DOMAIN "brisvane-engine"
#include "Download.h"

#include "UserFolders.h"
#include "WebView.h"

#include <glib/gstdio.h>

namespace engine {

TDownloadOperation::TDownloadOperation(WebKitDownload* download)
    : FDownload(TGObjectPtr<WebKitDownload>::Share(download)) {
  // The operation lives as long as the transfer: the reference taken here is
  // dropped when WebKit reports the end.
  AddRef();
  // The handlers receive a bare pointer to this object, valid because of the reference above;
  // Disconnect finds them again by that same pointer.
  Connect<&TDownloadOperation::OnReceivedData>(download, "received-data", this);
  Connect<&TDownloadOperation::OnFinished>(download, "finished", this);
  Connect<&TDownloadOperation::OnFailed>(download, "failed", this);
}

TDownloadOperation::~TDownloadOperation() { Disconnect(); }

// Matches handlers by their data pointer, so one call removes all three and a repeated call finds
// none. OnFinished and the destructor can therefore both call it.
void TDownloadOperation::Disconnect() {
  if (FDownload) g_signal_handlers_disconnect_by_data(FDownload.get(), this);
}

void TDownloadOperation::OnReceivedData(guint64) {
  FBytesReceivedChanged.Fire(static_cast<ICoreWebView2DownloadOperation*>(this),
                             static_cast<IUnknown*>(nullptr));
}

void TDownloadOperation::OnFinished() {
  // WebKit emits "finished" after "failed" too; the first word counts.
  if (FState == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
    // Set before the event fires, so that a handler calling get_State already sees COMPLETED.
    FState = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
    FStateChanged.Fire(static_cast<ICoreWebView2DownloadOperation*>(this),
                       static_cast<IUnknown*>(nullptr));
  }
  // Disconnect uses the members, so it comes before Release, which can delete this object; nothing
  // may touch it afterwards.
  Disconnect();
  Release();
}

// Records why the transfer stopped but drops no reference: OnFinished does that when "finished"
// follows, and fires no second event because the state has already changed.
void TDownloadOperation::OnFailed(GError* error) {
  if (FState != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
  FState = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
  // The host's own Cancel is tested first, so it reads as USER_CANCELED whatever error WebKit
  // reports. Errors that are neither a cancellation nor a destination problem count as network
  // failures.
  if (FUserCancelled || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    FReason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED;
  else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    FReason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED;
  else
    FReason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
  FStateChanged.Fire(static_cast<ICoreWebView2DownloadOperation*>(this),
                     static_cast<IUnknown*>(nullptr));
}

HRESULT TDownloadOperation::add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* h,
                                                     EventRegistrationToken* token) {
  return FBytesReceivedChanged.Add(h, token);
}
HRESULT TDownloadOperation::remove_BytesReceivedChanged(EventRegistrationToken token) {
  return FBytesReceivedChanged.Remove(token);
}
HRESULT TDownloadOperation::add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler* h,
                                                        EventRegistrationToken* token) {
  return FEstimatedEndTimeChanged.Add(h, token);
}
HRESULT TDownloadOperation::remove_EstimatedEndTimeChanged(EventRegistrationToken token) {
  return FEstimatedEndTimeChanged.Remove(token);
}
HRESULT TDownloadOperation::add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                             EventRegistrationToken* token) {
  return FStateChanged.Add(h, token);
}
HRESULT TDownloadOperation::remove_StateChanged(EventRegistrationToken token) {
  return FStateChanged.Remove(token);
}

HRESULT TDownloadOperation::get_Uri(LPWSTR* uri) {
  WebKitURIRequest* request = webkit_download_get_request(FDownload.get());
  return ReturnString(request ? webkit_uri_request_get_uri(request) : "", uri);
}

HRESULT TDownloadOperation::get_ContentDisposition(LPWSTR* value) {
  // There is no response until the server has answered; the host then gets an empty string, as it
  // does when the header is missing.
  WebKitURIResponse* response = webkit_download_get_response(FDownload.get());
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return ReturnString(disposition ? disposition : "", value);
}

HRESULT TDownloadOperation::get_MimeType(LPWSTR* value) {
  WebKitURIResponse* response = webkit_download_get_response(FDownload.get());
  const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  return ReturnString(mime ? mime : "", value);
}

HRESULT TDownloadOperation::get_TotalBytesToReceive(INT64* value) {
  if (!value) return E_POINTER;
  WebKitURIResponse* response = webkit_download_get_response(FDownload.get());
  // A length of 1500 is returned as 1500, while 0, which also stands for a missing response,
  // becomes -1.
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  *value = length ? static_cast<INT64>(length) : -1;  // -1: unknown
  return S_OK;
}

HRESULT TDownloadOperation::get_BytesReceived(INT64* value) {
  if (!value) return E_POINTER;
  *value = static_cast<INT64>(webkit_download_get_received_data_length(FDownload.get()));
  return S_OK;
}

HRESULT TDownloadOperation::get_EstimatedEndTime(LPWSTR* value) { return ReturnString(std::string(), value); }

HRESULT TDownloadOperation::get_ResultFilePath(LPWSTR* value) {
  // During the DownloadStarting event WebKit has no destination yet, so the reserved path answers;
  // afterwards WebKit's own value does.
  const char* destination = webkit_download_get_destination(FDownload.get());
  return ReturnString(destination ? std::string(destination) : FResultFilePath, value);
}

HRESULT TDownloadOperation::get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) {
  if (!state) return E_POINTER;
  *state = FState;
  return S_OK;
}

HRESULT TDownloadOperation::get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) {
  if (!reason) return E_POINTER;
  *reason = FReason;
  return S_OK;
}

// Only asks for the end: the state stays IN_PROGRESS until WebKit emits "failed". Cancelling a
// download that is already over succeeds and changes nothing.
HRESULT TDownloadOperation::Cancel() {
  if (FState != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
  // Set before the call, so that OnFailed sees it even if the signal comes from inside
  // webkit_download_cancel.
  FUserCancelled = true;
  webkit_download_cancel(FDownload.get());
  return S_OK;
}

// WebKit downloads cannot be paused.
HRESULT TDownloadOperation::Pause() { return E_NOTIMPL; }
HRESULT TDownloadOperation::Resume() { return E_NOTIMPL; }
HRESULT TDownloadOperation::get_CanResume(BOOL* canResume) {
  if (!canResume) return E_POINTER;
  *canResume = FALSE;
  return S_OK;
}

HRESULT TCoreDownloadStartingEventArgs::put_ResultFilePath(LPCWSTR path) {
  try {
    // An exception must not cross the COM boundary; when the conversion throws, the old path
    // stays.
    FResultFilePath = ToUtf8(path);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void TDownloads::Connect(GtkWidget*) {
  engine::Connect<&TDownloads::OnDownloadStarted>(View().Environment()->Context(), "download-started", this);
}

void TDownloads::OnDownloadStarted(WebKitDownload* download) {
  // Views on one context all get this signal, so each takes only its own downloads; otherwise
  // several views would decide about the same one.
  if (View().Closed() || webkit_download_get_web_view(download) != View().WebKitView()) return;
  // The download may outlive the view's connections.
  ConnectHoldingView<&TDownloads::OnDecideDestination>(download, "decide-destination", this);
}

// Settles the destination before it returns. TRUE on every path, the cancelling ones included,
// tells WebKit that the decision has been made here.
gboolean TDownloads::OnDecideDestination(WebKitDownload* download, char* suggestedName) {
  if (View().Closed()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // As the runtime does: the user's download folder, a name of its own that never replaces a
  // file already there, and no folder parts from the server.
  const std::string folder = DownloadFolder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  // The name is claimed by a real file on disk, so from here on each way out must either use that
  // file or delete it.
  const std::string reserved = ReserveNewFile(folder, SafeFileName(suggestedName ? suggestedName : ""));
  if (reserved.empty()) {
    g_message("download of %s not saved: cannot create a file in %s",
              webkit_uri_request_get_uri(webkit_download_get_request(download)), folder.c_str());
    webkit_download_cancel(download);
    return TRUE;
  }

  // The operation holds a reference to itself, so it goes on after this local pointer is gone.
  auto operation = MakeCom<TDownloadOperation>(download);
  operation->SetResultFilePath(reserved);
  auto args = MakeCom<TCoreDownloadStartingEventArgs>(operation, reserved);
  View().FDownloadStarting.Fire(View().Sender(),
                         static_cast<ICoreWebView2DownloadStartingEventArgs*>(args.get()));
  // Handlers have answered by the time Fire returns. The reserved file is removed, and the
  // cancellation goes through the operation so that it is recorded as the user's.
  if (args->Cancelled()) {
    g_unlink(reserved.c_str());
    operation->Cancel();
    return TRUE;
  }
  // With /d/a.zip reserved, a handler that sets /x/b.zip sends the download there and /d/a.zip is
  // deleted; with no change, or an empty path, /d/a.zip stays the target.
  const std::string destination = args->ResultFilePath().empty() ? reserved : args->ResultFilePath();
  // A path the host chose replaces what is there, as the runtime's does.
  if (destination != reserved) g_unlink(reserved.c_str());
  operation->SetResultFilePath(destination);
  // The reserved file already exists, so WebKit would refuse to write to it without this.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, destination.c_str());
  return TRUE;
}

}  // namespace engine
