#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

using foundation::LogCapture;

namespace {

TEST(Log, WritesOneStampedLinePerMessage)
{
    testing::internal::CaptureStderr();
    foundation::log("RaVud: Did receive ad");
    std::string written = testing::internal::GetCapturedStderr();
    // "2026-12-12 15:04:48.123 foundation_tests[1234] RaVud: Did receive ad\n"
    EXPECT_TRUE(testing::internal::RE::FullMatch(written,
        testing::internal::RE("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} foundation_tests\\[[0-9]+\\] RaVud: Did receive ad\n")))
        << written;
}

TEST(Log, WhatAServerSendsStaysOneHarmlessLine)
{
    LogCapture log;
    // A forged second line, a terminal's escape sequences (also the 8-bit introducer U+009B), a byte
    // that is not UTF-8, and text that stays as it is.
    foundation::log("Please update.\r\n2026-12-13 00:00:00.000 tambrel[1] application: handing x");
    foundation::log("\x1B]0;owned\x07\u009B31mred\tcaf\xC3\xA9 \xFF");
    foundation::log(std::string(5000, 'x'));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0], "Please update.\\r\\n2026-12-13 00:00:00.000 tambrel[1] application: handing x");
    EXPECT_EQ(log.lines()[1], "\\x1B]0;owned\\x07\\x9B31mred\\tcaf\xC3\xA9 \\xFF");
    EXPECT_EQ(log.lines()[2], std::string(4096, 'x') + "...");
}

TEST(Log, TheInnermostCaptureCollectsTheLines)
{
    LogCapture outer;
    foundation::log("one");
    {
        LogCapture inner;
        foundation::log("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string> { "two" });
    }
    foundation::log("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string> { "one", "three" }));
}

} // namespace
