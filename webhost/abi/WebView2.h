// Our declarations of the web engine's COM interfaces, written from the
// published binary interface: every method of every interface is declared in
// slot order (unused ones too, so later slots stay where the runtime puts
// them), BOOL is a 4-byte int, RECT and EventRegistrationToken travel by
// value where the runtime takes them by value.
#pragma once

#include "ComBase.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// --- forward declarations
struct ICoreWebView2Environment;
// The interfaces refer to one another in circles: ICoreWebView2_2 hands out an
// ICoreWebView2Environment, whose methods take handlers that in turn receive a controller.
// Incomplete types are enough for pointer parameters, so the definitions below may stand in an
// order that suits inheritance alone: a base must be complete before the type that derives from
// it.
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2_2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2Settings;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2MoveFocusRequestedEventArgs;
struct ICoreWebView2SourceChangedEventArgs;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DevToolsProtocolEventReceivedEventArgs;
// A numbered name is a separate interface that extends the one before it, so ICoreWebView2_5
// contains ICoreWebView2_4 and everything below. A host gets from one to a later one with
// QueryInterface, which answers E_NOINTERFACE on a runtime that does not offer it; code that wants
// the later methods needs a path for that answer.
struct ICoreWebView2_5;
struct ICoreWebView2_6;
struct ICoreWebView2_7;
struct ICoreWebView2_8;
struct ICoreWebView2_9;
struct ICoreWebView2_10;
struct ICoreWebView2_11;
struct ICoreWebView2_12;
struct ICoreWebView2_13;
struct ICoreWebView2_14;
struct ICoreWebView2_15;
struct ICoreWebView2_16;
// The environment chain is numbered on its own. ICoreWebView2Environment6 and ICoreWebView2_6
// share a suffix but sit on different objects, so a successful query for one says nothing about
// the other and each has to be asked for separately.
struct ICoreWebView2Environment2;
struct ICoreWebView2Environment3;
struct ICoreWebView2Environment4;
struct ICoreWebView2Environment5;
struct ICoreWebView2Environment6;
struct ICoreWebView2Deferral;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2PrintSettings;
struct ICoreWebView2PrintSettings2;
struct ICoreWebView2Controller2;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2WebMessageReceivedEventArgs2;
// Handler types are named this early because the add_ methods and asynchronous calls take pointers
// to them long before their definitions. Passing a concrete handler class still needs the full
// definition near the end of the header, since converting a derived pointer to its base requires a
// complete type.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2DevToolsProtocolEventReceivedEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2WebResourceResponseReceivedEventHandler;
struct ICoreWebView2DOMContentLoadedEventHandler;
struct ICoreWebView2TrySuspendCompletedHandler;
struct ICoreWebView2FrameCreatedEventHandler;
struct ICoreWebView2ClientCertificateRequestedEventHandler;
struct ICoreWebView2PrintToPdfCompletedHandler;
struct ICoreWebView2IsMutedChangedEventHandler;
struct ICoreWebView2IsDocumentPlayingAudioChangedEventHandler;
struct ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler;
struct ICoreWebView2BasicAuthenticationRequestedEventHandler;
struct ICoreWebView2ContextMenuRequestedEventHandler;
struct ICoreWebView2StatusBarTextChangedEventHandler;
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler;
struct ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler;
struct ICoreWebView2FaviconChangedEventHandler;
struct ICoreWebView2GetFaviconCompletedHandler;
struct ICoreWebView2PrintCompletedHandler;
struct ICoreWebView2PrintToPdfStreamCompletedHandler;
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler;
struct ICoreWebView2BrowserProcessExitedEventHandler;
struct ICoreWebView2BytesReceivedChangedEventHandler;
struct ICoreWebView2EstimatedEndTimeChangedEventHandler;
struct ICoreWebView2StateChangedEventHandler;
// Reached only through interfaces the program does not use; pointers only.
struct ICoreWebView2BasicAuthenticationRequestedEventArgs;
// These types stay incomplete throughout the header and get no IID. A pointer to one can be stored
// and passed on, but the compiler does not know that it derives from IUnknown, so AddRef, Release
// and QueryInterface cannot be called through it. Using one for real means adding its full slot
// list and its IID first.
struct ICoreWebView2BrowserProcessExitedEventArgs;
struct ICoreWebView2ClientCertificateRequestedEventArgs;
struct ICoreWebView2CompositionController;
struct ICoreWebView2ContextMenuRequestedEventArgs;
struct ICoreWebView2CookieManager;
struct ICoreWebView2DOMContentLoadedEventArgs;
struct ICoreWebView2FrameCreatedEventArgs;
struct ICoreWebView2ObjectCollectionView;
struct ICoreWebView2PointerInfo;
struct ICoreWebView2Profile;
struct ICoreWebView2ServerCertificateErrorDetectedEventArgs;
struct ICoreWebView2WebResourceResponseReceivedEventArgs;

// --- enumerations (32-bit)
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
  // The fixed int base keeps the enumeration at four bytes, which matters where the runtime writes
  // through an enum pointer. It also makes unlisted values legal to hold, so a switch over a value
  // received from a newer runtime needs a default branch. The numbers are part of the binary
  // contract and must not be renumbered.
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  // NEXT and PREVIOUS correspond to Tab and Shift+Tab. The same enumeration travels both ways: the
  // host passes it to MoveFocus when focus enters the page, and get_Reason reports it when the
  // page wants focus to leave, so a host can map the direction straight onto its own tab order.
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};
// This has the same two numbers as the favicon format enumeration, yet they are distinct types.
// Neither converts implicitly to the other, so a format chosen for CapturePreview cannot be handed
// to GetFavicon without a cast.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {
  COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG = 0,
  COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG = 1,
};
// These are consecutive numbers, not bit flags. Combining two with OR yields another member
// instead of a set: STYLESHEET | IMAGE is 2 | 3, which is 3, the same as IMAGE. To watch two
// kinds, call AddWebResourceRequestedFilter once for each, or use ALL.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET = 2,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE = 3,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA = 4,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT = 5,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT = 6,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST = 7,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH = 8,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK = 9,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE = 10,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET = 11,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST = 12,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE = 13,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING = 14,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT = 15,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER = 16,
};
// The numbers do not run from strict to lenient, since ALLOW sits between the two denying values.
// Compare for equality and never with less-than or greater-than. A zero-initialised variable holds
// DENY.
enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : int {
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY = 0,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW = 1,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS = 2,
};
// Zero means UNKNOWN here, not success. Whether a navigation worked comes from get_IsSuccess on
// the completed-event arguments; this status only explains a failure, so testing it for zero would
// misread both outcomes.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
  // Values 1 to 5 concern certificates, so a host that words those failures differently can test
  // for that range. A range test is tied to these numbers and should be looked at again whenever
  // members are added.
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
  COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
  // A navigation that was stopped or replaced by another also ends in a completed event, and it
  // reports this status. A host that shows an error page for every unsuccessful navigation would
  // show one for ordinary cancellations too unless it singles this value out.
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
  COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
  COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};
// The SYSTEM kinds are the counterparts of WM_SYSKEYDOWN and WM_SYSKEYUP, which Windows sends for
// keys pressed with Alt. Alt+Left therefore arrives as SYSTEM_KEY_DOWN (2) and not KEY_DOWN (0),
// so a shortcut test that looks for 0 alone misses Alt combinations.
enum COREWEBVIEW2_KEY_EVENT_KIND : int {
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};
// The kinds call for different recoveries. When the browser process has exited, the views it
// served are gone and have to be created again. When a render process has exited, the view object
// survives and can be reloaded. RENDER_PROCESS_UNRESPONSIVE reports a process that is still
// running, despite the word failed in the type's name.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// The kind decides which members of the dialog arguments mean something. ALERT has nothing to
// answer, CONFIRM and BEFOREUNLOAD are answered by calling Accept or not, and PROMPT additionally
// uses the default and result text.
enum COREWEBVIEW2_SCRIPT_DIALOG_KIND : int {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT = 0,
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM = 1,
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT = 2,
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD = 3,
};
// The list grows with the runtime, so a permission handler can be given a number that is not named
// here. Such a request is best sent down the same path as UNKNOWN_PERMISSION instead of being
// matched to a neighbouring value.
enum COREWEBVIEW2_PERMISSION_KIND : int {
  COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
  COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
  COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
  COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
  COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
  COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS = 5,
  COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ = 6,
  COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS = 7,
  COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE = 8,
  COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY = 9,
  COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS = 10,
  COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES = 11,
  COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT = 12,
};
// DEFAULT is not a refusal: it leaves the decision to the engine's normal behaviour, such as
// asking the user. A host that wants to refuse a request must put DENY explicitly, because leaving
// the state untouched keeps DEFAULT.
enum COREWEBVIEW2_PERMISSION_STATE : int {
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
  COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
  COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};
enum COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT : int {
  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT_TOP_LEFT = 0,
  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT_TOP_RIGHT = 1,
  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT_BOTTOM_LEFT = 2,
  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT_BOTTOM_RIGHT = 3,
};
enum COREWEBVIEW2_FAVICON_IMAGE_FORMAT : int {
  COREWEBVIEW2_FAVICON_IMAGE_FORMAT_PNG = 0,
  COREWEBVIEW2_FAVICON_IMAGE_FORMAT_JPEG = 1,
};
enum COREWEBVIEW2_PRINT_DIALOG_KIND : int {
  COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER = 0,
  COREWEBVIEW2_PRINT_DIALOG_KIND_SYSTEM = 1,
};
// INTERRUPTED covers more than failures: a paused or cancelled download is in this state as well.
// Read get_InterruptReason to tell them apart, for example USER_PAUSED (28) from NETWORK_FAILED
// (12), and get_CanResume before offering to continue.
enum COREWEBVIEW2_DOWNLOAD_STATE : int {
  COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS = 0,
  COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED = 1,
  COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED = 2,
};
// The reasons fall into runs: 1 to 11 for the file, 12 to 16 for the network, 17 to 25 for the
// server, 26 to 28 for the user, and 29 for a crashed process. NONE (0) goes with a download that
// has not been interrupted.
enum COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON : int {
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE = 0,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED = 1,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED = 2,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE = 3,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG = 4,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_LARGE = 5,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_MALICIOUS = 6,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TRANSIENT_ERROR = 7,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_BLOCKED_BY_POLICY = 8,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_SECURITY_CHECK_FAILED = 9,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_SHORT = 10,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH = 11,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED = 12,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT = 13,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED = 14,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN = 15,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST = 16,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED = 17,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE = 18,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT = 19,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED = 20,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CERTIFICATE_PROBLEM = 21,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN = 22,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNEXPECTED_RESPONSE = 23,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CONTENT_LENGTH_MISMATCH = 24,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT = 25,
  // The three USER reasons come from deliberate actions, so a host would normally not present them
  // as errors. USER_PAUSED differs from the other two in that the download is expected to go on
  // later through Resume.
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED = 26,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN = 27,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED = 28,
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED = 29,
};
enum COREWEBVIEW2_PRINT_ORIENTATION : int {
  COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT = 0,
  COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE = 1,
};
// DEFAULT leaves the choice to the printer, so it is a third state and not a synonym for either of
// the others. The colour and duplex enumerations below follow the same scheme, with zero as
// DEFAULT.
enum COREWEBVIEW2_PRINT_COLLATION : int {
  COREWEBVIEW2_PRINT_COLLATION_DEFAULT = 0,
  COREWEBVIEW2_PRINT_COLLATION_COLLATED = 1,
  COREWEBVIEW2_PRINT_COLLATION_UNCOLLATED = 2,
};
enum COREWEBVIEW2_PRINT_COLOR_MODE : int {
  COREWEBVIEW2_PRINT_COLOR_MODE_DEFAULT = 0,
  COREWEBVIEW2_PRINT_COLOR_MODE_COLOR = 1,
  COREWEBVIEW2_PRINT_COLOR_MODE_GRAYSCALE = 2,
};
enum COREWEBVIEW2_PRINT_DUPLEX : int {
  COREWEBVIEW2_PRINT_DUPLEX_DEFAULT = 0,
  COREWEBVIEW2_PRINT_DUPLEX_ONE_SIDED = 1,
  COREWEBVIEW2_PRINT_DUPLEX_TWO_SIDED_LONG_EDGE = 2,
  COREWEBVIEW2_PRINT_DUPLEX_TWO_SIDED_SHORT_EDGE = 3,
};
// CUSTOM carries no dimensions itself. The page width and height are separate doubles on
// ICoreWebView2PrintSettings, the base of the interface that takes this value.
enum COREWEBVIEW2_PRINT_MEDIA_SIZE : int {
  COREWEBVIEW2_PRINT_MEDIA_SIZE_DEFAULT = 0,
  COREWEBVIEW2_PRINT_MEDIA_SIZE_CUSTOM = 1,
};
// Success is zero here, unlike COREWEBVIEW2_WEB_ERROR_STATUS, where zero is UNKNOWN. The value
// arrives in ICoreWebView2PrintCompletedHandler beside an HRESULT, and both need checking: the
// call can complete without an error code and still report an unavailable printer.
enum COREWEBVIEW2_PRINT_STATUS : int {
  COREWEBVIEW2_PRINT_STATUS_SUCCEEDED = 0,
  COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE = 1,
  COREWEBVIEW2_PRINT_STATUS_OTHER_ERROR = 2,
};

// --- structures
struct COREWEBVIEW2_COLOR {
  // Alpha comes first in memory, so the four bytes must not be copied from a Windows COLORREF.
  // With A=0xFF, R=0x11, G=0x22 and B=0x33 the bytes are FF 11 22 33, which a little-endian 32-bit
  // read sees as 0x332211FF, while the COLORREF for the same red, green and blue is 0x00332211.
  // Convert field by field.
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
  // The runtime fills this structure through a pointer, so field order and size are fixed: two
  // UINT32 and four 4-byte BOOL make 24 bytes. Declaring a flag as C++ bool would shrink the
  // structure, and the runtime would write beyond the caller's variable.
  UINT32 RepeatCount;
  UINT32 ScanCode;
  BOOL IsExtendedKey;
  // The flags restate bits of a Windows key message's lParam: 24 for the extended key, 29 for Alt,
  // 30 for the previous state and 31 for release. WasKeyDown on a key-down event thus marks
  // auto-repeat, which lets a shortcut fire once while the key is held.
  BOOL IsMenuKeyDown;
  BOOL WasKeyDown;
  BOOL IsKeyReleased;
};

// --- IIDs
BRISVANE_IID(ICoreWebView2Environment, IUnknown, "b96d755e-0319-4e92-a296-23436f46a1fc");
// The macro is applied here while the interface types are still incomplete, so whatever it expands
// to must not need their members or size. Its second argument has to name the same base as the
// struct definition further down; the two are written separately and must be changed together.
BRISVANE_IID(ICoreWebView2EnvironmentOptions, IUnknown, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5");
BRISVANE_IID(ICoreWebView2Controller, IUnknown, "4d00c0d1-9434-4eb6-8078-8697a560334f");
BRISVANE_IID(ICoreWebView2, IUnknown, "76eceacb-0462-4d94-ac83-423a6793775e");
// From here the second argument names the previous interface in the chain instead of IUnknown,
// matching the definition that derives ICoreWebView2_2 from ICoreWebView2. An IID identifies one
// exact slot list. A wrong digit still compiles and shows up at run time as a failed
// QueryInterface, or as a pointer whose slots mean something else.
BRISVANE_IID(ICoreWebView2_2, ICoreWebView2, "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c");
BRISVANE_IID(ICoreWebView2_3, ICoreWebView2_2, "a0d6df20-3b92-416d-aa0c-437a9c727857");
BRISVANE_IID(ICoreWebView2_4, ICoreWebView2_3, "20d02d59-6df2-42dc-bd06-f98a694b1302");
BRISVANE_IID(ICoreWebView2Settings, IUnknown, "e562e4f0-d7fa-43ac-8d71-c05150499f00");
BRISVANE_IID(ICoreWebView2NavigationCompletedEventArgs, IUnknown, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1");
BRISVANE_IID(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, "0f99a40c-e962-4207-9e92-e3d542eff849");
BRISVANE_IID(ICoreWebView2AcceleratorKeyPressedEventArgs, IUnknown, "9f760f8a-fb79-42be-9990-7b56900fa9c7");
BRISVANE_IID(ICoreWebView2MoveFocusRequestedEventArgs, IUnknown, "2d6aa13b-3839-4a15-92fc-d88b3c0d9c9d");
BRISVANE_IID(ICoreWebView2SourceChangedEventArgs, IUnknown, "31e0e545-1dba-4266-8914-f63848a1f7d7");
BRISVANE_IID(ICoreWebView2ContentLoadingEventArgs, IUnknown, "0c8a1275-9b6b-4901-87ad-70df25bafa6e");
BRISVANE_IID(ICoreWebView2ProcessFailedEventArgs, IUnknown, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca");
BRISVANE_IID(ICoreWebView2NavigationStartingEventArgs, IUnknown, "5b495469-e119-438a-9b18-7604f25f2e49");
BRISVANE_IID(ICoreWebView2NewWindowRequestedEventArgs, IUnknown, "34acb11c-fc37-4418-9132-f9c21d1eafb9");
BRISVANE_IID(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, "453e667f-12c7-49d4-be6d-ddbe7956f57a");
BRISVANE_IID(ICoreWebView2ScriptDialogOpeningEventArgs, IUnknown, "7390bb70-abe0-4843-9529-f143b31b03d6");
BRISVANE_IID(ICoreWebView2PermissionRequestedEventArgs, IUnknown, "973ae2ef-ff18-4894-8fb2-3c758f046810");
BRISVANE_IID(ICoreWebView2DownloadStartingEventArgs, IUnknown, "e99bbe21-43e9-4544-a732-282764eafa60");
BRISVANE_IID(ICoreWebView2DevToolsProtocolEventReceiver, IUnknown, "b32ca51a-8371-45e9-9317-af021d080367");
BRISVANE_IID(ICoreWebView2DevToolsProtocolEventReceivedEventArgs, IUnknown, "653c2959-bb3a-4377-8632-b58ada4e66c4");
// The identifiers along this chain have no numeric relation to one another, so the IID of a new
// link cannot be derived from its neighbours. Adding a link takes four matching edits: the forward
// declaration, this line, the struct with its slots, and types for the new handlers and arguments.
BRISVANE_IID(ICoreWebView2_5, ICoreWebView2_4, "bedb11b8-d63c-11eb-b8bc-0242ac130003");
BRISVANE_IID(ICoreWebView2_6, ICoreWebView2_5, "499aadac-d92c-4589-8a75-111bfc167795");
BRISVANE_IID(ICoreWebView2_7, ICoreWebView2_6, "79c24d83-09a3-45ae-9418-487f32a58740");
BRISVANE_IID(ICoreWebView2_8, ICoreWebView2_7, "e9632730-6e1e-43ab-b7b8-7b2c9e62e094");
BRISVANE_IID(ICoreWebView2_9, ICoreWebView2_8, "4d7b2eab-9fdc-468d-b998-a9260b5ed651");
BRISVANE_IID(ICoreWebView2_10, ICoreWebView2_9, "b1690564-6f5a-4983-8e48-31d1143fecdb");
BRISVANE_IID(ICoreWebView2_11, ICoreWebView2_10, "0be78e56-c193-4051-b943-23b460c08bdb");
BRISVANE_IID(ICoreWebView2_12, ICoreWebView2_11, "35d69927-bcfa-4566-9349-6b3e0d154cac");
BRISVANE_IID(ICoreWebView2_13, ICoreWebView2_12, "f75f09a8-667e-4983-88d6-c8773f315e84");
BRISVANE_IID(ICoreWebView2_14, ICoreWebView2_13, "6daa4f10-4a90-4753-8898-77c5df534165");
BRISVANE_IID(ICoreWebView2_15, ICoreWebView2_14, "517b2d1d-7dae-4a66-a4f4-10352ffb9518");
BRISVANE_IID(ICoreWebView2_16, ICoreWebView2_15, "0eb34dc9-9f91-41e1-8639-95cd5943906b");
// The environment chain restarts from ICoreWebView2Environment. Since each link extends the one
// before, a pointer to ICoreWebView2Environment6 can be used directly for the older methods, and
// no further query is needed to go back down.
BRISVANE_IID(ICoreWebView2Environment2, ICoreWebView2Environment, "41f3632b-5ef4-404f-ad82-2d606c5a9a21");
BRISVANE_IID(ICoreWebView2Environment3, ICoreWebView2Environment2, "80a22ae3-be7c-4ce2-afe1-5a50056cdeeb");
BRISVANE_IID(ICoreWebView2Environment4, ICoreWebView2Environment3, "20944379-6dcf-41d6-a0a0-abc0fc50de0d");
BRISVANE_IID(ICoreWebView2Environment5, ICoreWebView2Environment4, "319e423d-e0d7-4b8d-9254-ae9475de9b17");
BRISVANE_IID(ICoreWebView2Environment6, ICoreWebView2Environment5, "e59ee362-acbd-4857-9a8e-d3644d9459a9");
BRISVANE_IID(ICoreWebView2Deferral, IUnknown, "c10e7f7b-b585-46f0-a623-8befbf3e4ee0");
BRISVANE_IID(ICoreWebView2WebResourceRequest, IUnknown, "97055cd4-512c-4264-8b5f-e3f446cea6a5");
BRISVANE_IID(ICoreWebView2WebResourceResponse, IUnknown, "aafcc94f-fa27-48fd-97df-830ef75aaec9");
BRISVANE_IID(ICoreWebView2HttpRequestHeaders, IUnknown, "e86cac0e-5523-465c-b536-8fb9fc8c8c60");
BRISVANE_IID(ICoreWebView2HttpResponseHeaders, IUnknown, "03c5ff5a-9b45-4a88-881c-89a9f328619c");
BRISVANE_IID(ICoreWebView2HttpHeadersCollectionIterator, IUnknown, "0702fc30-f43b-47bb-ab52-a42cb552ad9f");
BRISVANE_IID(ICoreWebView2WindowFeatures, IUnknown, "5eaf559f-b46e-4397-8860-e422f287ff1e");
BRISVANE_IID(ICoreWebView2DownloadOperation, IUnknown, "3d6b6cf2-afe1-44c7-a995-c65117714336");
// The settings object is created through ICoreWebView2Environment6 as this interface. Its
// extension on the next line is reached with QueryInterface on the same object, so both describe
// one set of values and not two copies.
BRISVANE_IID(ICoreWebView2PrintSettings, IUnknown, "377f3721-c74e-48ca-8db1-df68e51d60e2");
BRISVANE_IID(ICoreWebView2PrintSettings2, ICoreWebView2PrintSettings, "ca7f0e1f-3484-41d1-8c1a-65cd44a63f8d");
BRISVANE_IID(ICoreWebView2Controller2, ICoreWebView2Controller, "c979903e-d4ca-4228-92eb-47ee3fa96eab");
BRISVANE_IID(ICoreWebView2Settings2, ICoreWebView2Settings, "ee9a0f68-f46c-4e32-ac23-ef8cac224d2a");
BRISVANE_IID(ICoreWebView2Settings3, ICoreWebView2Settings2, "fdb5ab74-af33-4854-84f0-0a631deb5eba");
BRISVANE_IID(ICoreWebView2WebMessageReceivedEventArgs2, ICoreWebView2WebMessageReceivedEventArgs, "06fc7ab7-c90c-4297-9389-33ca01cf6d5e");
// From here on the IIDs belong to objects the host implements, which turns the direction round:
// the runtime may call QueryInterface on the host's object and expects it to recognise the
// handler's own IID as well as IUnknown's. A handler that compares against the wrong one of these
// may be refused when registered.
BRISVANE_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown, "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d");
BRISVANE_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown, "6c4819f3-c9b7-4260-8127-c9f5bde7f68c");
BRISVANE_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown, "b99369f3-9b11-47b5-bc6f-8e7895fcea17");
BRISVANE_IID(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown, "49511172-cc67-4bca-9923-137112f4c4cc");
BRISVANE_IID(ICoreWebView2CapturePreviewCompletedHandler, IUnknown, "697e05e9-3d8f-45fa-96f4-8ffe1ededaf5");
BRISVANE_IID(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, IUnknown, "5c4889f0-5ef6-4c5a-952c-d8f1b92d0574");
BRISVANE_IID(ICoreWebView2NavigationStartingEventHandler, IUnknown, "9adbe429-f36d-432b-9ddc-f8881fbd76e3");
BRISVANE_IID(ICoreWebView2NavigationCompletedEventHandler, IUnknown, "d33a35bf-1c49-4f98-93ab-006e0533fe1c");
BRISVANE_IID(ICoreWebView2SourceChangedEventHandler, IUnknown, "3c067f9f-5388-4772-8b48-79f7ef1ab37c");
BRISVANE_IID(ICoreWebView2HistoryChangedEventHandler, IUnknown, "c79a420c-efd9-4058-9295-3e8b4bcab645");
BRISVANE_IID(ICoreWebView2ContentLoadingEventHandler, IUnknown, "364471e7-f2be-4910-bdba-d72077d51c4b");
BRISVANE_IID(ICoreWebView2DocumentTitleChangedEventHandler, IUnknown, "f5f2b923-953e-4042-9f95-f3a118e1afd4");
BRISVANE_IID(ICoreWebView2NewWindowRequestedEventHandler, IUnknown, "d4c185fe-c81c-4989-97af-2d3fa7ab5651");
BRISVANE_IID(ICoreWebView2WebResourceRequestedEventHandler, IUnknown, "ab00b74c-15f1-4646-80e8-e76341d25d71");
BRISVANE_IID(ICoreWebView2ScriptDialogOpeningEventHandler, IUnknown, "ef381bf9-afa8-4e37-91c4-8ac48524bdfb");
BRISVANE_IID(ICoreWebView2PermissionRequestedEventHandler, IUnknown, "15e1c6a3-c72a-4df3-91d7-d097fbec6bfd");
BRISVANE_IID(ICoreWebView2ProcessFailedEventHandler, IUnknown, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1");
BRISVANE_IID(ICoreWebView2WebMessageReceivedEventHandler, IUnknown, "57213f19-00e6-49fa-8e07-898ea01ecbd2");
BRISVANE_IID(ICoreWebView2ContainsFullScreenElementChangedEventHandler, IUnknown, "e45d98b1-afef-45be-8baf-6c7728867f73");
BRISVANE_IID(ICoreWebView2WindowCloseRequestedEventHandler, IUnknown, "5c19e9e0-092f-486b-affa-ca8231913039");
BRISVANE_IID(ICoreWebView2DownloadStartingEventHandler, IUnknown, "efedc989-c396-41ca-83f7-07f845a55724");
BRISVANE_IID(ICoreWebView2ZoomFactorChangedEventHandler, IUnknown, "b52d71d6-c4df-4543-a90c-64a3e60f38cb");
BRISVANE_IID(ICoreWebView2MoveFocusRequestedEventHandler, IUnknown, "69035451-6dc7-4cb8-9bce-b2bd70ad289f");
BRISVANE_IID(ICoreWebView2AcceleratorKeyPressedEventHandler, IUnknown, "b29c7e28-fa79-41a8-8e44-65811c76dcb2");
BRISVANE_IID(ICoreWebView2FocusChangedEventHandler, IUnknown, "05ea24bd-6452-4926-9014-4b82b498135d");
BRISVANE_IID(ICoreWebView2DevToolsProtocolEventReceivedEventHandler, IUnknown, "e2fda4be-5456-406c-a261-3d452138362c");
BRISVANE_IID(ICoreWebView2NewBrowserVersionAvailableEventHandler, IUnknown, "f9a2976e-d34e-44fc-adee-81b6b57ca914");
BRISVANE_IID(ICoreWebView2WebResourceResponseReceivedEventHandler, IUnknown, "7de9898a-24f5-40c3-a2de-d4f458e69828");
BRISVANE_IID(ICoreWebView2DOMContentLoadedEventHandler, IUnknown, "4bac7e9c-199e-49ed-87ed-249303acf019");
BRISVANE_IID(ICoreWebView2TrySuspendCompletedHandler, IUnknown, "00f206a7-9d17-4605-91f6-4e8e4de192e3");
BRISVANE_IID(ICoreWebView2FrameCreatedEventHandler, IUnknown, "38059770-9baa-11eb-a8b3-0242ac130003");
BRISVANE_IID(ICoreWebView2ClientCertificateRequestedEventHandler, IUnknown, "d7175ba2-bcc3-11eb-8529-0242ac130003");
BRISVANE_IID(ICoreWebView2PrintToPdfCompletedHandler, IUnknown, "ccf1ef04-fd8e-4d5f-b2de-0983e41b8c36");
BRISVANE_IID(ICoreWebView2IsMutedChangedEventHandler, IUnknown, "57d90347-cd0e-4952-a4a2-7483a2756f08");
BRISVANE_IID(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler, IUnknown, "5def109a-2f4b-49fa-b7f6-11c39e513328");
BRISVANE_IID(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler, IUnknown, "3117da26-ae13-438d-bd46-edbeb2c4ce81");
BRISVANE_IID(ICoreWebView2BasicAuthenticationRequestedEventHandler, IUnknown, "58b4d6c2-18d4-497e-b39b-9a96533fa278");
BRISVANE_IID(ICoreWebView2ContextMenuRequestedEventHandler, IUnknown, "04d3fe1d-ab87-42fb-a898-da241d35b63c");
BRISVANE_IID(ICoreWebView2StatusBarTextChangedEventHandler, IUnknown, "a5e3b0d0-10df-4156-bfad-3b43867acac6");
BRISVANE_IID(ICoreWebView2ServerCertificateErrorDetectedEventHandler, IUnknown, "969b3a26-d85e-4795-8199-fef57344da22");
BRISVANE_IID(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler, IUnknown, "3b40aac6-acfe-4ffd-8211-f607b96e2d5b");
BRISVANE_IID(ICoreWebView2FaviconChangedEventHandler, IUnknown, "2913da94-833d-4de0-8dca-900fc524a1a4");
BRISVANE_IID(ICoreWebView2GetFaviconCompletedHandler, IUnknown, "a2508329-7da8-49d7-8c05-fa125e4aee8d");
BRISVANE_IID(ICoreWebView2PrintCompletedHandler, IUnknown, "8fd80075-ed08-42db-8570-f5d14977461e");
BRISVANE_IID(ICoreWebView2PrintToPdfStreamCompletedHandler, IUnknown, "4c9f8229-8f93-444f-a711-2c0dfd6359d5");
BRISVANE_IID(ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, IUnknown, "02fab84b-1428-4fb7-ad45-1b2e64736184");
BRISVANE_IID(ICoreWebView2BrowserProcessExitedEventHandler, IUnknown, "fa504257-a216-4911-a860-fe8825712861");
BRISVANE_IID(ICoreWebView2BytesReceivedChangedEventHandler, IUnknown, "828e8ab6-d94c-4264-9cef-5217170d6251");
BRISVANE_IID(ICoreWebView2EstimatedEndTimeChangedEventHandler, IUnknown, "28f0d425-93fe-4e63-9f8d-2aeec6d3ba1e");
BRISVANE_IID(ICoreWebView2StateChangedEventHandler, IUnknown, "81336594-7ede-4ba9-bf71-acf0a95b58dd");

// --- interfaces
// Slots 3-7.
struct ICoreWebView2Environment : IUnknown {
  // First step after the environment arrives: the host passes its window here, and the controller
  // comes later through the handler's Invoke, not through this return value. The HRESULT returned
  // here says only whether the request was accepted, so creation can still fail and report that
  // through Invoke's errorCode.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // Builds a response that a WebResourceRequested handler can hand over with put_Response. The
  // headers are one string with a line for each header, and the body is a stream whose current
  // position matters: a stream just written to has to be moved back to its start, or the reader
  // finds it empty.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;
  // The runtime allocates the returned string, and under COM's rule for out parameters the caller
  // releases it with CoTaskMemFree. The same applies to the other LPWSTR* getters on objects the
  // runtime provides, so wrapping them in one helper avoids leaks on early returns.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;
  // The add_ and remove_ pairs throughout follow one pattern: add_ writes a token through the
  // pointer, and remove_ takes that token by value. A host that means to unsubscribe must store
  // the token and use it on the same object, since the token is the sole link back to the
  // registration.
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};

// Slots 3-10.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The host supplies this object and the loader reads it, so the getters here are called from the
  // other side. A host implementation has to return strings allocated with CoTaskMemAlloc, because
  // the reader will free them; returning a pointer to a member or literal would corrupt the heap.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  // BOOL is the 4-byte int of the Windows headers. Writing a C++ bool through this pointer would
  // set one byte and leave three holding whatever was there, which can turn FALSE into a non-zero
  // value for the reader.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Slots 3-25.
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
  // Visibility is separate from the parent window's own state. A host that hides or minimises its
  // window passes FALSE here so that the engine can stop rendering, and passes TRUE again on
  // restore, or the page area stays blank.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // The rectangle is in the parent window's client coordinates and travels by value. Width is
  // right minus left, so a view of 800 by 600 placed at (10, 20) is passed as {10, 20, 810, 620},
  // not {10, 20, 800, 600}. It has to be sent again when the host window changes size.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
  // A factor of 1.0 means 100 percent, so 125 percent is passed as 1.25. The user can also change
  // the zoom from within the page area, which is what ZoomFactorChanged reports; a cached copy in
  // the host goes stale unless it follows that event.
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
  // Sets both values in one call. Calling put_Bounds and put_ZoomFactor one after the other would
  // let the page lay itself out once with the new size and the old zoom.
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
  // Raised when tabbing runs past the first or last element of the page. The host moves focus to
  // its own neighbouring control and sets Handled; without a handler, focus has no way to continue
  // into the host's controls.
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
  // GotFocus and LostFocus take the same handler type, and that handler receives a plain IUnknown
  // as arguments. One object registered for both could not tell which event it is being called
  // for, so the host needs two handler objects or one that carries a flag.
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
  // Moves the view under another window. The bounds are relative to the parent, so they usually
  // need to be set again after this call.
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
  // The engine is not told by itself when a top-level ancestor moves. The host calls this from its
  // window move handling, so that pop-ups placed by screen position, such as drop-down lists, open
  // at the new place.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the view down explicitly instead of waiting for the last reference to go. Handlers often
  // hold references back to host objects, and those cycles can keep a view alive after its window
  // is gone. Later calls on the controller or its view are expected to fail.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // The last step of creation: the controller owns placement, focus and lifetime, while the page
  // is driven through the object returned here. The caller receives its own reference and releases
  // it separately. Keep the controller as well, because the view's methods offer no way back to
  // it.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// Slots 3-60.
struct ICoreWebView2 : IUnknown {
  // Changes to settings such as script support apply from the next top-level navigation. Fetch the
  // settings and set them before the first Navigate, or the first page runs with the defaults.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Returns before anything has loaded. Progress comes through NavigationStarting, ContentLoading
  // and NavigationCompleted, so handlers are registered before this call if the first page is to
  // be seen. The address needs its scheme: a bare host name is rejected as an invalid argument.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
  // Frame navigations reuse the handler type of the top-level ones, and the sender is the view in
  // both cases. Registering one object for both events leaves it unable to tell a frame from the
  // main document, which matters if it cancels navigations or updates an address bar.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
  // Registration is asynchronous. The handler's string result is the identifier that
  // RemoveScriptToExecuteOnDocumentCreated takes, so a host that wants to remove the script later
  // must keep it. The script runs in documents created afterwards, so the host should wait for
  // completion before navigating if the first page depends on it.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // The result comes back as JSON text. A script that evaluates to the string ok yields four
  // characters, the two letters inside double quotes, and one that evaluates to undefined yields
  // null as text. Strip or parse the JSON before comparing.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  // The image is written to the caller's stream while the call is pending, and the handler brings
  // no more than an error code. The host therefore keeps its own reference to the stream until
  // Invoke, then moves back to the start of the stream before reading.
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream, ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  // The argument must already be valid JSON. To send plain text use PostWebMessageAsString, which
  // the page receives as a string; putting unquoted text here fails, and building quotes by hand
  // breaks as soon as the text itself contains a quote or backslash.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  // Returns a receiver for one named protocol event, so a host interested in several events asks
  // for several receivers. The matching protocol domain usually has to be enabled through
  // CallDevToolsProtocolMethod first, or the receiver is never called.
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  // The object travels in a VARIANT, and script sees it under the given name. The name is the key
  // for removal too, so RemoveHostObjectFromScript must be passed the same string.
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;
  // Registering the handler is half of the work: the event is raised for requests that match a
  // filter added with AddWebResourceRequestedFilter. With a handler but no filter nothing arrives,
  // and no error says so.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
  // A filter is removed by the same pair it was added with. Having added a pattern with IMAGE,
  // passing the same pattern with ALL does not remove that entry.
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  // Slot 60, the last of this interface: its entry lies at byte 480 of the table on 64-bit and 240
  // on 32-bit. The derived ICoreWebView2_2 continues right after it, so inserting one method above
  // would shift every later entry in the whole chain, and calls would land in the wrong function
  // without a compile error.
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

// Slots 61-67.
struct ICoreWebView2_2 : ICoreWebView2 {
  // A method in a derived interface must not repeat the name and parameters of an inherited one.
  // C++ would then treat it as an override and give it no new slot, moving the ones after it
  // forward by one.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
  // Allows a navigation with its own method, headers and body, which Navigate cannot express. The
  // request object comes from CreateWebResourceRequest on ICoreWebView2Environment2, so both that
  // interface and this one must be available.
  virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** cookieManager) = 0;
  // Gives a view's holder its environment back without storing it separately. The result is typed
  // as the base interface; query it for ICoreWebView2Environment6, for instance, to create print
  // settings.
  virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

// Slots 68-72.
struct ICoreWebView2_3 : ICoreWebView2_2 {
  // Suspension is a request that can be turned down, hence the BOOL in the handler. The controller
  // has to be hidden with put_IsVisible(FALSE) beforehand, and making it visible again resumes the
  // page without a separate call to Resume.
  virtual HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) = 0;
  // Maps a host name to a local folder, so that pages load from an ordinary web address and not
  // from a file one. The access kind governs use of those files by other sites. The mapping has to
  // be in place before navigating to that name.
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) = 0;
};

// Slots 73-76.
struct ICoreWebView2_4 : ICoreWebView2_3 {
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
  // Download events sit on the view, while the download itself is a separate
  // ICoreWebView2DownloadOperation obtained from the event's arguments. To follow progress after
  // the event returns, the host must hold its own reference to that operation.
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};

// Slots 3-20.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;
  // Governs both directions of messaging: with this off, the PostWebMessage calls fail and
  // WebMessageReceived is not raised. A bridge between host and page that stays silent is worth
  // checking here first.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) = 0;
  // Turning the built-in dialogs off is what makes ScriptDialogOpening fire. With the default of
  // TRUE the engine shows its own boxes and a registered dialog handler is not called.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;
  // Separate from registering objects: AddHostObjectToScript makes an object known, and this
  // switch decides whether pages may reach host objects at all. A host that exposes none can turn
  // it off.
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

// Slots 3-5.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  // A page with an HTTP error such as 404 counts as unsuccessful even though content was shown, so
  // FALSE does not always mean that nothing loaded.
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
  // The same number appears in the arguments of NavigationStarting and ContentLoading, which lets
  // a host pair the three. When one navigation replaces another, the completed event of the first
  // may arrive after the second has started, and comparing this value avoids ending the wrong
  // progress display.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

// Slots 3-5.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // Tells which document sent the message. A view may show pages from several sites over its life,
  // so a host that acts on messages compares this address with the ones it expects before it reads
  // the content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;
  // Works for whatever the page posted, because it returns JSON text. If the page posts the string
  // hi, this gives four characters including the quotes, while TryGetWebMessageAsString gives the
  // two letters.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;
  // Fails when the page posted something other than a string, such as an object or number. The
  // HRESULT must be checked before the out pointer is used; falling back to get_WebMessageAsJson
  // covers the other cases.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;
};

// Slots 3-8.
struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
  // A 32-bit INT and not an LPARAM, which is 64 bits wide on x64. Passing the address of an LPARAM
  // through a cast would leave its upper half unset.
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* physicalKeyStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  // Setting TRUE keeps the key from the engine, so its built-in shortcut does not run as well. The
  // flag must be set before Invoke returns, because these arguments offer no deferral; slow work
  // belongs after the handler, posted to the host's own queue.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Slots 3-5.
struct ICoreWebView2MoveFocusRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
};

// Slot 3.
struct ICoreWebView2SourceChangedEventArgs : IUnknown {
  // FALSE marks a change of address within the same document, such as a move to a fragment. No new
  // page loads in that case, so state tied to the page should be kept.
  virtual HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) = 0;
};

// Slots 3-4.
struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) = 0;
};

// Slot 3.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) = 0;
};

// Slots 3-9.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  // The address the navigation is about to load. This is the point to check it, since put_Cancel
  // on the same arguments can still stop it before content is shown.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  // A server redirect raises NavigationStarting again with this set to TRUE and the same
  // navigation id. A handler that counts or logs navigations would otherwise record one navigation
  // twice, and one that filters addresses sees the redirect's target as well.
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

// Slots 3-10.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // Here the setters come before the getters, unlike in most of the argument interfaces above:
  // put_NewWindow is slot 4 and get_NewWindow slot 5, and the Handled pair is reversed in the same
  // way at 6 and 7. Sorting them into the usual order would swap the calls.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  // Creating another view takes asynchronous calls, so a handler that wants to supply one takes a
  // deferral, returns, and later sets NewWindow and Handled before completing it. Without the
  // deferral the engine acts on the arguments as they stand when Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) = 0;
};

// Slots 3-7.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
  // Supplying a response makes the engine use it in place of fetching the resource. If it is left
  // unset the request goes on normally, so a handler can ignore addresses it does not serve just
  // by returning.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};

// Slots 3-10.
struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
  // Records agreement, as the OK button would. There is no matching method for refusal: returning
  // without this call cancels a confirm or prompt and keeps the user on the page for a
  // beforeunload dialog.
  virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) = 0;
  // Has meaning for a prompt, and then only together with Accept; text set without accepting is
  // dropped because the dialog counts as cancelled.
  virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// Slots 3-8.
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* permissionKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) = 0;
  // Takes the host's decision and has to be called before Invoke returns or, with a deferral,
  // before Complete. A decision put later has no request left to act on.
  virtual HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// Slots 3-10.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** downloadOperation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
  // Replaces the target the engine proposed. The value is a full path including the file name, so
  // a host that merely wants another folder reads get_ResultFilePath first and swaps the directory
  // part.
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  // Hides the engine's own download display and does not stop the transfer; stopping it is what
  // put_Cancel is for. A host with its own progress list sets this one.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// Slots 3-4.
struct ICoreWebView2DevToolsProtocolEventReceiver : IUnknown {
  // The handler here belongs to the receiver and its token does too, so removal has to go through
  // the same receiver. Release of the receiver should wait until the registration is no longer
  // needed.
  virtual HRESULT STDMETHODCALLTYPE add_DevToolsProtocolEventReceived(ICoreWebView2DevToolsProtocolEventReceivedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DevToolsProtocolEventReceived(EventRegistrationToken token) = 0;
};

// Slot 3.
struct ICoreWebView2DevToolsProtocolEventReceivedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* value) = 0;
};

// Slots 77-78.
struct ICoreWebView2_5 : ICoreWebView2_4 {
  virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(ICoreWebView2ClientCertificateRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken token) = 0;
};

// Slot 79.
struct ICoreWebView2_6 : ICoreWebView2_5 {
  virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

// Slot 80.
struct ICoreWebView2_7 : ICoreWebView2_6 {
  // The handler reports both an HRESULT and a BOOL for whether the file was written. The settings
  // pointer may be null, in which case default settings apply.
  virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR ResultFilePath, ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintToPdfCompletedHandler* handler) = 0;
};

// Slots 81-87.
struct ICoreWebView2_8 : ICoreWebView2_7 {
  virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(ICoreWebView2IsMutedChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;
  // Mutes the view as a whole. IsDocumentPlayingAudio is independent of it, so a muted page that
  // plays sound still reports TRUE there, and a sound indicator in the host needs both values.
  virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;
};

// Slots 88-96.
struct ICoreWebView2_9 : ICoreWebView2_8 {
  virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;
  // POINT travels by value here, as RECT does in put_Bounds. Declaring the parameter as a pointer
  // or reference would compile and pass an address that the runtime reads as coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;
};

// Slots 97-98.
struct ICoreWebView2_10 : ICoreWebView2_9 {
  virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken token) = 0;
};

// Slots 99-101.
struct ICoreWebView2_11 : ICoreWebView2_10 {
  // Shares its completion handler type with CallDevToolsProtocolMethod. The handler receives no
  // session id, so a host with several sessions has to store the id in the handler object it
  // creates for each call.
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR sessionId, LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;
};

// Slots 102-104.
struct ICoreWebView2_12 : ICoreWebView2_11 {
  virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) = 0;
};

// Slot 105.
struct ICoreWebView2_13 : ICoreWebView2_12 {
  // The returned type is only forward-declared, so the pointer cannot be used or even released
  // through its own type. It must be defined in full before this method is called.
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;
};

// Slots 106-108.
struct ICoreWebView2_14 : ICoreWebView2_13 {
  virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler* handler) = 0;
};

// Slots 109-112.
struct ICoreWebView2_15 : ICoreWebView2_14 {
  virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(ICoreWebView2FaviconChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR* value) = 0;
  // The image comes to the handler as a stream. When the icon changes while a request is pending,
  // the answer may be for the earlier one, so it is worth comparing get_FaviconUri before the
  // result is shown.
  virtual HRESULT STDMETHODCALLTYPE GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, ICoreWebView2GetFaviconCompletedHandler* completedHandler) = 0;
};

// Slots 113-115.
struct ICoreWebView2_16 : ICoreWebView2_15 {
  // Prints without a dialog, to the printer named in the settings if they provide one through
  // ICoreWebView2PrintSettings2. ShowPrintUI is the interactive route and has no handler, so its
  // outcome is not reported back.
  virtual HRESULT STDMETHODCALLTYPE Print(ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND printDialogKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintToPdfStreamCompletedHandler* handler) = 0;
};

// Slot 8.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
  // The spelling of parameter names differs between interfaces, as with Method and Headers here.
  // Names are not part of the binary layout, so this has no effect; the order and the types are
  // what must stay.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR Method, IStream* postData, LPCWSTR Headers, ICoreWebView2WebResourceRequest** value) = 0;
};

// Slots 9-10.
struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND ParentWindow, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo** value) = 0;
};

// Slot 11.
struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
  // Returns a bare IUnknown, which the caller queries for the accessibility interface it needs and
  // then releases.
  virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, IUnknown** value) = 0;
};

// Slots 12-13.
struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};

// Slot 14.
struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
  // Completes the route to printing with options: get_Environment on ICoreWebView2_2, a query for
  // this interface, then this call, and the result goes to PrintToPdf, Print or PrintToPdfStream.
  virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings** value) = 0;
};

// Slot 3.
struct ICoreWebView2Deferral : IUnknown {
  // Ends the wait begun by a GetDeferral call. Until it runs, the engine holds the dialog, request
  // or window in question, so every exit path of the asynchronous work has to reach it, including
  // failures. Hold the event arguments along with the deferral if they are still to be changed.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// Slots 3-9.
struct ICoreWebView2WebResourceRequest : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
  // A request without a body, such as an ordinary GET, can yield a null stream with a successful
  // HRESULT, so test the pointer before reading.
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

// Slots 3-9.
struct ICoreWebView2WebResourceResponse : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
  // The status code and the reason phrase are independent values. Changing 200 to 404 here leaves
  // the old phrase in place until put_ReasonPhrase is called as well.
  virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;
};

// Slots 3-8.
struct ICoreWebView2HttpRequestHeaders : IUnknown {
  // Request and response headers look alike but number their slots differently: GetHeader is slot
  // 3 here and slot 5 on the response side, and Contains is 5 here and 4 there. A cast between the
  // two types would call the wrong methods.
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};

// Slots 3-7.
struct ICoreWebView2HttpResponseHeaders : IUnknown {
  // Adds a value and keeps existing ones of the same name, which headers such as Set-Cookie need.
  // GetHeader returns a single value, so GetHeaders with its iterator is the way to read repeated
  // ones.
  virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};

// Slots 3-5.
struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
  // Both strings belong to the caller and have to be freed on each pass of the loop. Ask
  // get_HasCurrentHeader first: a collection with no entries starts without a current header, so
  // reading before the check would fail.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;
  // Advances and reports whether another entry is there, so a loop can take its condition from
  // this value after an initial get_HasCurrentHeader. Calling it before the first read would skip
  // the first header.
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;
};

// Slots 3-12.
struct ICoreWebView2WindowFeatures : IUnknown {
  // Left and Top are meaningful when this is TRUE, and Height and Width when get_HasSize is. A
  // page that asked for neither leaves the host to choose its own placement, so the numbers should
  // not be used unchecked.
  virtual HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Left(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Top(UINT32* value) = 0;
  // Height precedes Width, against the usual order, at slots 7 and 8. Both return UINT32 through
  // the same signature, so swapping the two declarations would compile and silently exchange the
  // dimensions.
  virtual HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayMenuBar(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayStatus(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayToolbar(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayScrollBars(BOOL* value) = 0;
};

// Slots 3-21.
struct ICoreWebView2DownloadOperation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) = 0;
  // Signed because the size may be unknown, which is reported as -1 when the server gave no
  // length. A percentage computed from it needs a test for values of zero or less before dividing.
  virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* totalBytesToReceive) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* bytesReceived) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* estimatedEndTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
  // The change handlers receive no event data, so this getter is called on the handler's sender to
  // learn the new state. For COMPLETED the registrations on the operation can be dropped, while
  // for INTERRUPTED they may still be wanted if the download can resume.
  virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* downloadState) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  // Not every interrupted download can go on, for example when the server does not support ranges.
  // Check this before calling Resume.
  virtual HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* canResume) = 0;
};

// Slots 3-28.
struct ICoreWebView2PrintSettings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Orientation(COREWEBVIEW2_PRINT_ORIENTATION* orientation) = 0;
  // The settings object keeps what is put into it and is read when a print call is made. Setters
  // return an HRESULT for values out of range, and ignoring it means printing with the earlier
  // value.
  virtual HRESULT STDMETHODCALLTYPE put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION orientation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ScaleFactor(double* scaleFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ScaleFactor(double scaleFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PageWidth(double* pageWidth) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PageWidth(double pageWidth) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PageHeight(double* pageHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PageHeight(double pageHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MarginTop(double* marginTop) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MarginTop(double marginTop) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MarginBottom(double* marginBottom) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MarginBottom(double marginBottom) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MarginLeft(double* marginLeft) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MarginLeft(double marginLeft) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MarginRight(double* marginRight) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MarginRight(double marginRight) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldPrintBackgrounds(BOOL* shouldPrintBackgrounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintBackgrounds(BOOL shouldPrintBackgrounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldPrintSelectionOnly(BOOL* shouldPrintSelectionOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintSelectionOnly(BOOL shouldPrintSelectionOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShouldPrintHeaderAndFooter(BOOL* shouldPrintHeaderAndFooter) = 0;
  // Turns the header and footer on as a pair. The title and footer address below have no visible
  // effect while this is FALSE.
  virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintHeaderAndFooter(BOOL shouldPrintHeaderAndFooter) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HeaderTitle(LPWSTR* headerTitle) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_HeaderTitle(LPCWSTR headerTitle) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FooterUri(LPWSTR* footerUri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FooterUri(LPCWSTR footerUri) = 0;
};

// Slots 29-44.
struct ICoreWebView2PrintSettings2 : ICoreWebView2PrintSettings {
  virtual HRESULT STDMETHODCALLTYPE get_PageRanges(LPWSTR* value) = 0;
  // An empty string stands for all pages; otherwise the text lists pages and ranges, such as 1-3,
  // 5, which selects four pages.
  virtual HRESULT STDMETHODCALLTYPE put_PageRanges(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PagesPerSide(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PagesPerSide(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Copies(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Copies(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Collation(COREWEBVIEW2_PRINT_COLLATION* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Collation(COREWEBVIEW2_PRINT_COLLATION value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ColorMode(COREWEBVIEW2_PRINT_COLOR_MODE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ColorMode(COREWEBVIEW2_PRINT_COLOR_MODE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Duplex(COREWEBVIEW2_PRINT_DUPLEX* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Duplex(COREWEBVIEW2_PRINT_DUPLEX value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaSize(COREWEBVIEW2_PRINT_MEDIA_SIZE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MediaSize(COREWEBVIEW2_PRINT_MEDIA_SIZE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PrinterName(LPWSTR* value) = 0;
  // The name must match an installed printer. A mismatch surfaces as PRINTER_UNAVAILABLE in the
  // completion handler of Print.
  virtual HRESULT STDMETHODCALLTYPE put_PrinterName(LPCWSTR value) = 0;
};

// Slots 26-27.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;
  // The colour is a 4-byte structure passed by value, not a pointer or a 32-bit integer type. It
  // is what shows before a page has painted and behind pages that set no background, so setting it
  // early avoids a white flash in a dark window.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;
};

// Slots 21-22.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
  // Replaces the whole user agent string. To append a product token, read the current value first
  // and pass the combined text.
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

// Slots 23-24.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
  // Stops browser shortcuts such as reload and find while leaving editing keys such as copy and
  // paste working. AcceleratorKeyPressed is still raised, so the host's own shortcuts do not
  // depend on this switch.
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

// Slot 6.
struct ICoreWebView2WebMessageReceivedEventArgs2 : ICoreWebView2WebMessageReceivedEventArgs {
  // The event handler's signature keeps the older argument type, so this interface is obtained by
  // QueryInterface on the args pointer inside Invoke. On failure the message itself can still be
  // read through the base methods.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) = 0;
};

// --- handlers the host implements: Invoke at slot 3
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // The result pointer is borrowed for the duration of the call: a host that keeps it calls
  // AddRef. Check errorCode first, since the pointer cannot be relied on after a failure. No
  // virtual destructor may be added to these types, because it would occupy slots in the table and
  // move Invoke away from where the runtime calls it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};
// Second asynchronous step of start-up. The window passed to CreateCoreWebView2Controller may have
// been destroyed before this arrives, so an implementation checks that its host is still alive
// before using the controller, and keeps a reference if it is.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};
// This handler, the ExecuteScript one and the protocol one have identical Invoke signatures but
// distinct IIDs and meanings: a script identifier here, JSON text in the other two. The string
// belongs to the caller and must be copied if it is needed after Invoke returns.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};
// No result parameter: the output is already in the stream that the host passed in, provided
// errorCode reports success.
struct ICoreWebView2CapturePreviewCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) = 0;
};
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
struct ICoreWebView2SourceChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs* args) = 0;
};
// The IUnknown arguments carry no event data. The new state is read from the sender instead, here
// with get_CanGoBack and get_CanGoForward.
struct ICoreWebView2HistoryChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};
struct ICoreWebView2DocumentTitleChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
// The args pointer is valid during Invoke. If a deferral is taken, the implementation also calls
// AddRef on args, since put_NewWindow is made after Invoke has returned.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};
// Called while a process has just gone, so calls back into the sender can fail here. Recreating a
// view is better posted to the host's message loop than done inside this callback.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};
// From here to the focus handler the sender is the controller, because these events are registered
// there. An implementation that needs the page goes through get_CoreWebView2.
struct ICoreWebView2ZoomFactorChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
};
struct ICoreWebView2MoveFocusRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, ICoreWebView2MoveFocusRequestedEventArgs* args) = 0;
};
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};
struct ICoreWebView2FocusChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
};
// The sender is the view and not the receiver on which the handler was registered. The event's
// name is in neither parameter, so a handler shared among receivers must remember which one it
// serves.
struct ICoreWebView2DevToolsProtocolEventReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) = 0;
};
struct ICoreWebView2NewBrowserVersionAvailableEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender, IUnknown* args) = 0;
};
struct ICoreWebView2WebResourceResponseReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceResponseReceivedEventArgs* args) = 0;
};
struct ICoreWebView2DOMContentLoadedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DOMContentLoadedEventArgs* args) = 0;
};
// There are two results to test: errorCode for whether the attempt ran, and the BOOL for whether
// the page was suspended. An S_OK with FALSE means that the view is still running.
struct ICoreWebView2TrySuspendCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, BOOL result) = 0;
};
struct ICoreWebView2FrameCreatedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2FrameCreatedEventArgs* args) = 0;
};
struct ICoreWebView2ClientCertificateRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ClientCertificateRequestedEventArgs* args) = 0;
};
struct ICoreWebView2PrintToPdfCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, BOOL result) = 0;
};
// Carries no value, so the implementation calls get_IsMuted on the sender. ICoreWebView2 has no
// such method, hence a query for ICoreWebView2_8 comes first.
struct ICoreWebView2IsMutedChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2IsDocumentPlayingAudioChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2BasicAuthenticationRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) = 0;
};
struct ICoreWebView2ContextMenuRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContextMenuRequestedEventArgs* args) = 0;
};
struct ICoreWebView2StatusBarTextChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) = 0;
};
struct ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) = 0;
};
struct ICoreWebView2FaviconChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
// The stream is lent for the call and may be null when the page has no icon, so test it before
// decoding and call AddRef to keep it.
struct ICoreWebView2GetFaviconCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, IStream* result) = 0;
};
// An enumeration by value takes the place of the BOOL that the PDF handler uses, so a test such as
// if (result) would be reversed: SUCCEEDED is zero.
struct ICoreWebView2PrintCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, COREWEBVIEW2_PRINT_STATUS result) = 0;
};
struct ICoreWebView2PrintToPdfStreamCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, IStream* result) = 0;
};
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2CompositionController* result) = 0;
};
// Registered on the environment, which is therefore the sender. It suits work that has to wait
// until the browser has let go of its files, such as clearing the user data folder.
struct ICoreWebView2BrowserProcessExitedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender, ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;
};
// The last three handlers have the download operation as sender, so one implementation can serve
// several downloads. It may be called many times during a transfer; read get_BytesReceived each
// time instead of adding up amounts, since events can be merged.
struct ICoreWebView2BytesReceivedChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};
struct ICoreWebView2EstimatedEndTimeChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};
// Dropping the last reference to the operation inside this callback is best left until Invoke is
// finished with the sender, as the host's stored pointer may be the one it is using.
struct ICoreWebView2StateChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};

// --- loader exports (plain C, stdcall on x86)
using PFN_CreateCoreWebView2EnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using PFN_CreateCoreWebView2Environment = HRESULT(STDAPICALLTYPE*)(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using PFN_GetAvailableCoreWebView2BrowserVersionString =
    HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, LPWSTR* versionInfo);
using PFN_GetAvailableCoreWebView2BrowserVersionStringWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    LPWSTR* versionInfo);
// Looked up by this name; released loaders do not export it, so a host must
// tolerate its absence. Our Linux engine exports it with the prototype of
// GetAvailableCoreWebView2BrowserVersionString.
using PFN_GetCoreWebView2BrowserVersionString =
    HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, LPWSTR* versionInfo);
using PFN_CompareBrowserVersions = HRESULT(STDAPICALLTYPE*)(PCWSTR version1, PCWSTR version2,
                                                             int* result);

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
