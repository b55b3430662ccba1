// Reads the same JSON texts with our reader and, side by side in the same run, with nlohmann-json,
// RapidJSON and simdjson, each building a complete tree in memory. Inputs: a typical ad reply and
// click reply, and the public corpora canada.json, citm_catalog.json and twitter.json, looked for in
// $TAMBREL_BENCH_DATA or else the folder fixed at configure time. After the usual report a table
// gives each reader's throughput in MB/s and its ratio to RapidJSON's.

#include "json/CJSONDeserializer.h"
#include "platform/foundation/Files.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kReaders[] = { "tambrel", "nlohmann", "RapidJSON", "simdjson" };

struct Input {
    std::string name;
    foundation::Data data;
};

void readWithTambrel(benchmark::State& state, const foundation::Data& data)
{
    json::CJSONDeserializer deserializer;
    for (auto _ : state) {
        std::optional<json::Value> value = deserializer.deserialize(data, nullptr);
        if (!value)
            state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(value);
    }
}

void readWithNlohmann(benchmark::State& state, const foundation::Data& data)
{
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
        if (value.is_discarded())
            state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(value);
    }
}

void readWithRapidJson(benchmark::State& state, const foundation::Data& data)
{
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(reinterpret_cast<const char*>(data.data()), data.size());
        if (document.HasParseError())
            state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(document);
    }
}

// simdjson needs padding after the text; the padded copy is made once, outside the timing, and its
// parser is reused between reads, as it is meant to be.
void readWithSimdjson(benchmark::State& state, const foundation::Data& data)
{
    simdjson::padded_string text(reinterpret_cast<const char*>(data.data()), data.size());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element element;
        if (parser.parse(text).get(element) != simdjson::SUCCESS)
            state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(element);
    }
}

std::filesystem::path dataDirectory(const char* environmentName, const char* configured)
{
    const char* fromEnvironment = std::getenv(environmentName);
    return fromEnvironment && *fromEnvironment ? fromEnvironment : configured;
}

std::vector<Input> loadInputs()
{
    std::vector<Input> inputs;
    auto add = [&](const std::filesystem::path& path) {
        if (std::optional<foundation::Data> data = foundation::files::read(path))
            inputs.push_back({ path.filename().string(), std::move(*data) });
        else
            std::fprintf(stderr, "skipping %s: cannot read it\n", path.c_str());
    };
    const std::filesystem::path samples = TAMBREL_BENCH_SAMPLES_DIR;
    add(samples / "ad-reply.json");
    add(samples / "click-reply.json");
    const std::filesystem::path corpora = dataDirectory("TAMBREL_BENCH_DATA", TAMBREL_BENCH_DATA_DIR);
    for (const char* name : { "twitter.json", "citm_catalog.json", "canada.json" })
        add(corpora / name);
    return inputs;
}

// The console report, followed by a table of MB/s per input and reader with the ratio to RapidJSON
// (the median when repetitions were asked for).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(std::vector<std::string> inputOrder)
        : m_inputOrder(std::move(inputOrder))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
                continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                m_megabytesPerSecond[run.run_name.function_name] = rate->second.value / 1e6;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s", "MB/s (x RapidJSON)");
        for (const char* reader : kReaders)
            std::printf("%20s", reader);
        std::printf("\n");
        for (const std::string& input : m_inputOrder) {
            auto baseline = m_megabytesPerSecond.find(input + "/RapidJSON");
            std::printf("%-20s", input.c_str());
            for (const char* reader : kReaders) {
                auto found = m_megabytesPerSecond.find(input + "/" + reader);
                char cell[32] = "-";
                if (found != m_megabytesPerSecond.end() && baseline != m_megabytesPerSecond.end())
                    std::snprintf(cell, sizeof cell, "%.0f (%.2f)", found->second, found->second / baseline->second);
                else if (found != m_megabytesPerSecond.end())
                    std::snprintf(cell, sizeof cell, "%.0f", found->second);
                std::printf("%20s", cell);
            }
            std::printf("\n");
        }
    }

private:
    std::vector<std::string> m_inputOrder;
    std::map<std::string, double> m_megabytesPerSecond;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    static const std::vector<Input> inputs = loadInputs();
    using Reader = void (*)(benchmark::State&, const foundation::Data&);
    const Reader readers[] = { readWithTambrel, readWithNlohmann, readWithRapidJson, readWithSimdjson };
    std::vector<std::string> inputOrder;
    for (const Input& input : inputs) {
        inputOrder.push_back(input.name);
        for (std::size_t i = 0; i < std::size(readers); ++i) {
            benchmark::RegisterBenchmark((input.name + "/" + kReaders[i]).c_str(),
                [reader = readers[i], &input](benchmark::State& state) {
                    reader(state, input.data);
                    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.data.size()));
                });
        }
    }
    SummaryReporter reporter(std::move(inputOrder));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
