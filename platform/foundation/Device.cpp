/*
 * Describes this machine from os-release, DMI, uname and the machine id, cleaning each text field
 * so it can sit inside a User-Agent comment. The result is built by fromSystem on the first call
 * to current and kept in a process-wide slot that setCurrent can replace at any time. References
 * returned by current point into that slot and are no longer valid once it is replaced.
 */
#include "platform/foundation/Device.h"

#include "platform/foundation/Files.h"

#include <glib.h>
#include <sys/utsname.h>

#include <cctype>
#include <memory>

namespace foundation {

namespace {
std::unique_ptr<Device>& currentDevice()
{
    // Empty until current or setCurrent fills it.
    static std::unique_ptr<Device> device;
    return device;
}

std::string readSmallFile(const std::filesystem::path& path)
{
    // Files over 64 KiB, and missing or unreadable ones, read as empty text, which the callers
    // treat as absent.
    auto data = files::read(path, 64 * 1024);
    return data ? std::string(stringView(*data)) : std::string();
}

// Letters, digits and a few harmless marks, white space collapsed: the model ends up inside a
// parenthesised, semicolon-separated User-Agent comment and must not break it.
std::string cleanedName(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = std::isalnum(c) || std::string_view(" -_.,+/").find(ch) != std::string_view::npos;
        // Anything not kept, and any white space such as a tab or newline, becomes a space, and
        // runs of spaces collapse: "ThinkPad X1\n" gives "ThinkPad X1".
        if (!keep || std::isspace(c))
            ch = ' ';
        if (ch == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += ch;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// KEY=value lines; values may be quoted with ' or " (os-release(5)).
std::string osReleaseValue(const std::string& contents, std::string_view key)
{
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        std::string_view line(contents.data() + start, (end == std::string::npos ? contents.size() : end) - start);
        start = end == std::string::npos ? contents.size() : end + 1;
        // The key must be followed directly by '=', so looking up NAME does not match a NAMEX=
        // line.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            continue;
        std::string_view value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        // Each backslash is dropped and the character after it kept, so an escaped quote stays in
        // the value.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        return unescaped;
    }
    return {};
}
} // namespace

const Device& Device::current()
{
    auto& device = currentDevice();
    if (!device)
        device = std::make_unique<Device>(fromSystem());
    return *device;
}

void Device::setCurrent(Device device)
{
    currentDevice() = std::make_unique<Device>(std::move(device));
}

std::string Device::uniqueIdentifierForMachineId(const std::string& machineId)
{
    // Keyed by the machine id, over the application's name: other applications that derive their
    // own id the same way get unrelated values, and the machine id cannot be recovered.
    gchar* digest = g_compute_hmac_for_string(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(machineId.data()),
        machineId.size(), "tambrel", -1);
    // The hexadecimal SHA-256 digest has 64 digits; only the first 40 are kept.
    std::string identifier(digest, 40);
    g_free(digest);
    return identifier;
}

Device Device::fromSystem(const std::filesystem::path& root)
{
    Device device;
    std::string osRelease = readSmallFile(root / "etc/os-release");
    // os-release(5) places the file in /etc first, with /usr/lib as its fallback.
    if (osRelease.empty())
        osRelease = readSmallFile(root / "usr/lib/os-release");
    device.systemName = cleanedName(osReleaseValue(osRelease, "NAME"));
    if (device.systemName.empty())
        device.systemName = "Linux";
    device.systemVersion = cleanedName(osReleaseValue(osRelease, "VERSION_ID"));
    device.model = cleanedName(readSmallFile(root / "sys/class/dmi/id/product_name"));
    if (device.model.empty())
        device.model = "PC";

    utsname names {};
    if (uname(&names) == 0)
        device.machine = cleanedName(names.machine);

    std::string machineId = cleanedName(readSmallFile(root / "etc/machine-id"));
    if (!machineId.empty())
        device.uniqueIdentifier = uniqueIdentifierForMachineId(machineId);
    return device;
}

} // namespace foundation
