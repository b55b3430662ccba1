#pragma once

#include <string>
#include <string_view>

typedef struct _GError GError;

namespace net {

// Why an HTTP transfer (or a web view's load) failed, in the URL-loading error codes of the phone
// platform, so that callers that show or compare these codes (the embedded browser's error alert)
// can use them as they are. A code from outside (a web engine) may be any value, named here or not.
enum class HttpErrorCode : int {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    TooManyRedirects = -1007,
    ResourceUnavailable = -1008,
    NotConnectedToInternet = -1009,
    RedirectToNonExistentLocation = -1010,
    BadServerResponse = -1011,
    FileDoesNotExist = -1100,
    FileIsDirectory = -1101,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateHasBadDate = -1201,
    ServerCertificateUntrusted = -1202,
    ServerCertificateHasUnknownRoot = -1203,
    ServerCertificateNotYetValid = -1204,
    CannotLoadFromNetwork = -2000,
    // Failures of saving what was loaded to a file.
    CannotCreateFile = -3000,
    CannotOpenFile = -3001,
    CannotCloseFile = -3002,
    CannotWriteToFile = -3003,
    CannotRemoveFile = -3004,
    CannotMoveFile = -3005,
};

// A short English description of the code.
std::string_view httpErrorMessage(HttpErrorCode code);

// The code for an error reported by GIO, the resolver, TLS or libsoup (WebKitGTK's network errors
// carry the same domains underneath). Unknown for anything else.
HttpErrorCode httpErrorCodeFromGError(const GError* error);

struct HttpError {
    HttpErrorCode code = HttpErrorCode::Unknown;
    // What the library said, for logs; empty for failures of our own (the time-out).
    std::string detail;
};

} // namespace net
