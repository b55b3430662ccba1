/*
 * Turns a click reply's phone URL into a "Call <number>?" alert and places the call once
 * confirmed. initWithPhoneNumber logs and returns null when the URL is absent or nothing is left
 * of it after stripping, and shortens the number it shows. The call itself dials the URL as given.
 * On confirm, when the click reply gave an acquisition address, the call waits until the report
 * has ended, whether it succeeded or failed; otherwise it is placed at once.
 */
#include "adclient/actions/RaVudClickToCallAlert.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

namespace {

// `text` with every occurrence of `pattern` removed in one pass from left to right: what the
// removal brings together is not looked at again.
std::string removingOccurrences(std::string_view text, std::string_view pattern)
{
    std::string result;
    std::size_t start = 0;
    for (auto found = text.find(pattern); found != std::string_view::npos;
         found = text.find(pattern, start)) {
        result += text.substr(start, found - start);
        start = found + pattern.size();
    }
    result += text.substr(start);
    return result;
}

} // namespace

std::shared_ptr<RaVudClickToCallAlert> RaVudClickToCallAlert::initWithPhoneNumber(
    const std::optional<foundation::URL>& phoneNumberURL, std::optional<std::string> acquisitionURL)
{
    if (!phoneNumberURL) {
        foundation::log("No phone number in click response.");
        return nullptr;
    }
    std::string number
        = removingOccurrences(removingOccurrences(phoneNumberURL->absoluteString(), "tel:"), "//");
    if (number.empty()) {
        foundation::log("Empty phone number in click response.");
        return nullptr;
    }
    return madeOwnDelegate(std::shared_ptr<RaVudClickToCallAlert>(new RaVudClickToCallAlert(
        localizedStringWithArgument("Call %@?", shortened(number, MaximumShownNumberLength)), *phoneNumberURL,
        std::move(acquisitionURL))));
}

RaVudClickToCallAlert::RaVudClickToCallAlert(
    std::string title, foundation::URL phoneNumberURL, std::optional<std::string> acquisitionURL)
    : RaVudAcquisitionAlert(std::move(title), "Call", std::move(acquisitionURL))
    , m_phoneNumberURL(std::move(phoneNumberURL))
{
}

void RaVudClickToCallAlert::clickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    // Cancel places no call and starts no report.
    if (buttonIndex == cancelButtonIndex())
        return;
    // With an acquisition address the call waits for the report.
    if (!startAcquisitionReport())
        placeCall();
}

void RaVudClickToCallAlert::acquisitionReportDidEnd()
{
    placeCall();
}

std::string_view RaVudClickToCallAlert::acquisitionFailureMessage() const
{
    return "Failed to record click-to-call acquisition.";
}

void RaVudClickToCallAlert::placeCall()
{
    ui::Application::shared().openURL(m_phoneNumberURL);
}
