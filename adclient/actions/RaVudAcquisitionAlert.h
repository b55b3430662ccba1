#pragma once

#include "platform/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RaVudURLDownload;

// The common part of the click actions' confirmations: an alert titled by its subclass with a
// Cancel button (index 0) and one confirm button (index 1), which is its own delegate and, once
// confirmed, reports the acquisition to the ad network with a GET of the click reply's
// "acquisition_url" (the answer is never read; a failure is logged and changes nothing else).
//
// Lifetime: made by a subclass's factory, which the caller shows and may then let go. While shown
// the alert is held by the platform's list of shown popups; when an answer leaves it work to do
// (waiting for the acquisition report) it holds itself until that work is done, and lets go of
// itself as the last thing it does. Nobody else needs to own it. Main thread only; the answer and
// the download's callbacks arrive from the run loop.
class RaVudAcquisitionAlert : public ui::AlertView, public ui::AlertViewDelegate {
public:
    // The acquisition address from the click reply, when it gave one.
    const std::optional<std::string>& acquisitionEventURL() const { return m_acquisitionEventURL; }

    // Callbacks of the acquisition report.
    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);

protected:
    // `title` is shown as it is; `confirmButtonKey` is looked up in the localizer, as is "Cancel".
    RaVudAcquisitionAlert(
        std::string title, std::string_view confirmButtonKey, std::optional<std::string> acquisitionEventURL);

    // Makes the alert its own delegate once a shared_ptr holds it; every factory passes its new
    // alert through here.
    template<class Alert> static std::shared_ptr<Alert> madeOwnDelegate(std::shared_ptr<Alert> alert)
    {
        alert->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(alert));
        return alert;
    }

    // The localized text of `formatKey` with `argument` in place of its first "%@". Any other "%"
    // stays as it is, and a translation without "%@" is used as it stands: a translation is outside
    // input and never used as a format of its own.
    static std::string localizedStringWithArgument(std::string_view formatKey, std::string_view argument);
    // `text` when it has at most `maximumCharacters` characters (code points), else its first
    // `maximumCharacters` characters and "…". Looks at no more of the text than that.
    static std::string shortened(std::string_view text, std::size_t maximumCharacters);

    // Starts the acquisition report and holds the alert until acquisitionReportDidEnd() has run.
    // Returns false, and starts nothing, when the click reply gave no acquisition address.
    bool startAcquisitionReport();
    // The report has ended, whether it reached the server or not (a failure is logged before).
    virtual void acquisitionReportDidEnd() { }
    // The line logged when the report fails.
    virtual std::string_view acquisitionFailureMessage() const = 0;

private:
    void finishAcquisitionReport(const std::shared_ptr<RaVudURLDownload>& download);

    std::optional<std::string> m_acquisitionEventURL;
    std::shared_ptr<RaVudURLDownload> m_acquisitionDownload;
    // Set while the acquisition report runs.
    std::shared_ptr<RaVudAcquisitionAlert> m_keepAliveForReport;
};
