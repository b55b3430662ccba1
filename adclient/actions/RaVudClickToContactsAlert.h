#pragma once

#include "adclient/actions/RaVudAcquisitionAlert.h"
#include "json/Value.h"

#include <memory>
#include <optional>
#include <string>

class RaVudContact;

// The confirmation of a click-to-contacts ad: "Add <organisation> to your Address Book?" with
// Cancel and Add. Add saves the advertiser's card in the address book at once (the card fetches
// its picture on its own) and then reports the acquisition, when the click reply gave an address
// for it; the saving never waits for the report. Cancel does nothing more. The organisation in the
// title is the contact's, normalised and bounded as RaVudContact bounds every value of a click reply
// (at most RaVudContact::MaximumOrganizationLength characters); a name that is empty once
// normalised (only control characters, say) counts as none.
//
// Owns its contact; a contact whose picture is still downloading outlives the alert on its own.
// Lifetime and thread as RaVudAcquisitionAlert: the click handler makes it, shows it and keeps no
// reference.
class RaVudClickToContactsAlert final : public RaVudAcquisitionAlert {
public:
    // The alert for the click reply's "contact" object (null when the reply had none, or had
    // something else under that key). No alert (and a log line) without a contact or without an
    // organisation name.
    static std::shared_ptr<RaVudClickToContactsAlert> initWithContact(
        const json::Dictionary* contact, std::optional<std::string> acquisitionURL);

    const std::shared_ptr<RaVudContact>& contact() const { return m_contact; }

    void clickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    RaVudClickToContactsAlert(
        std::string title, std::shared_ptr<RaVudContact> contact, std::optional<std::string> acquisitionURL);

    std::string_view acquisitionFailureMessage() const override;

    std::shared_ptr<RaVudContact> m_contact;
};
