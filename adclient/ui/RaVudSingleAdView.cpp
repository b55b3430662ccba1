/*
 * Paints one ad and runs the click feedback as a keyframe pulse followed by one-shot timers. A
 * completed tap goes to the banner's controller, which calls animateActionIconForClick(). The
 * pulse's end removes the icon layer and schedules addSpinner. Later the controller calls
 * removeSpinnerAndRestoreActionIcon(), which is deferred through m_removeSpinnerRequested until
 * the spinner exists. Taps are accepted only while m_animatingForClick is false and the icon layer
 * exists. The highlight and the spinner are subviews found by tag, while the icon is a bare
 * sublayer held weakly.
 */
#include "adclient/ui/RaVudSingleAdView.h"

#include "adclient/RaVudAd.h"
#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/net/RaVudLocalizer.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <numbers>

namespace {

using graphics::Point;
using graphics::Rect;
using graphics::Size;

constexpr double FeedbackStepInterval = 0.3;
constexpr double PulseDuration = 0.5;
constexpr double IconMargin = 4;
constexpr double TextMargin = 8;
constexpr double PictureCornerRadius = 6.5;
constexpr double LargestTextHeightWithAttribution = 24;
constexpr double AttributionSpacing = 4;

} // namespace

RaVudSingleAdView::RaVudSingleAdView(const Rect& frame)
    : View(frame)
{
    setOpaque(true);
}

void RaVudSingleAdView::setAd(std::shared_ptr<RaVudAd> ad)
{
    m_ad = std::move(ad);
    // Old own layers go first, so repeated setAd calls do not stack icons, and a shrunken icon
    // left by a running feedback is replaced by a full-size one.
    removeOwnSublayers();
    setActionIcon(m_ad ? m_ad->actionImage() : nullptr);
    setNeedsDisplay();
}

// Painting.

void RaVudSingleAdView::draw(graphics::GraphicsContext& context, const Rect&)
{
    if (!m_ad || !m_ad->readyForDisplay())
        return;
    // Every medium other than a picture banner gets the glossy background in the ad's base colour.
    if (m_ad->medium() == RaVudAdMediumBanner) {
        if (const auto& picture = m_ad->userImage())
            context.drawImage(*picture, Point {0, 0});
        // The ad counts its impression once, however often the banner is drawn.
        m_ad->loadAccountingPixel();
    } else {
        drawShineBackgroundWithBaseColor(context, m_ad->backgroundColor());
    }
    // Only text ads get the picture, text and attribution on top of the background.
    if (m_ad->medium() != RaVudAdMediumText)
        return;
    drawTextAd(context);
}

void RaVudSingleAdView::drawTextAd(graphics::GraphicsContext& context)
{
    const Size size = bounds().size;
    const auto& picture = m_ad->userImage();
    // Without a picture the text column still starts one point further in. For example, a 40×40
    // picture gives 41×41, so textLeft = 41 + 4 + 8 = 53; with no picture textLeft = 1 + 4 + 8 =
    // 13.
    const Size pictureSize = picture ? sizeWithBevelsAndRoundedCornersForImage(*picture) : Size {1, 1};
    if (picture)
        drawImage(context, *picture, Point {IconMargin, (size.height - pictureSize.height) * 0.5},
            PictureCornerRadius);

    // The column between the picture and the action icon.
    const double iconWidth = m_ad->actionImage() ? m_ad->actionImage()->size().width : 0;
    const double textLeft = pictureSize.width + IconMargin + TextMargin;
    // For example, a 320-wide view with a 20-wide icon gives textRight = 320 − 4 − 20 − 8 = 288,
    // so textWidth = 288 − 53 = 235.
    const double textRight = size.width - IconMargin - iconWidth - TextMargin;
    const double textWidth = textRight - textLeft;
    auto font = graphics::Font::named("Helvetica-Bold", 13);
    // A missing font or a column with no width leaves just the background and the picture.
    if (!font || textWidth <= 0)
        return;
    // An ad without text still lays out, as an empty string.
    const std::string text = m_ad->text().value_or("");
    // The text wraps within the column width, and its height is limited to the view's height.
    const Size textSize = font->measure(text, Size {textWidth, size.height});

    // One line of text leaves room for the attribution under it.
    std::optional<std::string> attribution;
    auto attributionFont = graphics::Font::named("Helvetica", 9.5);
    Size attributionSize;
    double blockHeight = textSize.height;
    // The measured text height is the test: a height over 24 points, as two wrapped lines would
    // give, leaves the attribution out. It is also left out when the 9.5-point font cannot be
    // loaded.
    if (textSize.height <= LargestTextHeightWithAttribution && attributionFont) {
        attribution = RaVudLocalizer::sharedLocalizer().localizedStringForKey("Ads by RaVud");
        attributionSize = attributionFont->measure(*attribution);
        blockHeight = textSize.height + AttributionSpacing + attributionSize.height;
    }
    // The text and attribution are centred together. For example, in a 48-high view a 16-high line
    // plus 4 spacing plus an 11-high attribution is 31, so the top is (48 − 31) / 2 = 8.5.
    const double textTop = (size.height - blockHeight) * 0.5;

    context.setFillColor(m_ad->textColor());
    context.drawText(text, Rect {Point {textLeft, textTop}, textSize}, *font);
    // The attribution is right-aligned to the column's right edge, 4 points under the text.
    if (attribution) {
        context.drawText(*attribution,
            Rect {Point {textRight - attributionSize.width, textTop + textSize.height + AttributionSpacing},
                attributionSize},
            *attributionFont);
    }
}

void RaVudSingleAdView::drawShineBackgroundWithBaseColor(
    graphics::GraphicsContext& context, const graphics::Color& color)
{
    const Size size = bounds().size;
    const graphics::Color colors[] = {color.withAlpha(0.5), color};
    const double locations[] = {0.0, 1.0};
    auto gradient = graphics::Gradient::create(colors, locations);
    // The view is opaque, so the white fill gives the half-alpha top of the gradient a defined
    // base to blend into.
    context.setFillColor(graphics::Color::white());
    context.fillRect(Rect {0, 0, size.width, size.height});
    // Half strength over white at the top edge, the full colour from 43.75 % of the height down.
    context.drawLinearGradient(*gradient, Point {size.width * 0.5, 0},
        Point {size.width * 0.5, size.height * 0.4375}, graphics::GradientDrawsAfterEndLocation);
}

Size RaVudSingleAdView::sizeWithBevelsAndRoundedCornersForImage(const graphics::Image& image)
{
    // The extra point matches the outer edge of the half-point bevel stroke drawn by drawImage.
    return {image.size().width + 1, image.size().height + 1};
}

void RaVudSingleAdView::drawImage(
    graphics::GraphicsContext& context, const graphics::Image& image, Point point, double radius)
{
    using graphics::ArcDirection;
    constexpr double pi = std::numbers::pi;
    const double w = image.size().width;
    const double h = image.size().height;

    {
        // The picture, clipped to a rounded rectangle half a point in from its origin.
        graphics::GraphicsContext::StateSaver saver(context);
        // The clip is inset half a point and rounded half a point wider. For example, point (4,4),
        // a 40-wide picture and radius 6.5 clip to 4.5…44.5 with radius 7.
        const double clipRadius = radius + 0.5;
        const double left = point.x + 0.5;
        const double top = point.y + 0.5;
        const double right = left + w;
        const double bottom = top + h;
        // The path starts partway down the left edge and runs counter-clockwise through the four
        // corners, each rounded by addArcToPoint.
        context.moveTo({left, top + clipRadius});
        context.addArcToPoint({left, bottom}, {right, bottom}, clipRadius);
        context.addArcToPoint({right, bottom}, {right, top}, clipRadius);
        context.addArcToPoint({right, top}, {left, top}, clipRadius);
        context.addArcToPoint({left, top}, {left, bottom}, clipRadius);
        context.closePath();
        context.clip();
        context.drawImage(image, point);
    }

    // The bevel: the top left half of the frame dark, the bottom right half light.
    const double left = point.x + 0.25;
    const double top = point.y + 0.25;
    const double right = point.x + w + 0.75;
    const double bottom = point.y + h + 0.75;
    const graphics::Color dark = graphics::Color::white(0.4, 1);
    const graphics::Color light = graphics::Color::white(0.937, 1);
    const Point topRightCentre {right - radius, top + radius};
    const Point bottomLeftCentre {left + radius, bottom - radius};
    context.setLineWidth(0.5);

    context.moveTo({left, bottom - radius});
    context.addArcToPoint({left, top}, {left + radius, top}, radius);
    // The top-right corner is split at its midpoint, 7π/4, so the colour changes on the diagonal.
    // The dark stroke takes the left edge, the top-left corner, the top edge and the first half of
    // this corner.
    context.addArc(topRightCentre, radius, 3 * pi / 2, 7 * pi / 4, ArcDirection::IncreasingAngle);
    context.setStrokeColor(dark);
    context.strokePath();

    context.addArc(topRightCentre, radius, 7 * pi / 4, 2 * pi, ArcDirection::IncreasingAngle);
    context.addArcToPoint({right, bottom}, {right - radius, bottom}, radius);
    // The light stroke ends halfway round the bottom-left corner, at 3π/4.
    context.addArc(bottomLeftCentre, radius, pi / 2, 3 * pi / 4, ArcDirection::IncreasingAngle);
    context.setStrokeColor(light);
    context.strokePath();

    // The last dark piece ends at π, which is the point where the first dark stroke began, closing
    // the frame.
    context.addArc(bottomLeftCentre, radius, 3 * pi / 4, pi, ArcDirection::IncreasingAngle);
    context.setStrokeColor(dark);
    context.strokePath();
}

void RaVudSingleAdView::setActionIcon(const graphics::ImagePtr& image)
{
    const Size size = bounds().size;
    // With no image a zero-size layer is still added, so actionIconLayer() is set and taps are
    // still accepted.
    const Size iconSize = image ? image->size() : Size {};
    auto icon = ui::Layer::create();
    // The icon is right-aligned 4 points in and centred vertically. For example, a 20×20 icon in a
    // 320×48 view sits at 296,14.
    icon->setFrame(Rect {size.width - IconMargin - iconSize.width, (size.height - iconSize.height) * 0.5,
        iconSize.width, iconSize.height});
    icon->setContents(image);
    layer().addSublayer(icon);
    m_actionIconLayer = icon;
}

void RaVudSingleAdView::removeOwnSublayers()
{
    // The subviews' layers (the highlight, the spinner) are sublayers too; they stay.
    auto isSubviewLayer = [&](const ui::LayerPtr& sublayer) {
        return std::any_of(subviews().begin(), subviews().end(),
            [&](const ui::ViewPtr& subview) { return subview->layerPointer() == sublayer; });
    };
    // The sublayer list is copied, because removeFromSuperlayer changes the list being walked.
    for (const auto& sublayer : std::vector(layer().sublayers())) {
        if (!isSubviewLayer(sublayer))
            sublayer->removeFromSuperlayer();
    }
    // The weak pointer is reset as well, so actionIconLayer() reports no icon even if something
    // else still holds the old layer.
    m_actionIconLayer.reset();
}

// Touches.

void RaVudSingleAdView::touchesBegan(const ui::TouchSet&, const ui::Event&)
{
    setTouched(true);
}

void RaVudSingleAdView::touchesMoved(const ui::TouchSet& touches, const ui::Event&)
{
    if (const ui::Touch* touch = touches.anyObject())
        setTouched(touchIsInSelf(*touch));
}

void RaVudSingleAdView::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    // The click may lead the banner to let go of this view, so it is kept alive until the handler
    // returns.
    auto keepAlive = shared_from_this();
    setTouched(false);
    const ui::Touch* touch = touches.anyObject();
    if (!touch || !touchIsInSelf(*touch))
        return;
    // While the icon is away (pulse, wait, spinner) there is nothing to pulse: the tap is ignored.
    if (m_animatingForClick || !actionIconLayer())
        return;
    // The banner is the superview. If it is not a RaVudViewInternal or has no controller, the tap
    // does nothing.
    auto* banner = dynamic_cast<RaVudViewInternal*>(superview());
    if (auto controller = banner ? banner->controller() : nullptr)
        controller->click(*this);
}

void RaVudSingleAdView::touchesCancelled(const ui::TouchSet&, const ui::Event&)
{
    setTouched(false);
}

bool RaVudSingleAdView::touchIsInSelf(const ui::Touch& touch) const
{
    const Size size = bounds().size;
    return Rect {0, 0, size.width, size.height}.contains(touch.locationInView(this));
}

void RaVudSingleAdView::setTouched(bool touched)
{
    // Repeating the current state does nothing, so touchesMoved can call this on every move
    // without stacking highlights.
    if (touched == m_touched)
        return;
    if (touched) {
        const Size size = bounds().size;
        // The highlight is sized to the bounds at the moment of touching, and it is found again
        // later by its tag.
        auto highlight = std::make_shared<ui::View>(Rect {0, 0, size.width, size.height});
        highlight->setBackgroundColor(graphics::Color::white(0.5, 0.5));
        highlight->setTag(HighlightTag);
        addSubview(highlight);
    } else if (View* highlight = viewWithTag(HighlightTag)) {
        highlight->removeFromSuperview();
    }
    m_touched = touched;
}

// Click feedback.

void RaVudSingleAdView::animateActionIconForClick()
{
    auto icon = actionIconLayer();
    // Without an icon there is nothing to pulse, and the feedback state is left untouched.
    if (!icon)
        return;
    m_animatingForClick = true;
    auto pulse = ui::KeyframeAnimation::create("transform");
    // Keyframe times and values run in step: the icon grows to 1.4× by 40 % of the 0.5 s pulse,
    // then shrinks to 0.1×.
    pulse->setKeyTimes({0, 0.4, 1.0});
    pulse->setValues({ui::Transform3D::makeScale(1, 1, 1), ui::Transform3D::makeScale(1.4, 1.4, 1),
        ui::Transform3D::makeScale(0.1, 0.1, 1)});
    pulse->setDuration(PulseDuration);
    // The animation stays on the layer after it finishes, so animationDidStop can find it under
    // its key and compare identity.
    pulse->setRemovedOnCompletion(false);
    // This aliasing pointer shares ownership of the view, so the animation's delegate keeps the
    // view alive until the pulse ends.
    pulse->setDelegate(std::shared_ptr<ui::AnimationDelegate>(shared_from_this(), this));
    icon->addAnimation(pulse, PulseAnimationKey);
    // The icon stays small once the pulse is over.
    icon->setTransform(ui::Transform3D::makeScale(0.1, 0.1, 1));
}

void RaVudSingleAdView::animationDidStop(ui::Animation& animation, bool)
{
    // A pulse on a layer that has since been replaced (the click ended before the pulse did, and the
    // icon is already back) ends without effect.
    auto icon = actionIconLayer();
    // The pulse must be the one on the current icon; any other animation's end changes nothing.
    if (!icon || icon->animationForKey(PulseAnimationKey).get() != &animation)
        return;
    // The centre is taken before the layer goes, and it travels in the timer's user info to place
    // the spinner where the icon was.
    const Point centre = icon->frame().center();
    icon->removeFromSuperlayer();
    m_actionIconLayer.reset();
    if (m_addSpinnerTimer)
        m_addSpinnerTimer->invalidate();
    // The spinner appears one step, 0.3 s, after the pulse ends. Any older pending spinner timer
    // is invalidated first, so only one fires.
    m_addSpinnerTimer = scheduleTimer(&RaVudSingleAdView::addSpinner, centre);
}

void RaVudSingleAdView::addSpinner(foundation::Timer& timer)
{
    auto style = static_cast<ui::ActivityIndicatorViewStyle>(m_ad ? m_ad->spinnerStyle() : 1);
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(style);
    // A user info that is not a Point leaves the spinner at its default centre.
    if (const auto* centre = std::any_cast<Point>(&timer.userInfo()))
        spinner->setCenter(*centre);
    spinner->setTag(SpinnerTag);
    addSubview(spinner);
    spinner->startAnimating();
    // Taps stay ignored after this, because the icon layer is still gone until the restore runs.
    m_animatingForClick = false;
    // A click that ended during the pulse or the wait is wound down now, one step after the
    // spinner appears.
    if (m_removeSpinnerRequested) {
        if (m_removeSpinnerTimer)
            m_removeSpinnerTimer->invalidate();
        m_removeSpinnerTimer = scheduleTimer(&RaVudSingleAdView::removeSpinnerAndRestoreActionIconDelayed);
    }
    // The member is cleared only if it still refers to the timer firing now, so a fire from a
    // replaced timer cannot drop the current one.
    if (&timer == m_addSpinnerTimer.get()) {
        m_addSpinnerTimer->invalidate();
        m_addSpinnerTimer.reset();
    }
}

void RaVudSingleAdView::removeSpinnerAndRestoreActionIcon()
{
    // Until the spinner exists, the request is only recorded, and addSpinner schedules the
    // removal.
    if (m_animatingForClick) {
        m_removeSpinnerRequested = true;
        return;
    }
    // Otherwise the spinner goes one step after the click ended, and any earlier pending removal
    // is replaced.
    if (m_removeSpinnerTimer)
        m_removeSpinnerTimer->invalidate();
    m_removeSpinnerTimer = scheduleTimer(&RaVudSingleAdView::removeSpinnerAndRestoreActionIconDelayed);
}

void RaVudSingleAdView::removeSpinnerAndRestoreActionIconDelayed(foundation::Timer& timer)
{
    if (View* spinner = viewWithTag(SpinnerTag))
        spinner->removeFromSuperview();
    // Any icon layer still present is discarded, and a fresh full-size one is made from the ad's
    // current action image.
    removeOwnSublayers();
    setActionIcon(m_ad ? m_ad->actionImage() : nullptr);
    m_removeSpinnerRequested = false;
    // The icon is back at full size: whatever pulse is still under way belongs to the old icon.
    m_animatingForClick = false;
    // As in addSpinner, only the current timer clears the member.
    if (&timer == m_removeSpinnerTimer.get()) {
        m_removeSpinnerTimer->invalidate();
        m_removeSpinnerTimer.reset();
    }
}

std::shared_ptr<foundation::Timer> RaVudSingleAdView::scheduleTimer(
    void (RaVudSingleAdView::*action)(foundation::Timer&), std::any userInfo)
{
    // The timer keeps the view alive until it fires or is invalidated.
    auto self = std::static_pointer_cast<RaVudSingleAdView>(shared_from_this());
    // Every feedback step uses the same 0.3 s single-shot interval, and the user info is handed
    // through to the action unchanged.
    return foundation::Timer::scheduled(
        FeedbackStepInterval, foundation::Repeats::No,
        [self, action](foundation::Timer& timer) { ((*self).*action)(timer); }, std::move(userInfo));
}
