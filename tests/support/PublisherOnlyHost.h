#pragma once

#include "adclient/RaVudDelegate.h"

#include <optional>
#include <string>

namespace testing_support {

// A host that implements only the required method, so every optional method keeps its default.
class PublisherOnlyHost : public RaVudDelegate {
public:
    explicit PublisherOnlyHost(std::optional<std::string> publisherId = "c3d9e07b51a4f62")
        : m_publisherId(std::move(publisherId))
    {
    }

    std::optional<std::string> publisherId() override { return m_publisherId; }

private:
    std::optional<std::string> m_publisherId;
};

} // namespace testing_support
