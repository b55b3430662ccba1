#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// What the machine says about itself, in the terms the ad client sends to its servers.
struct Device {
    std::string model;         // DMI product name ("ThinkPad X1 Carbon"), or "PC" when there is none
    std::string systemName;    // NAME of os-release ("Debian GNU/Linux")
    std::string systemVersion; // VERSION_ID of os-release ("12")
    std::string machine;       // the machine field of uname ("x86_64")
    // An application-specific identifier derived from /etc/machine-id (an HMAC, never the raw id):
    // 40 lower-case hexadecimal digits, stable for this machine and this application. Absent when the
    // machine has no id.
    std::optional<std::string> uniqueIdentifier;

    // The device of this process: read from the system on first use unless setCurrent() came first.
    static const Device& current();
    // Replaces the device for the rest of the process (tests, demos with a fixed identity).
    static void setCurrent(Device device);

    // Reads the identity below `root` (etc/os-release, sys/class/dmi/id/product_name, etc/machine-id);
    // the machine field always comes from uname.
    static Device fromSystem(const std::filesystem::path& root = "/");
    static std::string uniqueIdentifierForMachineId(const std::string& machineId);

    bool operator==(const Device&) const = default;
};

} // namespace foundation
