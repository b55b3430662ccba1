#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {
class HttpConnection;
}

// The ad client's one HTTP exchange: fetches one URL with a GET, keeps the whole body in memory and
// then calls exactly one of two methods named in advance on its delegate, the success method when
// the body has arrived or the failure method with `error` set (domain ErrorDomain, codes below).
// Every request carries the client's User-Agent ("USER-AGENT") and, when the device has one, its
// unique identifier ("X-RAVUD-ISU"), with a time-out of 60 seconds without progress.
//
// Ownership: the owner creates the download (create()), sets the delegate with its two methods and
// the identifier, starts it, and keeps it until one of the callbacks arrives, in which it calls
// cancel() and lets it go. The delegate is not owned (held weakly: a delegate that has gone gets
// no call). While a transfer runs the connection holds the download, so an owner that releases it
// inside a callback does not end its life before the callback returns. Failures -1 and -2 are
// reported from inside loadContentsOfURLAtString(), before it returns. Main thread only.
class RaVudURLDownload : public std::enable_shared_from_this<RaVudURLDownload> {
public:
    static constexpr const char* ErrorDomain = "kRaVudURLDownloadErrorDomain";
    enum ErrorCode : long {
        ErrorBadURL = -1, // no URL could be formed from the string (or there was none)
        ErrorNoConnection = -2, // no connection could be made for the URL (not http or https)
        ErrorHTTPStatus = -3, // the server answered with a status of 400 or more
        ErrorTransferFailed = -4, // connection error, time-out, or a body over MaximumBodySize
    };
    static constexpr double TimeoutInterval = 60;
    // A body that grows past this fails with ErrorTransferFailed: no reply the client expects comes
    // near it, and a hostile server must not exhaust memory.
    static constexpr std::size_t MaximumBodySize = 16 * 1024 * 1024;

    template<class Target>
    using Selector = void (Target::*)(const std::shared_ptr<RaVudURLDownload>& download);

    static std::shared_ptr<RaVudURLDownload> create();
    ~RaVudURLDownload();
    RaVudURLDownload(const RaVudURLDownload&) = delete;
    RaVudURLDownload& operator=(const RaVudURLDownload&) = delete;

    // "Mozilla/5.0 (<model>; U; CPU <system name> <version with _ for .> like Mac OS X; HW <machine>;
    // <locale, lower case>) AppleWebKit/525.18.1 (KHTML, like Gecko) (RaVud-iSDK-20090402)", built
    // on the first use of the class from the device and the localizer's locale, then fixed.
    static const std::string& userAgent();

    // The target of the callbacks and the two methods to call on it with the download.
    template<class Target>
    void setDelegate(const std::weak_ptr<Target>& delegate, Selector<Target> successSelector,
        Selector<Target> failureSelector)
    {
        m_delegate = delegate;
        m_successSelector = bindSelector(successSelector);
        m_failureSelector = bindSelector(failureSelector);
    }

    // Starts (or restarts) the download of `urlString` less surrounding white space and line ends;
    // an absent string fails with ErrorBadURL.
    void loadContentsOfURLAtString(const std::optional<std::string>& urlString);
    // Stops the transfer, drops the body and detaches the delegate: no callback follows.
    void cancel();
    // "<RaVudURLDownload 0x... identifier:... url:...>" with "(null)" for an absent value.
    std::string description() const;

    // The owner's tag for this download; never sent.
    const std::optional<std::string>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<std::string> identifier) { m_identifier = std::move(identifier); }
    const std::optional<std::string>& targetURL() const { return m_targetURL; }
    void setTargetURL(std::optional<std::string> targetURL) { m_targetURL = std::move(targetURL); }
    // The body received so far; after success, the whole body.
    const foundation::Data& data() const { return m_data; }
    const std::optional<foundation::Error>& error() const { return m_error; }

private:
    using BoundSelector = std::function<void(void* delegate, const std::shared_ptr<RaVudURLDownload>&)>;

    template<class Target> static BoundSelector bindSelector(Selector<Target> selector)
    {
        return [selector](void* delegate, const std::shared_ptr<RaVudURLDownload>& download) {
            (static_cast<Target*>(delegate)->*selector)(download);
        };
    }

    RaVudURLDownload() = default;
    void failWithCode(ErrorCode code);
    void callDelegate(const BoundSelector& selector);

    std::optional<std::string> m_identifier;
    std::weak_ptr<void> m_delegate;
    BoundSelector m_successSelector;
    BoundSelector m_failureSelector;
    foundation::Data m_data;
    std::shared_ptr<net::HttpConnection> m_activeConnection;
    std::optional<foundation::Error> m_error;
    std::optional<std::string> m_targetURL;
};
