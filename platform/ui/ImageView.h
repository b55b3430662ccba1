#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace ui {

// A view that shows a picture scaled to its bounds. Takes no touches unless user interaction is
// switched on. Made with std::make_shared; main thread only.
class ImageView : public View {
public:
    explicit ImageView(const graphics::Rect& frame = {});
    // Sized to the picture, at the origin.
    explicit ImageView(graphics::ImagePtr image);

    const graphics::ImagePtr& image() const { return m_image; }
    void setImage(graphics::ImagePtr image);

private:
    graphics::ImagePtr m_image;
};

} // namespace ui
