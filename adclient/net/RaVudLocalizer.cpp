#include "adclient/net/RaVudLocalizer.h"

#include "adclient/net/RaVudDeployment.h"
#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A strings file is stored only as large as it is read: far beyond any real table of the client's
// few texts.
constexpr std::size_t MaximumStringsFileSize = 4 * 1024 * 1024;

} // namespace

RaVudLocalizer& RaVudLocalizer::sharedLocalizer()
{
    // Held by a shared_ptr that is never released, so that downloads can refer to it weakly.
    static auto* instance = new std::shared_ptr<RaVudLocalizer>(new RaVudLocalizer);
    return **instance;
}

RaVudLocalizer::RaVudLocalizer()
    : m_cacheDirectory(foundation::paths::documentsDirectory() / "ravud/localization_cache/20090402")
{
    foundation::files::createDirectory(m_cacheDirectory);
    auto languages = foundation::UserDefaults::standard().stringArrayForKey("AppleLanguages");
    // A language that is no plain name (from the environment or a hand-edited defaults file) is no
    // language at all: its strings file would lie outside the cache.
    bool usable = languages && !languages->empty() && foundation::files::isPlainFileName(languages->front());
    m_preferredLanguage = usable ? languages->front() : "en";
}

std::optional<std::string> RaVudLocalizer::currentLocale() const
{
    return foundation::UserDefaults::standard().stringForKey("AppleLocale");
}

std::filesystem::path RaVudLocalizer::stringsPathForLanguage(std::string_view language) const
{
    return m_cacheDirectory / (std::string(language) + ".strings");
}

void RaVudLocalizer::downloadResourcesIfNecessary()
{
    if (foundation::files::exists(stringsPathForLanguage(m_preferredLanguage)))
        return;
    auto download = RaVudURLDownload::create();
    download->setDelegate(
        weak_from_this(), &RaVudLocalizer::downloadDidSucceed, &RaVudLocalizer::downloadDidFail);
    download->setIdentifier(m_preferredLanguage);
    // Owned before it starts: a download that fails at once calls back from inside the load.
    m_downloads.insert(download);
    download->loadContentsOfURLAtString(RaVudDeployment::staticContentBaseURL()
        + "/static/iphone/i18n/20090402/" + foundation::addPercentEscapesUTF8(m_preferredLanguage)
        + ".strings");
}

void RaVudLocalizer::downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    // A file too large to be read is kept as an empty one: the server has no usable strings for the
    // language, and is not asked again.
    const foundation::Data& data = download->data();
    foundation::files::writeAtomically(stringsPathForLanguage(download->identifier().value_or("")),
        data.size() <= MaximumStringsFileSize ? data : foundation::Data {});
    download->cancel();
    m_downloads.erase(download);
}

void RaVudLocalizer::downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
{
    // The server has no strings for the language: remember that with an empty file.
    if (download->error() && download->error()->code == RaVudURLDownload::ErrorHTTPStatus)
        foundation::files::writeAtomically(stringsPathForLanguage(download->identifier().value_or("")), {});
    download->cancel();
    m_downloads.erase(download);
}

void RaVudLocalizer::loadStrings()
{
    if (m_strings)
        return;
    auto contents
        = foundation::files::read(stringsPathForLanguage(m_preferredLanguage), MaximumStringsFileSize);
    auto table = contents ? parseStringsFile(*contents) : std::nullopt;
    m_strings = table ? std::move(*table) : StringsTable {};
}

std::string RaVudLocalizer::localizedStringForKey(std::string_view key)
{
    loadStrings();
    auto found = m_strings->find(key);
    if (found != m_strings->end() && !found->second.empty())
        return found->second;
    return std::string(key);
}
