/*
 * Translates the errors WebKit reports for a failed page load, and the TLS flags of a refused
 * certificate, into the platform's HTTP error codes. WebKit's own network and policy domains are
 * matched first, then two GIO file errors; everything else falls through to the generic GError
 * translation.
 */
#include "platform/shell/WebKitErrors.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

namespace shell {

net::HttpErrorCode httpErrorCodeFromWebKitError(const GError* error)
{
    using enum net::HttpErrorCode;
    // No error at all gives Unknown.
    if (!error)
        return Unknown;
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED:
            return Cancelled;
        case WEBKIT_NETWORK_ERROR_TRANSPORT:
            return NetworkConnectionLost;
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
            return UnsupportedURL;
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
            return FileDoesNotExist;
        default:
            return Unknown;
        }
    }
    if (error->domain == WEBKIT_POLICY_ERROR) {
        switch (error->code) {
        case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
            return Cancelled;
        case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
        case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE:
            return UnsupportedURL;
        case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
            return CannotConnectToHost;
        default:
            return Unknown;
        }
    }
    // Pages from files.
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND)
        return FileDoesNotExist;
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_IS_DIRECTORY)
        return FileIsDirectory;
    // Resolver, TLS, libsoup and other GIO errors are left to the shared GError translation.
    return net::httpErrorCodeFromGError(error);
}

net::HttpErrorCode httpErrorCodeFromCertificateErrors(unsigned flags)
{
    using enum net::HttpErrorCode;
    // The first matching flag wins. For example, EXPIRED together with UNKNOWN_CA gives
    // ServerCertificateHasBadDate.
    if (flags & G_TLS_CERTIFICATE_EXPIRED)
        return ServerCertificateHasBadDate;
    if (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED)
        return ServerCertificateNotYetValid;
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA)
        return ServerCertificateHasUnknownRoot;
    if (flags)
        return ServerCertificateUntrusted;
    // Zero flags, with no reason given, count as a failed secure connection.
    return SecureConnectionFailed;
}

} // namespace shell
