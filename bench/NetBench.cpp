// Throughput of the ad client's download path over loopback, and of the strings-file reader.
#include "adclient/net/RaVudURLDownload.h"
#include "adclient/net/StringsFile.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The owner of one download at a time: notes the end and lets go of the download.
struct Owner : std::enable_shared_from_this<Owner> {
    // Either callback sets done. Only success sets bytes, so a failure leaves bytes at zero.
    bool done = false;
    std::size_t bytes = 0;
    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
    {
        // The body's size is taken before cancel, while the download still holds its data.
        bytes = download->data().size();
        done = true;
        download->cancel();
    }
    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
    {
        done = true;
        download->cancel();
    }
};

void downloadOnce(const std::string& url, benchmark::State& state)
{
    auto owner = std::make_shared<Owner>();
    auto download = RaVudURLDownload::create();
    // The delegate is held weakly; the local owner stays alive until runUntil returns.
    download->setDelegate(std::weak_ptr<Owner>(owner), &Owner::downloadDidSucceed, &Owner::downloadDidFail);
    download->loadContentsOfURLAtString(url);
    // The pass counts as failed if 30 seconds pass without a callback or the body is empty. A
    // failed download also leaves bytes at zero and lands here.
    if (!foundation::RunLoop::main().runUntil([&] { return owner->done; }, 30) || owner->bytes == 0)
        state.SkipWithError("download failed");
}

void BM_DownloadBody(benchmark::State& state)
{
    testing_support::TestHttpServer server;
    auto size = static_cast<std::size_t>(state.range(0));
    server.route("/body", testing_support::TestHttpServer::Reply::ok(std::string(size, 'x')));
    for (auto _ : state)
        downloadOnce(server.url("/body"), state);
    // The count covers the body only, iterations times size. For the 1 MiB argument, 10 passes
    // count 10,485,760 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_DownloadBody)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024)->Arg(16 * 1024 * 1024)->UseRealTime();

void BM_ParseStringsFile(benchmark::State& state)
{
    // After a comment line, each entry has escaped quotes in its key and a \U00e9 escape in its
    // value. Entry 0 reads "Key number 0 \"quoted\"" = "Valeur num\U00e9ro 0";
    std::string text = "/* A strings file of many entries */\n";
    for (int i = 0; i < state.range(0); ++i)
        text += "\"Key number " + std::to_string(i) + " \\\"quoted\\\"\" = \"Valeur num\\U00e9ro "
            + std::to_string(i) + "\";\n";
    // The span only views the string's bytes, so text must outlive the loop, and it does.
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStringsFile(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// 20 entries for a short file, 1000 for a long one.
BENCHMARK(BM_ParseStringsFile)->Arg(20)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
