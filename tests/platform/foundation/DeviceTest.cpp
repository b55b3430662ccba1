/*
 * Builds a Device from os-release, the DMI product name and the machine id found below a given
 * root directory, and checks the replaceable current device.
 */
#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

void write(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    // ASSERT in a void helper ends only the helper, so the calling test continues after a failed
    // write.
    ASSERT_TRUE(files::writeAtomically(path, dataFromString(text)));
}

TEST(Device, ReadsIdentityFromOsReleaseDmiAndMachineId)
{
    auto root = testing_support::makeTemporaryDirectory();
    write(root / "etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                   "VERSION_ID=\"12\"\nID=debian\n");
    write(root / "sys/class/dmi/id/product_name", "Standard PC (Q35; ICH9)\n");
    write(root / "etc/machine-id", "0123456789abcdef0123456789abcdef\n");

    // The name comes from NAME rather than PRETTY_NAME and the version from VERSION_ID, both
    // without quotes; the model loses its parentheses and its semicolon.
    Device device = Device::fromSystem(root);
    EXPECT_EQ(device.systemName, "Debian GNU/Linux");
    EXPECT_EQ(device.systemVersion, "12");
    EXPECT_EQ(device.model, "Standard PC Q35 ICH9"); // nothing that could break a User-Agent comment
    EXPECT_FALSE(device.machine.empty());
    ASSERT_TRUE(device.uniqueIdentifier);
    // The identifier is 40 characters derived from the machine id with its newline dropped, does
    // not contain that id, and differs for a different id.
    EXPECT_EQ(device.uniqueIdentifier->size(), 40u);
    EXPECT_EQ(device.uniqueIdentifier->find("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(device.uniqueIdentifier, Device::uniqueIdentifierForMachineId("0123456789abcdef0123456789abcdef"));
    EXPECT_NE(device.uniqueIdentifier, Device::uniqueIdentifierForMachineId("fedcba9876543210fedcba9876543210"));
}

TEST(Device, MissingFilesGiveDefaultsAndNoIdentifier)
{
    // An empty root has none of the files, so fixed defaults are used and no identifier is made.
    Device device = Device::fromSystem(testing_support::makeTemporaryDirectory());
    EXPECT_EQ(device.model, "PC");
    EXPECT_EQ(device.systemName, "Linux");
    EXPECT_EQ(device.uniqueIdentifier, std::nullopt);
}

TEST(Device, CurrentCanBeReplaced)
{
    Device fake { "iPhone", "iPhone OS", "2.2", "iPhone1,1", std::nullopt };
    Device::setCurrent(fake);
    EXPECT_EQ(Device::current(), fake);
}

} // namespace
