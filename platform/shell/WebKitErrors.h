#pragma once

#include "platform/net/HttpError.h"

typedef struct _GError GError;

namespace shell {

// The platform's URL-loading code for a page load that the web engine reports as failed: WebKit's own
// network and policy errors, and the GIO, resolver, TLS and libsoup errors it passes on. A refusal by
// the page's own policy (an interrupted load) is Cancelled; Unknown for anything else.
net::HttpErrorCode httpErrorCodeFromWebKitError(const GError* error);

// The code for a server certificate that was refused with these GTlsCertificateFlags: an expired or
// not yet valid certificate, an unknown root, or otherwise untrusted.
net::HttpErrorCode httpErrorCodeFromCertificateErrors(unsigned flags);

} // namespace shell
