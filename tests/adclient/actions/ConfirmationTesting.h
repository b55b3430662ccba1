#pragma once

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

// The user's one language; set before the localizer's first use, which reads it once.
inline void useLanguage(const std::string& language)
{
    foundation::UserDefaults::standard().setValue("AppleLanguages", std::vector<std::string> {language});
}

// Puts a strings file for `language` in the localizer's cache, as a finished download would.
inline void cacheStringsFile(const std::string& language, const std::string& contents)
{
    auto cache = foundation::paths::documentsDirectory() / "ravud/localization_cache/20090402";
    std::filesystem::create_directories(cache);
    ASSERT_TRUE(foundation::files::writeAtomically(
        cache / (language + ".strings"), foundation::dataFromString(contents)));
}

// Shows a confirmation and hands back a weak reference: once the caller's reference is gone, only
// the platform (and the confirmation itself) keep it alive.
template<class Alert> std::weak_ptr<Alert> showConfirmation(const std::shared_ptr<Alert>& alert)
{
    EXPECT_TRUE(alert);
    if (alert)
        alert->show();
    return alert;
}

// Presses a button of the confirmation if it is still there.
template<class Alert> void press(const std::weak_ptr<Alert>& alert, int buttonIndex)
{
    if (auto shown = alert.lock())
        shown->pressButtonAtIndex(buttonIndex);
}

// Checks that the client has sent the server nothing: a request of the test's own, sent now, is
// the only one it sees.
inline void expectNothingSentTo(TestHttpServer& server)
{
    ASSERT_TRUE(fetchAndWait(server.url("/flush")));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/flush");
}

} // namespace testing_support
