#pragma once

#include "app/TambrelAppDelegate.h"
#include "platform/audio/SystemSounds.h"
#include "platform/ui/Application.h"
#include "tests/support/LocalAdNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Launches the application as the platform would, with the committed resources, the sound mix
// captured on the manual clock and the local ad network of the test serving its banner, and tears it
// down afterwards. The network answers only while the test spins the run loop.
class AppFixture : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
        audio::SystemSounds::shared().useClockOutput();
        audio::SystemSounds::shared().startCapture();
        delegate = makeDelegate();
        ui::Application::shared().launch(delegate);
    }
    void TearDown() override
    {
        delegate = nullptr;
        ui::Application::shared().terminate();
        audio::SystemSounds::shared().reset();
    }
    virtual std::shared_ptr<TambrelAppDelegate> makeDelegate()
    {
        return std::make_shared<TambrelAppDelegate>();
    }

    ui::Application& app() { return ui::Application::shared(); }
    MainViewController& screen() { return *delegate->mainViewController(); }
    // Presses and releases at a point of the landscape screen.
    void tap(graphics::Point point, int finger = 1)
    {
        app().fingerDown(finger, point);
        app().fingerUp(finger, point);
    }

    testing_support::LocalAdNetwork network;
    std::shared_ptr<TambrelAppDelegate> delegate;
};
