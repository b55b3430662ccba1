/*
 * Checks RecordedRequest's decoding of query pairs, its one-line JSON form (including bytes that
 * are not valid UTF-8) and its case-blind header lookup.
 */
#include "adnetwork/RecordedRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using adnetwork::RecordedRequest;
using Pairs = std::map<std::string, std::string>;

TEST(RecordedRequestTest, QueryPairsAreDecodedTheWayTheClientEncodesThem)
{
    struct Case {
        const char* query;
        Pairs pairs;
    };
    // "+" stays literal while %20 decodes. Malformed escapes are kept verbatim, a key without "="
    // gets "", an empty segment between "&&" is dropped, and a repeated key keeps its last value.
    const Case cases[] = {
        {"", {}},
        {"s=abc&f=jsonp", {{"s", "abc"}, {"f", "jsonp"}}},
        {"d%5Bcoord%5D=1.5,2.5", {{"d[coord]", "1.5,2.5"}}},
        {"k=a+b%20c", {{"k", "a+b c"}}},
        {"v=x=y&flag&&=empty", {{"v", "x=y"}, {"flag", ""}, {"", "empty"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.query);
        EXPECT_EQ(RecordedRequest::parseQuery(check.query), check.pairs);
    }
}

TEST(RecordedRequestTest, JSONLineKeepsEverythingAndSurvivesBytesThatAreNotUTF8)
{
    RecordedRequest request;
    request.sequence = 7;
    request.method = "GET";
    request.path = "/ad_source.php";
    // Mixes an escaped 0xFF with a raw 0xFF byte, and the User-Agent carries an invalid two-byte
    // sequence.
    request.query = "s=%FF&k=\xff";
    request.headers = {{"User-Agent", "agent \xc3\x28"}, {"Accept", "a"}, {"Accept", "b"}};
    request.time = 1234567890.25;

    std::string line = request.toJSONLine();
    // The whole record must fit on one line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["sequence"], 7);
    // Epoch seconds become UTC ISO time with microseconds, with .25 shown as .250000.
    EXPECT_EQ(json["time"], "2009-02-13T23:31:30.250000Z");
    EXPECT_EQ(json["method"], "GET");
    EXPECT_EQ(json["path"], "/ad_source.php");
    // The stored query keeps its escapes, but the raw invalid byte becomes U+FFFD.
    EXPECT_EQ(json["query"], "s=%FF&k=\xef\xbf\xbd");
    EXPECT_EQ(json["parameters"]["s"], "\xef\xbf\xbd");
    EXPECT_EQ(json["headers"]["User-Agent"], "agent \xef\xbf\xbd(");
    // Repeated headers are joined with ", " in their order.
    EXPECT_EQ(json["headers"]["Accept"], "a, b");

    request.query.reset();
    // An absent query serializes as JSON null rather than an empty string.
    EXPECT_TRUE(nlohmann::json::parse(request.toJSONLine())["query"].is_null());
}

TEST(RecordedRequestTest, HeadersAreFoundWithoutRegardToCase)
{
    RecordedRequest request;
    request.headers = {{"User-Agent", "one"}, {"X-RaVud-ISU", "two"}};
    EXPECT_EQ(request.header("USER-AGENT"), "one");
    EXPECT_EQ(request.header("x-ravud-isu"), "two");
    EXPECT_FALSE(request.header("Accept"));
}
