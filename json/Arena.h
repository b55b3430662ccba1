#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

namespace json {

// The memory one tree of values lives in: blocks taken from the heap one after another and handed
// out in pieces by moving a pointer, all given back at once when the arena is destroyed. Nothing
// placed in it is destroyed on its own, so only objects that own nothing elsewhere go in. The one
// exception is the strings that `Value::string` makes on demand, which the arena keeps in a table of
// its own and destroys with itself.
//
// An arena is made with `create` and ends with `destroy`; the tree's owner (a `Value`, `Array` or
// `Dictionary` that is not inside another tree) holds it. A string being read goes into an open
// run at the end of the arena, which grows (moving to a larger block when it must) until it is
// closed. One thread at a time, reads of the tree included (the table of strings fills on reads).
class Arena {
public:
    // Every piece handed out is aligned to this (enough for pointers, sizes and doubles).
    static constexpr std::size_t kAlignment = 8;

    // A new arena whose first block holds `firstBlockBytes` (at least a small minimum).
    static Arena* create(std::size_t firstBlockBytes)
    {
        firstBlockBytes = std::max(roundUp(firstBlockBytes), kMinimumBlockBytes);
        static_assert(sizeof(Arena) % kAlignment == 0);
        auto* arena = new (::operator new(sizeof(Arena) + firstBlockBytes)) Arena;
        arena->m_next = reinterpret_cast<std::byte*>(arena + 1);
        arena->m_limit = arena->m_next + firstBlockBytes;
        arena->m_nextBlockBytes = std::min(2 * firstBlockBytes, kMaximumBlockBytes);
        return arena;
    }

    static void destroy(Arena* arena)
    {
        if (!arena)
            return;
        arena->~Arena();
        ::operator delete(arena);
    }

    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `bytes` of uninitialised memory, aligned to `kAlignment`.
    void* allocate(std::size_t bytes)
    {
        bytes = roundUp(bytes);
        if (static_cast<std::size_t>(m_limit - m_next) < bytes) [[unlikely]]
            startBlock(bytes);
        std::byte* memory = m_next;
        m_next += bytes;
        return memory;
    }

    // An open run of code units after `headerBytes` (a multiple of `kAlignment`) of header, with room
    // for `units` code units. Nothing else may be allocated until the run is closed.
    struct OpenRun {
        char16_t* begin;
        char16_t* limit;
    };
    OpenRun openRun(std::size_t headerBytes, std::size_t units)
    {
        const std::size_t bytes = headerBytes + 2 * units;
        if (static_cast<std::size_t>(m_limit - m_next) < bytes) [[unlikely]]
            startBlock(bytes);
        return {reinterpret_cast<char16_t*>(m_next + headerBytes), reinterpret_cast<char16_t*>(m_limit)};
    }
    // Makes room for `units` more code units after `cursor` in the open run, moving the run (with its
    // header) to a new block when this one is full; `run` and `cursor` then point into the new one.
    void growRun(OpenRun& run, char16_t*& cursor, std::size_t headerBytes, std::size_t units)
    {
        if (run.limit - cursor >= static_cast<std::ptrdiff_t>(units))
            return;
        std::byte* oldStart = m_next;
        Block* oldBlock = m_blocks;
        // A run that has its block to itself leaves nothing behind there: the block goes.
        const bool runOwnsBlock = oldBlock && oldStart == dataOf(oldBlock);
        const std::size_t usedBytes = headerBytes + 2 * static_cast<std::size_t>(cursor - run.begin);
        startBlock(2 * (usedBytes + 2 * units));
        std::memcpy(m_next, oldStart, usedBytes);
        if (runOwnsBlock) {
            m_blocks->previous = oldBlock->previous;
            ::operator delete(oldBlock);
        }
        run.begin = reinterpret_cast<char16_t*>(m_next + headerBytes);
        run.limit = reinterpret_cast<char16_t*>(m_limit);
        cursor = reinterpret_cast<char16_t*>(m_next + usedBytes);
    }
    // Ends the open run at `end`; returns where its header starts.
    void* closeRun(const char16_t* end)
    {
        std::byte* start = m_next;
        m_next = start + roundUp(static_cast<std::size_t>(reinterpret_cast<const std::byte*>(end) - start));
        return start;
    }

    // The string kept for `key` (made by `make` the first time it is asked for), valid for as long
    // as the arena.
    template<class Make> const std::u16string& keptString(const void* key, Make&& make)
    {
        if (!m_keptStrings)
            m_keptStrings = std::make_unique<std::unordered_map<const void*, std::u16string>>();
        auto [place, inserted] = m_keptStrings->try_emplace(key);
        if (inserted)
            place->second = make();
        return place->second;
    }

private:
    static constexpr std::size_t kMinimumBlockBytes = 256;
    static constexpr std::size_t kMaximumBlockBytes = std::size_t {1} << 20;

    // The header of each block after the first, which lies in the arena's own allocation.
    struct Block {
        Block* previous;
    };

    Arena() = default;
    ~Arena()
    {
        for (Block* block = m_blocks; block;) {
            Block* previous = block->previous;
            ::operator delete(block);
            block = previous;
        }
    }

    static std::byte* dataOf(Block* block)
    {
        return reinterpret_cast<std::byte*>(block) + roundUp(sizeof(Block));
    }
    static constexpr std::size_t roundUp(std::size_t bytes)
    {
        return (bytes + kAlignment - 1) & ~(kAlignment - 1);
    }

    // Moves on to a new block with room for at least `bytes`; what is left of the current one is
    // not used again.
    [[gnu::noinline]] void startBlock(std::size_t bytes)
    {
        const std::size_t blockBytes = std::max(roundUp(bytes), m_nextBlockBytes);
        auto* block = new (::operator new(roundUp(sizeof(Block)) + blockBytes)) Block {m_blocks};
        m_blocks = block;
        m_next = dataOf(block);
        m_limit = m_next + blockBytes;
        m_nextBlockBytes = std::min(2 * m_nextBlockBytes, kMaximumBlockBytes);
    }

    std::byte* m_next = nullptr;
    std::byte* m_limit = nullptr;
    std::size_t m_nextBlockBytes = 0;
    Block* m_blocks = nullptr;
    std::unique_ptr<std::unordered_map<const void*, std::u16string>> m_keptStrings;
};

} // namespace json
