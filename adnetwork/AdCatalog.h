#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adnetwork {

// The business card a contact ad's click reply carries, as the fixtures file gives it.
struct FixtureContact {
    std::string organization;
    std::map<std::string, std::string> phoneNumbers;
    std::map<std::string, std::string> emails;
    std::map<std::string, std::map<std::string, std::string>> addresses;
    std::map<std::string, std::string> links;
    std::optional<std::string> note;
    std::optional<std::string> image;
};

// One ad of the fixtures file, with "{server}" and "{ad}" already replaced. The fields are the ad
// reply's values under readable names: text "text", action "6", icon "18", title "8", picture "204",
// banner "banner", target "url", cpmURL "cpm_url", trackingPixel "tracking_pixel".
struct FixtureAd {
    std::string id;
    std::string action;
    std::optional<std::string> text;
    std::optional<std::string> icon;
    std::optional<std::string> title;
    std::optional<std::string> picture;
    std::optional<std::string> banner;
    std::string target;
    std::optional<std::string> cpmURL;
    std::optional<std::string> trackingPixel;

    // The click reply, as JSON text, and the values the client acts on.
    std::string clickReply;
    std::optional<std::string> redirectURL;
    std::optional<std::string> acquisitionURL;
    std::optional<FixtureContact> contact;

    // Raw keys merged into the ad reply last (JSON object text, "{}" when none); a null removes a key.
    std::string extra = "{}";

    bool isBanner() const { return banner.has_value(); }
    // The icon the client shows: "18", or the action when there is none.
    const std::string& iconName() const { return icon ? *icon : action; }
};

// The ads the local ad network serves, read from its fixtures file (JSON with comments; see the
// README), and the rotation through them. A plain value; main thread only.
class AdCatalog {
public:
    // Reads and checks the file; `serverURL` replaces "{server}". No result, and a message naming
    // the file and the place, when the file is missing, is not JSON, or describes a bad ad.
    static std::optional<AdCatalog> load(
        const std::filesystem::path& file, const std::string& serverURL, std::string& error);

    // Reads the file again when its modification time or size changed since it was read. A file
    // that no longer loads leaves the catalog as it was; the message goes to `error`. The rotation
    // goes on where it was. Returns whether the ads changed.
    bool reloadIfChanged(std::string& error);

    const std::vector<FixtureAd>& ads() const { return m_ads; }
    const FixtureAd* find(std::string_view id) const;
    std::vector<const FixtureAd*> withAction(std::string_view action) const;

    // The next ad in turn, in the order of the file, starting over after the last.
    const FixtureAd& next();
    // The next ad of that action in turn; none when no ad has it. Each action keeps its own turn.
    const FixtureAd* nextWithAction(std::string_view action);

    const std::filesystem::path& file() const { return m_file; }

private:
    AdCatalog() = default;

    std::filesystem::path m_file;
    std::string m_serverURL;
    std::filesystem::file_time_type m_modificationTime {};
    std::uintmax_t m_size = 0;
    std::vector<FixtureAd> m_ads;
    std::size_t m_nextIndex = 0;
    std::map<std::string, std::size_t, std::less<>> m_nextIndexByAction;
};

} // namespace adnetwork
