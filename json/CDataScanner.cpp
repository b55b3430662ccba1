/*
 * Implements the scanner's out-of-line scans over a shared byte buffer held as three pointers:
 * start, end and a cursor that only the scans move. The run scans share one path: `endOfRun` finds
 * where bytes stop or start belonging to a set, and `takeRun` moves the cursor there, decoding
 * only when the caller asks. Numbers reuse that run scan with the number set, then convert the
 * taken bytes with fast_float.
 */
#include "json/CDataScanner.h"

#include "platform/foundation/Text.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace json {

std::unique_ptr<CDataScanner> CDataScanner::scannerWithData(std::shared_ptr<const foundation::Data> data)
{
    auto scanner = std::make_unique<CDataScanner>();
    scanner->setData(std::move(data));
    return scanner;
}

void CDataScanner::setData(std::shared_ptr<const foundation::Data> data)
{
    // Returning early keeps the cursor where it is; a null buffer sets all three pointers to null,
    // so the scanner reads as at its end.
    if (data == m_data)
        return;
    m_data = std::move(data);
    m_start = m_data ? m_data->data() : nullptr;
    m_end = m_data ? m_start + m_data->size() : nullptr;
    m_current = m_start;
}

void CDataScanner::setScanLocation(std::size_t location)
{
    // Clamps to the length: with 10 bytes, location 15 puts the cursor at offset 10.
    m_current = m_start + std::min(location, static_cast<std::size_t>(m_end - m_start));
}

bool CDataScanner::scanUTF8String(std::string_view text, std::optional<std::string>* intoString)
{
    // The length test comes first, so memcmp never reads past the end; empty text matches anywhere
    // and takes nothing.
    if (static_cast<std::size_t>(m_end - m_current) < text.size()
        || (!text.empty() && std::memcmp(m_current, text.data(), text.size()) != 0))
        return false;
    const std::uint8_t* begin = m_current;
    m_current += text.size();
    if (intoString)
        *intoString = decodedString(begin, m_current);
    return true;
}

bool CDataScanner::scanString(std::string_view text, std::optional<std::string>* intoString)
{
    // No string is asked for here, so `text` is handed out without the UTF-8 check.
    if (!scanUTF8String(text))
        return false;
    if (intoString)
        *intoString = std::string(text);
    return true;
}

const std::uint8_t* CDataScanner::endOfRun(const CharacterSet& set, bool membersWanted) const
{
    const std::uint8_t* p = m_current;
    while (p < m_end && set.characterIsMember(*p) == membersWanted)
        ++p;
    return p;
}

bool CDataScanner::takeRun(const std::uint8_t* runEnd, std::optional<std::string>* intoString)
{
    // An empty run fails and leaves `intoString` untouched; otherwise the cursor moves even when
    // the bytes are not valid UTF-8 and the string is none.
    if (runEnd == m_current)
        return false;
    if (intoString)
        *intoString = decodedString(m_current, runEnd);
    m_current = runEnd;
    return true;
}

bool CDataScanner::scanCharactersFromSet(const CharacterSet& set, std::optional<std::string>* intoString)
{
    return takeRun(endOfRun(set, true), intoString);
}

bool CDataScanner::scanUpToCharactersFromSet(const CharacterSet& set, std::optional<std::string>* intoString)
{
    return takeRun(endOfRun(set, false), intoString);
}

bool CDataScanner::scanUpToString(std::string_view text, std::optional<std::string>* intoString)
{
    // Like strnstr: the search ends at the buffer's end or at its first zero byte.
    const std::uint8_t* searchEnd = std::find(m_current, m_end, 0);
    std::string_view searched(reinterpret_cast<const char*>(m_current), searchEnd - m_current);
    std::size_t found = searched.find(text);
    // An empty `text` is found at 0, so the call succeeds without moving.
    if (found == std::string_view::npos)
        return false;
    if (intoString)
        *intoString = decodedString(m_current, m_current + found);
    m_current += found;
    return true;
}

bool CDataScanner::scanNumber(double* outNumber)
{
    const std::uint8_t* begin = m_current;
    // A run like "--" is still taken and reads as 0.0.
    if (!scanCharactersFromSet(m_doubleCharacters))
        return false;
    if (outNumber)
        *outNumber = doubleValue(
            {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(m_current - begin)});
    return true;
}

std::optional<std::string> CDataScanner::remainingString() const
{
    return decodedString(m_current, m_end);
}

double CDataScanner::doubleValue(std::string_view text)
{
    // The conversion reads exactly the decimal form wanted, correctly rounded (to an infinity or zero
    // beyond the double range), except that it also knows "inf" and "nan", which a number character
    // set may hold the letters of.
    std::size_t afterSign = !text.empty() && text[0] == '-' ? 1 : 0;
    // `| 0x20` folds ASCII upper case to lower, so a leading i or n in either case, after at most
    // one minus, gives 0.0 before fast_float could read inf or nan.
    if (afterSign < text.size() && ((text[afterSign] | 0x20) == 'i' || (text[afterSign] | 0x20) == 'n'))
        return 0.0;
    double value = 0.0;
    auto [end, error] = fast_float::from_chars(text.data(), text.data() + text.size(), value);
    // Text with no leading number, such as ".e", gives 0.0.
    return error == std::errc() ? value : 0.0;
}

std::optional<std::string> CDataScanner::decodedString(const std::uint8_t* begin, const std::uint8_t* end)
{
    std::string_view bytes(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    if (!foundation::isValidUtf8(bytes))
        return std::nullopt;
    return std::string(bytes);
}

} // namespace json
