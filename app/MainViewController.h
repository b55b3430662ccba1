#pragma once

#include "app/SoundEffect.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>

// The sound-pad screen: a background picture and eight pads in two rows of four, laid out for the
// landscape screen (480 × 320). A touch that begins on a pad lays the half-transparent pressed picture
// over it and plays the pad's sound; the end of any touch takes every pressed picture away. Created by
// the application delegate as the root of a navigation controller whose bar it hides. It owns its
// sounds, its pad pictures and its overlay slots. Main thread only.
class MainViewController : public ui::ViewController {
public:
    static constexpr int PadCount = 8;
    struct Pad {
        graphics::Rect frame;
        const char* soundResource;
    };
    // Pads 1 to 8: 95 × 138 each, 8 points apart in a row, 15 points between the rows.
    static constexpr std::array<Pad, PadCount> Pads {{
        {{63, 15, 95, 138}, "Sound1"},
        {{166, 15, 95, 138}, "Sound2"},
        {{269, 15, 95, 138}, "Sound3"},
        {{372, 15, 95, 138}, "Sound4"},
        {{63, 168, 95, 138}, "Sound5"},
        {{166, 168, 95, 138}, "Sound6"},
        {{269, 168, 95, 138}, "Sound7"},
        {{372, 168, 95, 138}, "Sound8"},
    }};

    void loadView() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    // Only landscape-left (4), home button on the left.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    // Passed on to the base class; the screen's pictures, overlays and sounds all stay.
    void didReceiveMemoryWarning() override;
    void viewDidUnload() override { }

    const ui::ViewPtr& mainView() const { return m_mainView; }
    void setMainView(ui::ViewPtr view) { m_mainView = std::move(view); }

    // Pad n from 1 to 8: its sound (sound1 … sound8), its picture (sound1Button … sound8Button) and its
    // overlay slot (SoundPressed1 … SoundPressed8, null before the pad's first touch).
    SoundEffect* sound(int pad) const { return m_sounds.at(std::size_t(pad - 1)).get(); }
    ui::ImageView* soundButton(int pad) const { return m_soundButtons.at(std::size_t(pad - 1)).get(); }
    ui::ImageView* soundPressed(int pad) const { return m_soundPressed.at(std::size_t(pad - 1)).get(); }

private:
    std::array<std::unique_ptr<SoundEffect>, PadCount> m_sounds;
    std::array<std::shared_ptr<ui::ImageView>, PadCount> m_soundButtons;
    std::array<std::shared_ptr<ui::ImageView>, PadCount> m_soundPressed;
    ui::ViewPtr m_mainView;
};
