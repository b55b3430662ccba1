/*
 * Turns failures into the phone platform's URL-loading codes and gives each code a short English
 * text. `httpErrorCodeFromGError` first sorts a GLib error by its domain: GIO I/O and libsoup
 * session errors go on to a per-code table in this file, while resolver and TLS errors are decided
 * at once. Anything it does not recognise, a null error included, becomes Unknown. Nothing here
 * keeps state, so the functions may be called in any order.
 */
#include "platform/net/HttpError.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace net {

// Each named enumerator has its own case. A code from a web engine that matches none of them, such
// as -1006, falls past the switch.
std::string_view httpErrorMessage(HttpErrorCode code)
{
    switch (code) {
    case HttpErrorCode::Unknown:
        return "unknown error";
    case HttpErrorCode::Cancelled:
        return "cancelled";
    case HttpErrorCode::BadURL:
        return "bad URL";
    case HttpErrorCode::TimedOut:
        return "the request timed out";
    case HttpErrorCode::UnsupportedURL:
        return "unsupported URL";
    case HttpErrorCode::CannotFindHost:
        return "cannot find host";
    case HttpErrorCode::CannotConnectToHost:
        return "cannot connect to host";
    case HttpErrorCode::NetworkConnectionLost:
        return "the network connection was lost";
    case HttpErrorCode::TooManyRedirects:
        return "too many redirects";
    case HttpErrorCode::ResourceUnavailable:
        return "the resource is unavailable";
    case HttpErrorCode::NotConnectedToInternet:
        return "not connected to the internet";
    case HttpErrorCode::RedirectToNonExistentLocation:
        return "redirect to a non-existent location";
    case HttpErrorCode::BadServerResponse:
        return "bad server response";
    case HttpErrorCode::FileDoesNotExist:
        return "the file does not exist";
    case HttpErrorCode::FileIsDirectory:
        return "the file is a directory";
    case HttpErrorCode::DataLengthExceedsMaximum:
        return "the resource exceeds the maximum size";
    case HttpErrorCode::SecureConnectionFailed:
        return "a secure connection could not be made";
    case HttpErrorCode::ServerCertificateHasBadDate:
        return "the server's certificate has expired";
    case HttpErrorCode::ServerCertificateUntrusted:
        return "the server's certificate is not trusted";
    case HttpErrorCode::ServerCertificateHasUnknownRoot:
        return "the server's certificate has an unknown root";
    case HttpErrorCode::ServerCertificateNotYetValid:
        return "the server's certificate is not yet valid";
    case HttpErrorCode::CannotLoadFromNetwork:
        return "cannot load from the network";
    case HttpErrorCode::CannotCreateFile:
        return "cannot create the file";
    case HttpErrorCode::CannotOpenFile:
        return "cannot open the file";
    case HttpErrorCode::CannotCloseFile:
        return "cannot close the file";
    case HttpErrorCode::CannotWriteToFile:
        return "cannot write to the file";
    case HttpErrorCode::CannotRemoveFile:
        return "cannot remove the file";
    case HttpErrorCode::CannotMoveFile:
        return "cannot move the file";
    }
    // Reached only for values the switch does not name, because `HttpErrorCode` can hold any int.
    return "unknown error";
}

namespace {
// Maps codes of the G_IO_ERROR domain. Failures of a proxy count as CannotConnectToHost, so the
// caller cannot tell them apart from a refused connection. Codes not listed become Unknown.
HttpErrorCode fromIOError(int code)
{
    switch (code) {
    case G_IO_ERROR_CANCELLED:
        return HttpErrorCode::Cancelled;
    case G_IO_ERROR_TIMED_OUT:
        return HttpErrorCode::TimedOut;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED:
        return HttpErrorCode::CannotConnectToHost;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return HttpErrorCode::NotConnectedToInternet;
    case G_IO_ERROR_BROKEN_PIPE: // also G_IO_ERROR_CONNECTION_CLOSED
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_NOT_CONNECTED:
        return HttpErrorCode::NetworkConnectionLost;
    case G_IO_ERROR_INVALID_DATA:
        return HttpErrorCode::BadServerResponse;
    default:
        return HttpErrorCode::Unknown;
    }
}

// Maps codes of the SOUP_SESSION_ERROR domain. A body that cannot be parsed or decoded, and a
// redirect without a Location, are all reported as BadServerResponse. Too many restarts counts as
// too many redirects.
HttpErrorCode fromSessionError(int code)
{
    switch (code) {
    case SOUP_SESSION_ERROR_PARSING:
    case SOUP_SESSION_ERROR_ENCODING:
    case SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION:
        return HttpErrorCode::BadServerResponse;
    case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS:
    case SOUP_SESSION_ERROR_TOO_MANY_RESTARTS:
        return HttpErrorCode::TooManyRedirects;
    case SOUP_SESSION_ERROR_REDIRECT_BAD_URI:
        return HttpErrorCode::RedirectToNonExistentLocation;
    default:
        return HttpErrorCode::Unknown;
    }
}
} // namespace

// Only the domain and code are read; the message is left to the caller for `HttpError::detail`.
HttpErrorCode httpErrorCodeFromGError(const GError* error)
{
    if (!error)
        return HttpErrorCode::Unknown;
    if (error->domain == G_IO_ERROR)
        return fromIOError(error->code);
    if (error->domain == G_RESOLVER_ERROR)
        return HttpErrorCode::CannotFindHost;
    // Only a bad certificate gets its own code. The date, root and not-yet-valid certificate codes
    // are never returned here, and every other TLS failure becomes SecureConnectionFailed.
    if (error->domain == G_TLS_ERROR) {
        return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? HttpErrorCode::ServerCertificateUntrusted
                                                          : HttpErrorCode::SecureConnectionFailed;
    }
    if (error->domain == SOUP_SESSION_ERROR)
        return fromSessionError(error->code);
    return HttpErrorCode::Unknown;
}

} // namespace net
