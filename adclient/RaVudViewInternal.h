#pragma once

#include "adclient/RaVudView.h"

#include <memory>

class RaVudController;

// The concrete banner: a RaVudView that owns its controller and releases it when it goes. The
// controller refers back to the banner without owning it. Made with std::make_shared; main thread
// only.
class RaVudViewInternal final : public RaVudView {
public:
    using RaVudView::RaVudView;

    const std::shared_ptr<RaVudController>& controller() const { return m_controller; }
    void setController(std::shared_ptr<RaVudController> controller) { m_controller = std::move(controller); }

private:
    std::shared_ptr<RaVudController> m_controller;
};
