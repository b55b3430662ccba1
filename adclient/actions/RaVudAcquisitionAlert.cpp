/*
 * Builds the shared confirmation alert and runs its acquisition report. A subclass's answer calls
 * startAcquisitionReport, which makes the alert hold itself, starts a download linked to the alert
 * only weakly, and routes both outcomes to finishAcquisitionReport. That step ignores any download
 * other than the current one, lets the subclass act through acquisitionReportDidEnd, cancels and
 * drops the download, and drops the self-reference last.
 */
#include "adclient/actions/RaVudAcquisitionAlert.h"

#include "adclient/net/RaVudLocalizer.h"
#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

RaVudAcquisitionAlert::RaVudAcquisitionAlert(
    std::string title, std::string_view confirmButtonKey, std::optional<std::string> acquisitionEventURL)
    : ui::AlertView(std::move(title), std::string(), {},
        RaVudLocalizer::sharedLocalizer().localizedStringForKey("Cancel"),
        {RaVudLocalizer::sharedLocalizer().localizedStringForKey(confirmButtonKey)})
    , m_acquisitionEventURL(std::move(acquisitionEventURL))
{
}

std::string RaVudAcquisitionAlert::localizedStringWithArgument(
    std::string_view formatKey, std::string_view argument)
{
    std::string text = RaVudLocalizer::sharedLocalizer().localizedStringForKey(formatKey);
    // Only the first "%@" is replaced: "Call %@?" with "5551234" gives "Call 5551234?"; a
    // translation without it is returned unchanged.
    if (auto placeholder = text.find("%@"); placeholder != std::string::npos)
        text.replace(placeholder, 2, argument);
    return text;
}

std::string RaVudAcquisitionAlert::shortened(std::string_view text, std::size_t maximumCharacters)
{
    std::size_t end = 0;
    // Counts code points, not bytes: each step moves past one decoded character, or past the bad
    // bytes when decoding fails. With a limit of 3, "abcdef" stops at 3 and gives "abc…".
    for (std::size_t characters = 0; end < text.size() && characters < maximumCharacters; ++characters) {
        char32_t codePoint;
        std::size_t badLength;
        std::size_t length = foundation::decodeUtf8(text.substr(end), codePoint, badLength);
        end += length ? length : badLength;
    }
    if (end == text.size())
        return std::string(text);
    return std::string(text.substr(0, end)) + "\u2026";
}

bool RaVudAcquisitionAlert::startAcquisitionReport()
{
    if (!m_acquisitionEventURL)
        return false;
    m_keepAliveForReport = std::static_pointer_cast<RaVudAcquisitionAlert>(shared_from_this());
    m_acquisitionDownload = RaVudURLDownload::create();
    m_acquisitionDownload->setDelegate(std::weak_ptr<RaVudAcquisitionAlert>(m_keepAliveForReport),
        &RaVudAcquisitionAlert::downloadDidSucceed, &RaVudAcquisitionAlert::downloadDidFail);
    // A download that fails at once calls back from inside the load, which clears the member.
    auto download = m_acquisitionDownload;
    download->loadContentsOfURLAtString(m_acquisitionEventURL);
    return true;
}

void RaVudAcquisitionAlert::downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    finishAcquisitionReport(download);
}

void RaVudAcquisitionAlert::downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
{
    foundation::log(acquisitionFailureMessage());
    finishAcquisitionReport(download);
}

void RaVudAcquisitionAlert::finishAcquisitionReport(const std::shared_ptr<RaVudURLDownload>& download)
{
    // After the first callback the member is reset, so a second callback for the same download, or
    // one from an older download, finds no match and does nothing.
    if (download != m_acquisitionDownload)
        return;
    acquisitionReportDidEnd();
    download->cancel();
    m_acquisitionDownload.reset();
    // Let go last: this may end the alert's life, after which nothing of it is touched.
    auto last = std::move(m_keepAliveForReport);
}
