/*
 * Builds the sound-pad screen and plays its pads. loadView creates a black main view, the
 * background picture, one image view per entry of Pads and one SoundEffect per pad from the
 * bundle's wav resources. touchesBegan matches the touched view against the pad views, lays a
 * fresh pressed overlay over that pad and plays its sound; touchesEnded takes every overlay off
 * the screen. loadView has to run before any touch, since touchesBegan calls the pad's sound
 * without a null check.
 */
#include "app/MainViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void MainViewController::loadView()
{
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);

    setMainView(std::make_shared<ui::View>(ui::Screen::main().bounds()));
    setView(m_mainView);
    m_mainView->setBackgroundColor(graphics::Color::black());

    // A fixed 480 × 320, the landscape size, while the main view takes the screen's bounds.
    auto background = std::make_shared<ui::ImageView>(graphics::Rect {0, 0, 480, 320});
    background->setImage(ui::imageNamed("Default.png"));
    m_mainView->addSubview(background);

    for (std::size_t i = 0; i < PadCount; ++i) {
        auto button = std::make_shared<ui::ImageView>(Pads[i].frame);
        m_soundButtons[i] = button;
        button->setImage(ui::imageNamed("SoundNormal.png"));
        // Lets touches land on the pad view itself, so touch->view() is the pointer kept in
        // m_soundButtons.
        button->setUserInteractionEnabled(true);
        m_mainView->addSubview(button);
    }

    for (std::size_t i = 0; i < PadCount; ++i) {
        auto path = foundation::Bundle::pathForResource(Pads[i].soundResource, "wav");
        // A missing resource becomes an empty path, which SoundEffect turns into sound 0, so every
        // slot still holds a sound.
        m_sounds[i] = std::make_unique<SoundEffect>(path.value_or(std::filesystem::path()));
    }
}

void MainViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&)
{
    ui::Touch* touch = touches.anyObject();
    if (!touch)
        return;
    ui::View* touched = touch->view();
    for (std::size_t i = 0; i < PadCount; ++i) {
        // Matched by identity; a touch on any view that is not a pad view plays nothing.
        if (m_soundButtons[i].get() != touched)
            continue;
        // A slot still showing an overlay (its touch was cancelled) gives it up before taking the new one.
        if (m_soundPressed[i])
            m_soundPressed[i]->removeFromSuperview();
        auto overlay = std::make_shared<ui::ImageView>(Pads[i].frame);
        m_soundPressed[i] = overlay;
        overlay->setAlpha(0.5);
        overlay->setImage(ui::imageNamed("SoundPressed.png"));
        m_mainView->addSubview(overlay);
        m_sounds[i]->play();
        return;
    }
}

void MainViewController::touchesEnded(const ui::TouchSet&, const ui::Event&)
{
    // The overlays leave the view tree but stay in their slots, so soundPressed(n) still returns
    // the last one.
    for (auto& overlay : m_soundPressed) {
        if (overlay)
            overlay->removeFromSuperview();
    }
}

bool MainViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::LandscapeLeft;
}

void MainViewController::didReceiveMemoryWarning()
{
    ViewController::didReceiveMemoryWarning();
}
