/*
 * Exercises the files helpers in a fresh temporary directory for each test: atomic replacement
 * that leaves no temporary file, failure that keeps what was there, size-limited reads, directory
 * creation, plain file name checks, and modification times that stop at a symbolic link.
 */
#include "platform/foundation/Files.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace foundation;

namespace {

class FilesTest : public testing::Test {
protected:
    std::filesystem::path dir = testing_support::makeTemporaryDirectory();
};

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    auto path = dir / "cache.png";
    ASSERT_TRUE(files::writeAtomically(path, dataFromString("first version, rather long")));
    ASSERT_TRUE(files::writeAtomically(path, dataFromString("second")));
    // The shorter second write replaces the whole file, so no tail of the first write remains.
    EXPECT_EQ(files::read(path), dataFromString("second"));
    ASSERT_TRUE(files::writeAtomically(path, Data {}));
    EXPECT_EQ(files::read(path), Data {});
    // Exactly one entry remains, so none of the three writes left a temporary file beside the
    // target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFile)
{
    auto path = dir / "target";
    std::filesystem::create_directory(path); // a directory cannot be replaced by a file
    EXPECT_FALSE(files::writeAtomically(path, dataFromString("x")));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The only entry is the untouched directory, so the failed write left no temporary file
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // A missing parent directory is not created, so this write fails.
    EXPECT_FALSE(files::writeAtomically(dir / "missing" / "file", dataFromString("x")));
}

TEST_F(FilesTest, ReadRefusesMissingDirectoriesAndOversizedFiles)
{
    EXPECT_FALSE(files::read(dir / "none"));
    EXPECT_FALSE(files::read(dir));
    ASSERT_TRUE(files::writeAtomically(dir / "big", Data(100, 'x')));
    // The limit is inclusive: the 100-byte file is refused with a limit of 99 and read with a
    // limit of 100.
    EXPECT_FALSE(files::read(dir / "big", 99));
    EXPECT_EQ(files::read(dir / "big", 100)->size(), 100u);
}

TEST_F(FilesTest, CreateDirectoryMakesParentsAndAcceptsAnExistingOne)
{
    EXPECT_TRUE(files::createDirectory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(files::createDirectory(dir / "a" / "b" / "c"));
    ASSERT_TRUE(files::writeAtomically(dir / "plain", Data {}));
    EXPECT_FALSE(files::createDirectory(dir / "plain"));
}

TEST_F(FilesTest, APlainFileNameNamesAnEntryInsideAFolder)
{
    using namespace std::string_view_literals;
    for (std::string_view name : {"back"sv, "fr.strings"sv, "..x"sv, "x.."sv, " "sv})
        EXPECT_TRUE(foundation::files::isPlainFileName(name)) << name;
    // The sv literal keeps the embedded NUL, so that name is three bytes long, and it is refused.
    for (std::string_view name : {""sv, "."sv, ".."sv, "../x"sv, "a/b"sv, "/etc/passwd"sv, "a\0b"sv})
        EXPECT_FALSE(foundation::files::isPlainFileName(name)) << name;
}

TEST_F(FilesTest, ModificationTimeDoesNotFollowAFinalSymbolicLink)
{
    auto target = dir / "target";
    ASSERT_TRUE(files::writeAtomically(target, Data {}));
    // UTIME_OMIT leaves the access time unchanged; only the modification time is set, to
    // 1000000000 seconds after the epoch.
    timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    std::filesystem::create_symlink(target, dir / "link");
    timespec linkTimes[2] = { { 0, UTIME_OMIT }, { 2000000000, 0 } };
    // AT_SYMLINK_NOFOLLOW sets the link's own time, so the expectations below pass only if
    // modificationTime reads the link and not its target.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "link").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    EXPECT_EQ(files::modificationTime(target), Date { 1000000000 });
    EXPECT_EQ(files::modificationTime(dir / "link"), Date { 2000000000 });
    EXPECT_TRUE(files::exists(dir / "link"));
    EXPECT_FALSE(files::modificationTime(dir / "none"));
    EXPECT_FALSE(files::exists(dir / "none"));
}

} // namespace
