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
