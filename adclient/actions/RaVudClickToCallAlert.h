#pragma once

#include "adclient/actions/RaVudAcquisitionAlert.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

// The confirmation of a click-to-call ad: "Call <number>?" with Cancel and Call. Call reports the
// acquisition first, when the click reply gave an address for it, and places the call (the
// platform opens the telephone URL) only once that report has ended, whether it reached the server
// or not; without an address the call is placed at once. Cancel does nothing more. The number comes
// from an ad server: the title shows at most MaximumShownNumberLength characters of it, the rest
// replaced by "…" (no real number comes near; the URL handed on is the one given).
//
// Lifetime and thread as RaVudAcquisitionAlert: the click handler makes it, shows it and keeps no
// reference.
class RaVudClickToCallAlert final : public RaVudAcquisitionAlert {
public:
    // The alert for the telephone URL from the click reply, titled with the number: the URL's text
    // without any "tel:" and then without any "//", shortened. No alert (and a log line) when there
    // is no URL or the number is empty.
    static constexpr std::size_t MaximumShownNumberLength = 64;

    static std::shared_ptr<RaVudClickToCallAlert> initWithPhoneNumber(
        const std::optional<foundation::URL>& phoneNumberURL, std::optional<std::string> acquisitionURL);

    const foundation::URL& phoneNumberURL() const { return m_phoneNumberURL; }

    void clickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    RaVudClickToCallAlert(
        std::string title, foundation::URL phoneNumberURL, std::optional<std::string> acquisitionURL);

    void acquisitionReportDidEnd() override;
    std::string_view acquisitionFailureMessage() const override;
    void placeCall();

    foundation::URL m_phoneNumberURL;
};
