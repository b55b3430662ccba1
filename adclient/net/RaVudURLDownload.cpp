/*
 * Performs one HTTP GET and reports its end to a weakly held delegate through two bound member
 * functions. loadContentsOfURLAtString() builds the request with the fixed User-Agent and the
 * device identifier. It then starts a connection whose callbacks hold the download by a shared
 * pointer, collect the body into m_data under MaximumBodySize, and end in callDelegate() with the
 * success or failure function. failWithCode() records the error before calling the failure
 * function. cancel() stops the connection and drops the body and the delegate, so nothing more is
 * reported.
 */
#include "adclient/net/RaVudURLDownload.h"

#include "adclient/net/RaVudLocalizer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"
#include "platform/net/HttpConnection.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr const char* VersionTag = "20090402";

// A header value must not break the request: control characters become spaces.
std::string headerSafe(std::string text)
{
    // Bytes below 0x20 and DEL, such as CR and LF, become spaces; bytes from 0x80 up are left, so
    // UTF-8 text passes unchanged.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; },
        ' ');
    return text;
}

std::string buildUserAgent()
{
    const auto& device = foundation::Device::current();
    std::string version = device.systemVersion;
    // A system version "2.2.1" becomes "2_2_1".
    std::replace(version.begin(), version.end(), '.', '_');
    // Stays "(null)" when the user's defaults hold no locale.
    std::string locale = "(null)";
    if (auto current = RaVudLocalizer::sharedLocalizer().currentLocale()) {
        // glib lowers the case of the identifier as UTF-8 text ("en_US" becomes "en_us") in a copy
        // it allocates, which is freed once it has been copied into the string.
        char* lower = g_utf8_strdown(current->c_str(), static_cast<gssize>(current->size()));
        locale = lower;
        g_free(lower);
    }
    return headerSafe("Mozilla/5.0 (" + device.model + "; U; CPU " + device.systemName + " " + version
        + " like Mac OS X; HW " + device.machine + "; " + locale
        + ") AppleWebKit/525.18.1 (KHTML, like Gecko) (RaVud-iSDK-" + VersionTag + ")");
}
} // namespace

const std::string& RaVudURLDownload::userAgent()
{
    // Built once, at the first call, and then kept unchanged for the process.
    static const std::string text = buildUserAgent();
    return text;
}

std::shared_ptr<RaVudURLDownload> RaVudURLDownload::create()
{
    userAgent(); // the class's first use builds the text
    return std::shared_ptr<RaVudURLDownload>(new RaVudURLDownload);
}

RaVudURLDownload::~RaVudURLDownload()
{
    cancel();
}

void RaVudURLDownload::loadContentsOfURLAtString(const std::optional<std::string>& urlString)
{
    // The trimmed text is kept as targetURL even when it does not parse, so description() can show
    // it.
    m_targetURL
        = urlString ? std::optional(foundation::trimmingWhitespaceAndNewlines(*urlString)) : std::nullopt;
    auto url = m_targetURL ? foundation::URL::fromString(*m_targetURL) : std::nullopt;
    if (!url) {
        // Reported before returning, so the caller must already own the download when it starts
        // the load.
        failWithCode(ErrorBadURL);
        return;
    }

    net::HttpRequest request(*url);
    request.cachePolicy = net::CachePolicy::UseProtocolCachePolicy;
    request.timeoutInterval = TimeoutInterval;
    request.headerFields.emplace_back("USER-AGENT", userAgent());
    if (const auto& identifier = foundation::Device::current().uniqueIdentifier)
        request.headerFields.emplace_back("X-RAVUD-ISU", headerSafe(*identifier));

    // A restart cancels the earlier transfer before the new one begins.
    if (m_activeConnection) {
        m_activeConnection->cancel();
        m_activeConnection.reset();
    }

    // The callbacks hold the download: the connection keeps it alive while the transfer runs.
    auto self = shared_from_this();
    auto connection = net::HttpConnection::start(request,
        {
            .didReceiveResponse =
                [self](const net::HttpResponse& response) {
                    // Cleared at each response, so only the body that follows the last response is
                    // kept.
                    self->m_data.clear();
                    // An unknown length counts as 0: nothing is reserved, and the size is checked
                    // only as data arrives. An announced 20 MiB exceeds the 16 MiB limit and fails
                    // at once.
                    auto announced = response.expectedContentLength.value_or(0);
                    if (response.statusCode >= 400)
                        self->failWithCode(ErrorHTTPStatus);
                    else if (announced > static_cast<std::int64_t>(MaximumBodySize))
                        self->failWithCode(ErrorTransferFailed);
                    else if (announced > 0)
                        self->m_data.reserve(static_cast<std::size_t>(announced));
                },
            .didReceiveData =
                [self](std::span<const std::uint8_t> bytes) {
                    // Checked before appending, so m_data never grows past MaximumBodySize: with
                    // 16 MiB already held, any further byte fails the transfer.
                    if (self->m_data.size() + bytes.size() > MaximumBodySize) {
                        self->failWithCode(ErrorTransferFailed);
                        return;
                    }
                    self->m_data.insert(self->m_data.end(), bytes.begin(), bytes.end());
                },
            .didFinishLoading = [self] { self->callDelegate(self->m_successSelector); },
            .didFail = [self](const net::HttpError&) { self->failWithCode(ErrorTransferFailed); },
        });
    if (!connection) {
        failWithCode(ErrorNoConnection);
        return;
    }
    m_activeConnection = std::move(connection);
    // Cleared again once the connection is stored, so data() starts empty for the new transfer.
    m_data.clear();
}

void RaVudURLDownload::failWithCode(ErrorCode code)
{
    // A failure in mid-transfer stops it; the connection stays stored until the next load or cancel.
    if (m_activeConnection)
        m_activeConnection->cancel();
    // The error carries no further information; its code is one of the four ErrorCode values.
    m_error = foundation::Error {ErrorDomain, code, std::nullopt};
    callDelegate(m_failureSelector);
}

void RaVudURLDownload::callDelegate(const BoundSelector& selector)
{
    // A delegate that has been destroyed, or one cleared by cancel(), receives nothing.
    auto delegate = m_delegate.lock();
    if (delegate && selector)
        selector(delegate.get(), shared_from_this());
}

void RaVudURLDownload::cancel()
{
    if (m_activeConnection) {
        m_activeConnection->cancel();
        m_activeConnection.reset();
    }
    m_data.clear();
    // Gives up the body's memory rather than only emptying it.
    m_data.shrink_to_fit();
    // With the delegate gone, a later finish or failure from a callback still running reaches no
    // one.
    m_delegate.reset();
}

std::string RaVudURLDownload::description() const
{
    char address[32];
    // The object's address, as printf's %p writes it.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<RaVudURLDownload ") + address + " identifier:" + m_identifier.value_or("(null)")
        + " url:" + m_targetURL.value_or("(null)") + ">";
}
