/*
 * Builds the click-to-contacts confirmation from the click reply's contact object, refusing to
 * build it when there is no contact or no usable organisation name. Add saves the card and then
 * starts the acquisition report; Cancel ends there.
 */
#include "adclient/actions/RaVudClickToContactsAlert.h"

#include "adclient/actions/RaVudContact.h"
#include "platform/foundation/Log.h"

std::shared_ptr<RaVudClickToContactsAlert> RaVudClickToContactsAlert::initWithContact(
    const json::Dictionary* contact, std::optional<std::string> acquisitionURL)
{
    if (!contact) {
        foundation::log("No contact information in click response.");
        return nullptr;
    }
    // The card is normalised and bounded here, so the check below sees the stored name: a name of
    // only control characters is already empty.
    auto card = RaVudContact::initWithDictionary(*contact);
    // An empty name would be offered and then never saved.
    const auto& organization = card->organization();
    if (!organization || organization->empty()) {
        foundation::log("No organization name in the contact information in click response.");
        return nullptr;
    }
    std::string title = localizedStringWithArgument("Add %@ to your Address Book?", *organization);
    return madeOwnDelegate(std::shared_ptr<RaVudClickToContactsAlert>(
        new RaVudClickToContactsAlert(std::move(title), std::move(card), std::move(acquisitionURL))));
}

RaVudClickToContactsAlert::RaVudClickToContactsAlert(
    std::string title, std::shared_ptr<RaVudContact> contact, std::optional<std::string> acquisitionURL)
    : RaVudAcquisitionAlert(std::move(title), "Add", std::move(acquisitionURL))
    , m_contact(std::move(contact))
{
}

void RaVudClickToContactsAlert::clickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    if (buttonIndex == cancelButtonIndex())
        return;
    // Saving comes first, so the card reaches the address book without waiting on the report's
    // network round trip.
    m_contact->addToAddressBook();
    startAcquisitionReport();
}

std::string_view RaVudClickToContactsAlert::acquisitionFailureMessage() const
{
    return "Failed to record click-to-contacts acquisition.";
}
