/*
 * Implements the arena and the string pool. CArena hands out 8-byte words from 1 MiB chunks; each
 * text is copied into it with a NUL, and its index in the entry deque is its id. store also
 * records interned texts in a linear-probing table of id + 1, doubled once more than half full.
 */
#include "Common/xml/Storage.h"

#include <new>

void* CArena::allocate(std::size_t bytes) {
    // Rounds up to whole words; a zero-byte request still takes one word, so 13 bytes take 2 words
    // and 0 bytes take 1.
    const std::size_t words = (bytes + 7) / 8 + (bytes == 0 ? 1 : 0);
    if (m_used + words > m_size) {
        // A request larger than a chunk gets a chunk of its own exact size; the old chunk's unused
        // rest is abandoned.
        const std::size_t size = words > kChunk / 8 ? words : kChunk / 8;
        m_chunks.emplace_back(new std::uint64_t[size]);
        m_used = 0;
        m_size = size;
    }
    void* p = m_chunks.back().get() + m_used;
    m_used += words;
    return p;
}

// A power-of-two size lets a mask replace the modulo.
CStringStorage::CStringStorage() : m_interned(0), m_table(1024, 0) {}

std::uint32_t CStringStorage::hash(const char* text, std::size_t length) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 16777619u;
    }
    return h;
}

bool CStringStorage::equals(std::uint32_t id, const char* text, std::size_t length) const {
    const Entry& e = m_entries[id];
    return e.length == length && std::memcmp(e.text, text, length) == 0;
}

std::uint32_t CStringStorage::find(const char* text, std::size_t length) const {
    const std::size_t mask = m_table.size() - 1;
    // The probe ends at an empty slot, which exists because the table is kept at most half full.
    for (std::size_t slot = hash(text, length) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_table[slot];
        if (entry == 0) return kNoId;
        if (equals(entry - 1, text, length)) return entry - 1;
    }
}

void CStringStorage::grow() {
    std::vector<std::uint32_t> table(m_table.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (std::uint32_t entry : m_table) {
        if (entry == 0) continue;
        const Entry& e = m_entries[entry - 1];
        std::size_t slot = hash(e.text, e.length) & mask;
        while (table[slot] != 0) slot = (slot + 1) & mask;
        table[slot] = entry;
    }
    m_table.swap(table);
}

std::uint32_t CStringStorage::add(const char* text, std::size_t length) {
    // Ids must stay below kNoId; the parse handlers turn this into a failed parse.
    if (m_entries.size() >= 0xFFFFFFF0u || length >= 0xFFFFFFFFu) throw std::bad_alloc();
    char* copy = static_cast<char*>(m_arena.allocate(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    m_entries.push_back(Entry{copy, static_cast<std::uint32_t>(length)});
    return static_cast<std::uint32_t>(m_entries.size() - 1);
}

std::uint32_t CStringStorage::store(const char* text, std::size_t length) {
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = hash(text, length) & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_table[slot];
        if (entry == 0) break;
        if (equals(entry - 1, text, length)) return entry - 1;
    }
    // slot is the empty slot where the probe ended.
    const std::uint32_t id = add(text, length);
    m_table[slot] = id + 1;
    // Only interned texts count; with 1024 slots the 513th one doubles the table to 2048.
    if (++m_interned * 2 > m_table.size()) grow();
    return id;
}
