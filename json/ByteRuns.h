#pragma once

// Where runs of bytes of one class end, the primitives the scanners spend most of their time in.
// Sixteen bytes at a time with SSE2 (always there on x86-64), eight at a time elsewhere; both give
// the same answers. Define TAMBREL_JSON_PORTABLE to build the portable form on x86-64 too.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TAMBREL_JSON_PORTABLE)
#define TAMBREL_JSON_SSE2 1
#include <emmintrin.h>
#endif

namespace json::byteRuns {

// The six white-space characters of the C locale: space and tab to carriage return.
constexpr bool isWhitespace(std::uint8_t byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The eight bytes at `p` as one word.
inline std::uint64_t eightBytesAt(const std::uint8_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The number of bytes before the first byte whose high bit is set in `marks` (a word with 0x80 in
// marked bytes), in memory order.
inline int bytesBeforeMark(std::uint64_t marks)
{
    return (std::endian::native == std::endian::little ? std::countr_zero(marks) : std::countl_zero(marks))
        / 8;
}

// 0x80 in each byte of `word` that is zero, 0 in the others; exact for every byte (no carry
// crosses from one byte into the next).
inline std::uint64_t zeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7F;
    return ~(((word & lows) + lows) | word | lows);
}

// The end of the run of white space starting at `p`, at most `end`.
inline const std::uint8_t* endOfWhitespace(const std::uint8_t* p, const std::uint8_t* end)
{
#if TAMBREL_JSON_SSE2
    const __m128i tab = _mm_set1_epi8('\t'), four = _mm_set1_epi8(4), space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Tab to carriage return are the bytes whose distance above tab is at most 4, unsigned.
        const __m128i aboveTab = _mm_sub_epi8(bytes, tab);
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(aboveTab, four), aboveTab);
        const unsigned white
            = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, _mm_cmpeq_epi8(bytes, space))));
        if (white != 0xFFFF)
            return p + std::countr_one(white);
        p += 16;
    }
#else
    // Indentation comes in runs of spaces: take them eight at a time.
    while (end - p >= 8) {
        const std::uint64_t notSpaces = eightBytesAt(p) ^ 0x2020202020202020;
        if (notSpaces) {
            p += bytesBeforeMark(~zeroBytes(notSpaces) & 0x8080808080808080);
            if (!isWhitespace(*p))
                return p;
            ++p;
            continue;
        }
        p += 8;
    }
#endif
    while (p < end && isWhitespace(*p))
        ++p;
    return p;
}

} // namespace json::byteRuns
