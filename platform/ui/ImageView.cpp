/*
 * Shows a picture by handing it to the view's layer as its contents, which the layer scales to the
 * bounds.
 */
#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView(const graphics::Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(graphics::ImagePtr image)
    : ImageView(image ? graphics::Rect {{0, 0}, image->size()} : graphics::Rect {})
{
    setImage(std::move(image));
}

void ImageView::setImage(graphics::ImagePtr image)
{
    m_image = std::move(image);
    layer().setContents(m_image);
}

} // namespace ui
