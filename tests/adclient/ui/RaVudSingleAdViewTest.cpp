#include "adclient/ui/RaVudSingleAdView.h"
#include "adclient/RaVudAd.h"
#include "adclient/net/RaVudLocalizer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "tests/adclient/BannerFixture.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

using foundation::RunLoop;
using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using testing_support::ScriptedHost;
using testing_support::TestHttpServer;

namespace {

constexpr double Scale = 2; // picture tests render two pixels per point
const Color TextColor {0, 0, 0, 1};
const Color BaseColor {0.2, 0.55, 0.35, 1};

// A PNG of one colour, or of two halves (left and right) when `right` is given.
std::string pngOf(int width, int height, Color left, std::optional<Color> right = std::nullopt)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, left.red, left.green, left.blue);
    cairo_paint(cairo);
    if (right) {
        cairo_set_source_rgb(cairo, right->red, right->green, right->blue);
        cairo_rectangle(cairo, width / 2.0, 0, width / 2.0, height);
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    auto image = graphics::Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    auto bytes = image->encodePNG();
    return std::string(foundation::stringView(bytes));
}

struct Rgb {
    int red, green, blue;
};

// The colour of the pixel at a point of the view, opaque pictures only.
Rgb colourAt(const graphics::Image& image, double x, double y)
{
    auto value = testing_support::pixelAt(image, int(x * Scale), int(y * Scale));
    return {int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)};
}

bool near(Rgb colour, Color expected, int tolerance = 6)
{
    return std::abs(colour.red - int(expected.red * 255 + 0.5)) <= tolerance
        && std::abs(colour.green - int(expected.green * 255 + 0.5)) <= tolerance
        && std::abs(colour.blue - int(expected.blue * 255 + 0.5)) <= tolerance;
}

// The bounding box, in points, of the pixels inside `area` that are nearly black (the text), or
// none.
std::optional<Rect> inkBounds(const graphics::Image& image, const Rect& area)
{
    int left = int(area.minX() * Scale), right = int(area.maxX() * Scale);
    int top = int(area.minY() * Scale), bottom = int(area.maxY() * Scale);
    int minX = right, maxX = left - 1, minY = bottom, maxY = top - 1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            auto value = testing_support::pixelAt(image, x, y);
            if ((value >> 16 & 0xFF) < 70 && (value >> 8 & 0xFF) < 70 && (value & 0xFF) < 70) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < minX)
        return std::nullopt;
    return Rect {minX / Scale, minY / Scale, (maxX + 1 - minX) / Scale, (maxY + 1 - minY) / Scale};
}

// Serves ad replies shaped by the test and their pictures, and loads ads from them.
class SingleAdViewTest : public testing::Test {
protected:
    TestHttpServer server;
    ScriptedHost host;
    std::shared_ptr<testing_support::AdEventRecorder> recorder
        = std::make_shared<testing_support::AdEventRecorder>();
    std::string reply;
    int pictureCount = 0;

    void SetUp() override
    {
        setenv("RAVUD_STATIC_SERVER", server.url("").c_str(), 1);
        server.route(
            "/ad", [this](const TestHttpServer::Request&) { return TestHttpServer::Reply::ok(reply); });
        host.answers.useEmbeddedWebView = false;
        host.answers.adserverEndpoint = std::optional(server.url("/ad"));
        host.answers.adTextColor = std::optional(TextColor);
        host.answers.adBackgroundColor = std::optional(BaseColor);
    }

    // A path on the server that serves `png`.
    std::string serve(const std::string& png)
    {
        std::string path = "/static/iphone/pictures/" + std::to_string(++pictureCount) + ".png";
        server.route(path, TestHttpServer::Reply::ok(png));
        return path;
    }

    // A text ad with a red picture and a blue icon of the given sizes.
    std::shared_ptr<RaVudAd> textAd(const std::string& text, int pictureSide = 38, int iconSide = 24)
    {
        std::string picture = serve(pngOf(pictureSide, pictureSide, {1, 0, 0, 1}));
        std::string icon = "icon" + std::to_string(iconSide);
        server.route("/static/iphone/img/" + icon + ".png",
            TestHttpServer::Reply::ok(pngOf(iconSide, iconSide, {0, 0, 1, 1})));
        reply = R"({"text":")" + text + R"(","6":"url","18":")" + icon + R"(","url":"u","204":")" + picture
            + R"(","jsonp_url":")" + server.url("/click") + "\"}";
        return load();
    }

    // A picture banner, yellow on the left and magenta on the right, with pixels.
    std::shared_ptr<RaVudAd> bannerAd()
    {
        std::string banner = serve(pngOf(320, 48, {1, 1, 0, 1}, Color {1, 0, 1, 1}));
        server.route("/static/iphone/img/icon24.png", TestHttpServer::Reply::ok(pngOf(24, 24, {0, 0, 1, 1})));
        server.route("/cpm", TestHttpServer::Reply::ok("GIF89a"));
        reply = R"({"6":"url","18":"icon24","url":"u","banner":")" + server.url(banner) + R"(","cpm_url":")"
            + server.url("/cpm") + "\"}";
        return load();
    }

    std::shared_ptr<RaVudAd> load()
    {
        recorder->clear();
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        ad->setAdDelegate(recorder);
        ad->request();
        EXPECT_TRUE(recorder->waitForEvents());
        EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidLoad"});
        return ad;
    }

    static std::shared_ptr<RaVudSingleAdView> viewFor(const std::shared_ptr<RaVudAd>& ad)
    {
        auto view = std::make_shared<RaVudSingleAdView>(Rect {0, 0, 320, 48});
        view->setAd(ad);
        return view;
    }

    static graphics::ImagePtr render(RaVudSingleAdView& view, const std::string& name)
    {
        auto picture = ui::Compositor::renderView(view, Scale);
        testing_support::savePicture(*picture, name);
        return picture;
    }
};

TEST_F(SingleAdViewTest, ATextAdWithOneLineShowsTheAttributionRightAlignedUnderIt)
{
    auto view = viewFor(textAd("Fresh bread daily"));
    auto picture = render(*view, "single-ad-one-line");

    // The action icon: its own layer, 4 points from the right edge, centred.
    auto icon = view->actionIconLayer();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->frame(), (Rect {292, 12, 24, 24}));
    EXPECT_TRUE(near(colourAt(*picture, 304, 24), {0, 0, 1, 1}));

    // The 38 × 38 picture at (4, 4.5), clipped half a point in, its corners rounded.
    EXPECT_TRUE(near(colourAt(*picture, 23, 23.5), {1, 0, 0, 1}));
    EXPECT_TRUE(near(colourAt(*picture, 5, 23.5), {1, 0, 0, 1}));
    EXPECT_TRUE(near(colourAt(*picture, 41.5, 23.5), {1, 0, 0, 1}));
    EXPECT_FALSE(near(colourAt(*picture, 5.25, 5.25), {1, 0, 0, 1}, 60)); // the rounded corner
    EXPECT_FALSE(near(colourAt(*picture, 44.5, 23.5), {1, 0, 0, 1}, 60)); // beyond the bevel

    // The background: the base colour at half strength over white at the top, the base colour from
    // 43.75 % of the height down.
    EXPECT_TRUE(near(colourAt(*picture, 160, 0.25), {0.6, 0.775, 0.675, 1}, 8));
    EXPECT_TRUE(near(colourAt(*picture, 160, 30), BaseColor));
    EXPECT_TRUE(near(colourAt(*picture, 48, 47.5), BaseColor));

    // The text in its column from x 51, the attribution right-aligned at x 284, 4 points under it.
    auto font = graphics::Font::named("Helvetica-Bold", 13);
    auto attributionFont = graphics::Font::named("Helvetica", 9.5);
    Size textSize = font->measure("Fresh bread daily", {233, 48});
    std::string attribution = RaVudLocalizer::sharedLocalizer().localizedStringForKey("Ads by RaVud");
    Size attributionSize = attributionFont->measure(attribution);
    double textTop = (48 - (textSize.height + 4 + attributionSize.height)) / 2;
    double attributionTop = textTop + textSize.height + 4;

    auto text = inkBounds(*picture, {44, 0, 320 - 44, attributionTop});
    ASSERT_TRUE(text);
    EXPECT_GE(text->minX(), 51);
    EXPECT_LT(text->minX(), 53);
    EXPECT_GE(text->minY(), textTop);
    EXPECT_LE(text->maxY(), attributionTop);

    auto line = inkBounds(*picture, {44, attributionTop, 320 - 44, 48 - attributionTop});
    ASSERT_TRUE(line);
    EXPECT_LE(line->maxX(), 284);
    EXPECT_GT(line->maxX(), 281);
    EXPECT_GE(line->minX(), 284 - attributionSize.width);
    EXPECT_LE(line->maxY(), attributionTop + attributionSize.height);
}

TEST_F(SingleAdViewTest, WrappedTextIsCentredAloneInItsColumn)
{
    const std::string text
        = "Trail running shoes for every kind of ground, forty percent off this weekend only";
    auto view = viewFor(textAd(text));
    auto picture = render(*view, "single-ad-wrapped");

    auto font = graphics::Font::named("Helvetica-Bold", 13);
    Size textSize = font->measure(text, {233, 48});
    ASSERT_GT(textSize.height, 24);
    double textTop = (48 - textSize.height) / 2;

    auto ink = inkBounds(*picture, {44, 0, 320 - 44, 48});
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->minX(), 51);
    EXPECT_LE(ink->maxX(), 284);
    EXPECT_GE(ink->minY(), textTop);
    EXPECT_LE(ink->maxY(), textTop + textSize.height);
    // No attribution: the right end of the column under the text holds nothing.
    EXPECT_FALSE(inkBounds(*picture, {230, textTop + textSize.height, 54, 48 - textTop - textSize.height}));
}

TEST_F(SingleAdViewTest, TheColumnFollowsThePictureAndIconSizes)
{
    // A 30 × 30 picture (drawn at y 8.5) and a 32 × 32 icon: the column runs from x 43 to 276.
    auto view = viewFor(textAd("Fresh bread daily", 30, 32));
    auto picture = render(*view, "single-ad-other-sizes");
    EXPECT_EQ(view->actionIconLayer()->frame(), (Rect {284, 8, 32, 32}));
    EXPECT_TRUE(near(colourAt(*picture, 9, 23.5), {1, 0, 0, 1}));
    EXPECT_FALSE(near(colourAt(*picture, 20, 7.5), {1, 0, 0, 1}, 60));
    auto ink = inkBounds(*picture, {36, 0, 320 - 36, 48});
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->minX(), 43);
    EXPECT_LT(ink->minX(), 45);
    EXPECT_LE(ink->maxX(), 276);
}

TEST_F(SingleAdViewTest, APictureBannerIsItsPictureAloneAndCountsItsImpression)
{
    auto ad = bannerAd();
    auto view = viewFor(ad);
    EXPECT_FALSE(ad->accountingPixelLoaded());
    auto picture = render(*view, "single-ad-banner");
    EXPECT_TRUE(ad->accountingPixelLoaded());
    EXPECT_TRUE(near(colourAt(*picture, 0.25, 0.25), {1, 1, 0, 1}, 0));
    EXPECT_TRUE(near(colourAt(*picture, 150, 47.75), {1, 1, 0, 1}, 0));
    EXPECT_TRUE(near(colourAt(*picture, 170, 24), {1, 0, 1, 1}, 0));
    EXPECT_TRUE(near(colourAt(*picture, 319.5, 0.25), {1, 0, 1, 1}, 0));
    EXPECT_FALSE(inkBounds(*picture, {0, 0, 320, 48})); // no text, no attribution
    EXPECT_TRUE(near(colourAt(*picture, 304, 24), {0, 0, 1, 1})); // the icon's own layer on top

    // The ad lives on by itself until its pixel has been requested.
    std::weak_ptr<RaVudAd> weakAd = ad;
    view.reset();
    ad.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return weakAd.expired(); }, 10));
    EXPECT_EQ(server.requests().back().path, "/cpm");
}

TEST_F(SingleAdViewTest, AnAdThatIsNotReadyPaintsNothing)
{
    auto ad = RaVudAd::createWithAdFormat(0);
    auto view = viewFor(ad);
    auto picture = ui::Compositor::renderView(*view, 1);
    EXPECT_EQ(testing_support::pixelAt(*picture, 160, 24), 0u);
    EXPECT_TRUE(view->actionIconLayer()); // an empty icon layer, so that the feedback has a layer to work on
}

// The feedback, driven on the manual clock as the controller drives it.
class ClickFeedbackTest : public SingleAdViewTest {
protected:
    std::shared_ptr<RaVudSingleAdView> view;
    double start = 0;

    void SetUp() override
    {
        SingleAdViewTest::SetUp();
        host.answers.useGraySpinner = true;
        view = viewFor(textAd("Fresh bread daily"));
        start = RunLoop::main().now();
    }

    void advanceTo(double seconds) { RunLoop::main().advanceBy(start + seconds - RunLoop::main().now()); }

    ui::ActivityIndicatorView* spinner() const
    {
        return dynamic_cast<ui::ActivityIndicatorView*>(view->viewWithTag(RaVudSingleAdView::SpinnerTag));
    }

    void expectIdle()
    {
        auto icon = view->actionIconLayer();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->frame(), (Rect {292, 12, 24, 24}));
        EXPECT_TRUE(icon->transform().isIdentity());
        EXPECT_TRUE(icon->animationKeys().empty());
        EXPECT_FALSE(spinner());
        EXPECT_FALSE(view->animatingForClick());
        EXPECT_FALSE(view->removeSpinnerRequested());
    }
};

TEST_F(ClickFeedbackTest, PulseWaitSpinnerAndRestoreFollowTheClicksEnd)
{
    struct Case {
        double clickEnds;
        double spinnerGoes;
    };
    // A click that ends during the pulse or the wait still shows the spinner for 0.3 seconds.
    const Case cases[] = {{0.1, 1.1}, {0.6, 1.1}, {0.95, 1.25}, {2.0, 2.3}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.clickEnds);
        start = RunLoop::main().now();
        auto pulsing = view->actionIconLayer();
        view->animateActionIconForClick();
        RunLoop::main().callAfter(testCase.clickEnds, [this] { view->removeSpinnerAndRestoreActionIcon(); });

        // The pulse: 0.5 seconds, up to 1.4 times at 0.2 seconds, down to 0.1 at the end.
        auto pulse = pulsing->animationForKey(RaVudSingleAdView::PulseAnimationKey);
        ASSERT_TRUE(pulse);
        EXPECT_EQ(pulse->duration(), 0.5);
        EXPECT_EQ(pulsing->transform(), ui::Transform3D::makeScale(0.1, 0.1, 1));
        EXPECT_TRUE(view->animatingForClick());
        advanceTo(0.2);
        EXPECT_NEAR(pulsing->presentation().transform.m11, 1.4, 1e-9);
        advanceTo(0.49);
        EXPECT_EQ(view->actionIconLayer(), pulsing);

        // The wait: no icon, no spinner.
        advanceTo(0.51);
        EXPECT_FALSE(view->actionIconLayer());
        EXPECT_FALSE(pulsing->superlayer());
        EXPECT_FALSE(spinner());
        EXPECT_TRUE(view->animatingForClick());

        // The spinner, grey as the host asks, where the icon was.
        advanceTo(0.81);
        ASSERT_TRUE(spinner());
        EXPECT_EQ(spinner()->style(), ui::ActivityIndicatorViewStyle::Gray);
        EXPECT_EQ(spinner()->center(), (Point {304, 24}));
        EXPECT_TRUE(spinner()->isAnimating());
        EXPECT_FALSE(view->animatingForClick());

        advanceTo(testCase.spinnerGoes - 0.01);
        EXPECT_TRUE(spinner());
        advanceTo(testCase.spinnerGoes + 0.01);
        expectIdle();
        EXPECT_NE(view->actionIconLayer(), pulsing);
    }
}

TEST_F(ClickFeedbackTest, AClickThatEndsBeforeThePulseStartsBringsTheIconBackWithoutASpinner)
{
    // The click failed at once: its end comes before the pulse starts.
    view->removeSpinnerAndRestoreActionIcon();
    auto pulsing = view->actionIconLayer();
    view->animateActionIconForClick();
    advanceTo(0.31);
    auto restored = view->actionIconLayer();
    ASSERT_TRUE(restored);
    EXPECT_NE(restored, pulsing);
    EXPECT_FALSE(view->animatingForClick());
    // The old layer's pulse ends without taking the new icon away.
    advanceTo(0.51);
    EXPECT_EQ(view->actionIconLayer(), restored);
    advanceTo(2);
    expectIdle();
    EXPECT_EQ(view->actionIconLayer(), restored);
}

TEST_F(ClickFeedbackTest, ThePulseMovesOnlyTheIconLayer)
{
    ui::Compositor::renderView(*view, Scale);
    ASSERT_EQ(view->layer().displayCount(), 1);
    auto icon = view->actionIconLayer();
    view->animateActionIconForClick();
    for (double t : {0.1, 0.2, 0.3, 0.45}) {
        advanceTo(t);
        auto frame = ui::Compositor::renderView(*view, Scale);
        if (t == 0.2) { // at its largest the icon reaches 1.4 × 24 = 33.6 points across
            EXPECT_TRUE(near(colourAt(*frame, 304 - 16, 24), {0, 0, 1, 1}));
        }
    }
    EXPECT_EQ(view->layer().displayCount(), 1);
    EXPECT_EQ(icon->displayCount(), 0); // a contents picture, never drawn
    advanceTo(1.0);
    view->removeSpinnerAndRestoreActionIcon();
    advanceTo(1.5);
    ui::Compositor::renderView(*view, Scale);
    EXPECT_EQ(view->layer().displayCount(), 1);
}

// Touches through the window, with the banner and its controller around the view.
class SingleAdViewTouchTest : public SingleAdViewTest {
protected:
    std::shared_ptr<RaVudAd> ad;
    std::unique_ptr<testing_support::BannerFixture> banner;
    std::shared_ptr<RaVudSingleAdView> view;

    void SetUp() override
    {
        SingleAdViewTest::SetUp();
        server.route("/click", TestHttpServer::Reply::ok("{}"));
        ad = textAd("Fresh bread daily");
        banner = std::make_unique<testing_support::BannerFixture>(ad);
        view = banner->view;
    }

    std::size_t highlights() const
    {
        std::size_t count = 0;
        for (const auto& subview : view->subviews())
            count += subview->tag() == RaVudSingleAdView::HighlightTag;
        return count;
    }
};

TEST_F(SingleAdViewTouchTest, TheHighlightFollowsTheFingerAndOnlyALiftInsideClicks)
{
    auto& app = ui::Application::shared();
    app.fingerDown(1, {100, 450});
    EXPECT_TRUE(view->touched());
    ASSERT_EQ(highlights(), 1u);
    const ui::View* highlight = view->viewWithTag(RaVudSingleAdView::HighlightTag);
    EXPECT_EQ(highlight->frame(), (Rect {0, 0, 320, 48}));
    EXPECT_EQ(highlight->backgroundColor(), Color::white(0.5, 0.5));

    app.fingerMoved(1, {100, 431}); // just above the banner
    EXPECT_FALSE(view->touched());
    EXPECT_EQ(highlights(), 0u);
    app.fingerMoved(1, {319, 432}); // the top right corner is inside
    EXPECT_EQ(highlights(), 1u);
    app.fingerMoved(1, {320, 440}); // the right edge is outside
    EXPECT_EQ(highlights(), 0u);
    app.fingerUp(1, {330, 440});
    EXPECT_EQ(highlights(), 0u);
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
    EXPECT_FALSE(view->animatingForClick());

    app.fingerDown(2, {100, 450});
    app.fingerCancelled(2);
    EXPECT_EQ(highlights(), 0u);
    EXPECT_EQ(ad->state(), RaVudAdStateReady);

    // setTouched with the value it has changes nothing.
    view->setTouched(true);
    view->setTouched(true);
    EXPECT_EQ(highlights(), 1u);
    view->setTouched(false);
    view->setTouched(false);
    EXPECT_EQ(highlights(), 0u);

    app.fingerDown(3, {100, 450});
    app.fingerUp(3, {101, 451});
    EXPECT_EQ(highlights(), 0u);
    EXPECT_EQ(ad->state(), RaVudAdStateClicked);
    EXPECT_TRUE(view->animatingForClick());
}

} // namespace
