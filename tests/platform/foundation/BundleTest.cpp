/*
 * Finds the resources folder from an executable path by checking the disk for a build-tree layout
 * or an installed layout. The TAMBREL_RESOURCES_DIR environment variable names the folder
 * directly, and pathForResource resolves names inside it.
 */
#include "platform/foundation/Bundle.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(BundleTest, ResourcesOfABuildTreeOrAnInstallation)
{
    fs::path root = testing_support::makeTemporaryDirectory("bundle");
    // A build tree: the resources beside the executable.
    fs::create_directories(root / "build/app/resources");
    EXPECT_EQ(
        foundation::Bundle::resourcesDirectoryOf(root / "build/app/tambrel"), root / "build/app/resources");
    // An installation: bin/tambrel and share/tambrel/resources.
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/tambrel/resources");
    // The share folder is chosen here because bin/resources does not exist and
    // share/tambrel/resources does; the bare case shows that the folder beside the executable is
    // the fallback.
    EXPECT_EQ(foundation::Bundle::resourcesDirectoryOf(root / "prefix/bin/tambrel"),
        root / "prefix/share/tambrel/resources");
    // Neither: the folder beside the executable is where they are looked for (and missing).
    fs::create_directories(root / "bare/bin");
    EXPECT_EQ(
        foundation::Bundle::resourcesDirectoryOf(root / "bare/bin/tambrel"), root / "bare/bin/resources");
}

TEST(BundleTest, EnvironmentNamesTheFolderAndNamesCannotLeaveIt)
{
    fs::path folder = testing_support::makeTemporaryDirectory("resources");
    std::ofstream(folder / "Sound1.wav") << "RIFF";
    setenv("TAMBREL_RESOURCES_DIR", folder.c_str(), 1);
    EXPECT_EQ(foundation::Bundle::resourcesDirectory(), folder);
    // The path is the folder joined with name.extension, returned only when that file exists;
    // names that climb out with .. are refused even when they would reach the same file.
    EXPECT_EQ(foundation::Bundle::pathForResource("Sound1", "wav"), folder / "Sound1.wav");
    EXPECT_EQ(foundation::Bundle::pathForResource("Sound2", "wav"), std::nullopt);
    EXPECT_EQ(foundation::Bundle::pathForResource("../resources/Sound1", "wav"), std::nullopt);
    EXPECT_EQ(foundation::Bundle::pathForResource("..", ""), std::nullopt);
    // Unset so that later tests do not inherit this folder.
    unsetenv("TAMBREL_RESOURCES_DIR");
}

} // namespace
