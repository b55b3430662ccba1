#pragma once

#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/RunLoop.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The owner of downloads in tests: records each callback ("success" or the failure's code) and,
// like every owner in the ad client, cancels and lets go of the download inside the callback.
class DownloadRecorder : public std::enable_shared_from_this<DownloadRecorder> {
public:
    std::vector<std::string> events;
    std::shared_ptr<RaVudURLDownload> lastDownload;
    foundation::Data lastData;

    std::shared_ptr<RaVudURLDownload> makeDownload()
    {
        auto download = RaVudURLDownload::create();
        download->setDelegate(
            weak_from_this(), &DownloadRecorder::downloadDidSucceed, &DownloadRecorder::downloadDidFail);
        return download;
    }

    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
    {
        events.push_back("success");
        finish(download);
    }

    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
    {
        events.push_back(std::to_string(download->error()->code));
        finish(download);
    }

private:
    void finish(const std::shared_ptr<RaVudURLDownload>& download)
    {
        lastData = download->data();
        lastDownload = download;
        download->cancel();
    }
};

// Fetches `url` and spins the run loop (the clock stands still) until the answer has come, at most
// `realSeconds`. A test server on this loop answers in turn, so by then it has seen every request
// the client had sent before: "nothing was sent" can be checked without waiting for time to pass.
inline bool fetchAndWait(const std::string& url, double realSeconds = 10)
{
    auto owner = std::make_shared<DownloadRecorder>();
    auto download = owner->makeDownload();
    download->loadContentsOfURLAtString(url);
    return foundation::RunLoop::main().runUntil([&] { return !owner->events.empty(); }, realSeconds);
}

} // namespace testing_support
