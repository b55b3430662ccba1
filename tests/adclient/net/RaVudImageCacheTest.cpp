/*
 * Exercises the shared image cache, which keeps each picture as a PNG file named exactly as given
 * under documents/ravud/image_cache. An entry counts as present only while its file's modification
 * time is younger than RaVudImageCache::MaximumAge, yet fetching ignores age and only needs the
 * bytes to decode. Each test reaches the same singleton and directory through sharedCache(). The
 * tests also pin down that names which are not plain file names are refused outright, so a store
 * never writes outside the cache directory.
 */
#include "adclient/net/RaVudImageCache.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

namespace {

// Seconds in a day, used to express entry ages.
constexpr double Day = 86400;

// Builds a width by height ARGB32 picture of one colour, and varying red keeps pictures
// distinguishable. The local cairo context and surface reference are released before the image is
// returned.
graphics::ImagePtr solidImage(int width, int height, double red)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, 0.5, 0.25);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto image = graphics::Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

std::filesystem::path cacheDirectory()
{
    return foundation::paths::documentsDirectory() / "ravud/image_cache";
}

// Sets both access and modification time to the whole second below the given time.
// AT_SYMLINK_NOFOLLOW acts on the entry itself, and a failing ASSERT only returns from this
// helper.
void setModificationTime(const std::filesystem::path& path, double secondsSince1970)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(secondsSince1970));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(RaVudImageCache, StoresPngFilesNamedExactlyAsThePicture)
{
    auto& cache = RaVudImageCache::sharedCache();
    EXPECT_EQ(&cache, &RaVudImageCache::sharedCache());
    EXPECT_FALSE(cache.imageIsInCache("back"));
    EXPECT_EQ(cache.fetchImageNamed("back"), nullptr);

    cache.storeImage(*solidImage(3, 2, 1), "back");
    EXPECT_TRUE(cache.imageIsInCache("back"));
    auto fetched = cache.fetchImageNamed("back");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->pixelWidth(), 3);
    auto bytes = foundation::files::read(cacheDirectory() / "back");
    ASSERT_TRUE(bytes);
    // The first eight bytes must match the PNG file signature, so the stored form is PNG whatever
    // the caller passed.
    EXPECT_EQ(std::string(foundation::stringView(*bytes).substr(0, 8)), "\x89PNG\r\n\x1a\n");
    // Nothing else is left in the directory (no temporary files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheDirectory()), {}), 1);
}

TEST(RaVudImageCache, AnEntryIsPresentForThreeMillionOneHundredFortyOneThousandFiveHundredNinetyTwoSeconds)
{
    auto& cache = RaVudImageCache::sharedCache();
    cache.storeImage(*solidImage(1, 1, 0), "url");
    const auto path = cacheDirectory() / "url";
    double now = foundation::Date::now().secondsSince1970;
    struct Case {
        double age;
        bool present;
    };
    // 36 days is 3110400 s and 37 days is 3196800 s, which lie either side of the limit the test
    // name gives. The cases one second around MaximumAge pin the boundary exactly.
    const Case cases[] = {
        {36 * Day, true}, {RaVudImageCache::MaximumAge - 1, true}, {RaVudImageCache::MaximumAge + 1, false},
        {37 * Day, false}, {-Day, true}, // a time in the future
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        // A negative age puts the modification time a day in the future, and such an entry still
        // counts as present.
        setModificationTime(path, now - c.age);
        EXPECT_EQ(cache.imageIsInCache("url"), c.present);
        EXPECT_TRUE(cache.fetchImageNamed("url")); // whatever its age
    }
}

TEST(RaVudImageCache, StoringAgainReplacesThePictureAndMakesItFresh)
{
    auto& cache = RaVudImageCache::sharedCache();
    cache.storeImage(*solidImage(1, 1, 0), "call");
    // Forty days puts the entry past MaximumAge. Storing again must both replace the picture
    // (width 5) and refresh the modification time.
    setModificationTime(cacheDirectory() / "call", foundation::Date::now().secondsSince1970 - 40 * Day);
    EXPECT_FALSE(cache.imageIsInCache("call"));
    cache.storeImage(*solidImage(5, 4, 1), "call");
    EXPECT_TRUE(cache.imageIsInCache("call"));
    EXPECT_EQ(cache.fetchImageNamed("call")->pixelWidth(), 5);
}

TEST(RaVudImageCache, AnUndecodableEntryIsPresentButFetchesNothing)
{
    auto& cache = RaVudImageCache::sharedCache();
    // Non-image bytes are written straight into the cache, so presence depends on the file and its
    // age, not on whether it decodes.
    foundation::files::writeAtomically(
        cacheDirectory() / "broken", foundation::dataFromString("not a picture"));
    EXPECT_TRUE(cache.imageIsInCache("broken"));
    EXPECT_EQ(cache.fetchImageNamed("broken"), nullptr);
}

TEST(RaVudImageCache, NamesThatAreNotFileNamesAreNeverPaths)
{
    auto& cache = RaVudImageCache::sharedCache();
    // Pictures where a careless join would find them.
    auto documents = foundation::paths::documentsDirectory();
    // Decoys where "../escape" or "sub/x" would land if the name were joined onto the cache path
    // unchecked.
    foundation::files::writeAtomically(documents / "ravud/escape", solidImage(1, 1, 0)->encodePNG());
    foundation::files::writeAtomically(documents / "ravud/image_cache/sub", {});
    const std::string names[]
        = {"", ".", "..", "../escape", "sub/x", "/etc/passwd", std::string("back\0x", 6)};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        cache.storeImage(*solidImage(1, 1, 1), name);
        EXPECT_FALSE(cache.imageIsInCache(name));
        EXPECT_EQ(cache.fetchImageNamed(name), nullptr);
    }
    EXPECT_FALSE(foundation::files::exists(cacheDirectory() / "back"));
    // The empty "sub" file must stay empty, so storing under "sub/x" wrote nothing through it.
    EXPECT_EQ(foundation::files::read(documents / "ravud/image_cache/sub")->size(), 0u);
}

} // namespace
