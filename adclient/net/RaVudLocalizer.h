#pragma once

#include "adclient/net/StringsFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class RaVudURLDownload;

// The ad client's source of user-visible text and of the user's language and locale.
//
// Every text the ad client shows is looked up by its English wording, which is at once the key and
// the fallback. The translations for the preferred language come as one strings file from the
// static-content server ("/static/iphone/i18n/20090402/<language>.strings"), downloaded when an ad
// is requested and the file is not yet in "ravud/localization_cache/20090402" under the documents
// directory, and never refreshed. A server answer of 400 or more, or a file over 4 MiB (which would
// not be read), leaves an empty file, so the language is not asked for again; any other failure
// leaves nothing, so the next request retries. A language that is not a plain file name (empty, "."
// or "..", or holding "/" or NUL) counts as none: English is used, and no path ever leaves the cache.
// The table is read once, at the first lookup, and kept for the life of the process (a file that
// arrives later is used from the next process on).
//
// One shared instance per process, created on first use and never destroyed. It owns its strings
// downloads until their callbacks. Main thread only.
class RaVudLocalizer : public std::enable_shared_from_this<RaVudLocalizer> {
public:
    static RaVudLocalizer& sharedLocalizer();

    RaVudLocalizer(const RaVudLocalizer&) = delete;
    RaVudLocalizer& operator=(const RaVudLocalizer&) = delete;

    // The first of the user's languages ("AppleLanguages"), or "en" when there is none or it is not a
    // plain name; read once, at the first use.
    const std::string& preferredLanguage() const { return m_preferredLanguage; }
    // The user's locale identifier ("AppleLocale"), read afresh on each call.
    std::optional<std::string> currentLocale() const;

    // Starts the download of the preferred language's strings file unless the file is cached
    // (full or empty). Each call while the file is missing starts one more download.
    void downloadResourcesIfNecessary();
    // The translation of `key`, or the key itself when there is none or it is empty.
    std::string localizedStringForKey(std::string_view key);

    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);

private:
    RaVudLocalizer();
    void loadStrings();
    std::filesystem::path stringsPathForLanguage(std::string_view language) const;

    std::optional<StringsTable> m_strings;
    std::set<std::shared_ptr<RaVudURLDownload>> m_downloads;
    std::filesystem::path m_cacheDirectory;
    std::string m_preferredLanguage;
};
