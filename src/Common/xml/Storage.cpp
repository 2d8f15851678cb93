#include "Common/xml/Storage.h"

CStringStorage::CStringStorage() : m_table(1024, 0) {
    m_buffer.reserve(4096);
}

std::uint32_t CStringStorage::hash(const char* text, std::size_t length) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 16777619u;
    }
    return h;
}

bool CStringStorage::equals(std::uint32_t id, const char* text, std::size_t length) const {
    return m_lengths[id] == length && std::memcmp(&m_buffer[m_offsets[id]], text, length) == 0;
}

std::uint32_t CStringStorage::find(const char* text, std::size_t length) const {
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = hash(text, length) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_table[slot];
        if (entry == 0) return kNoId;
        if (equals(entry - 1, text, length)) return entry - 1;
    }
}

void CStringStorage::grow() {
    std::vector<std::uint32_t> table(m_table.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (std::uint32_t id = 0; id < m_offsets.size(); ++id) {
        std::size_t slot = hash(&m_buffer[m_offsets[id]], m_lengths[id]) & mask;
        while (table[slot] != 0) slot = (slot + 1) & mask;
        table[slot] = id + 1;
    }
    m_table.swap(table);
}

std::uint32_t CStringStorage::store(const char* text, std::size_t length) {
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = hash(text, length) & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_table[slot];
        if (entry == 0) break;
        if (equals(entry - 1, text, length)) return entry - 1;
    }
    if (m_offsets.size() >= 0xFFFFFFF0u || m_buffer.size() + length + 1 > 0xFFFFFFFFu)
        throw std::bad_alloc();
    const std::uint32_t id = static_cast<std::uint32_t>(m_offsets.size());
    m_offsets.push_back(static_cast<std::uint32_t>(m_buffer.size()));
    m_lengths.push_back(static_cast<std::uint32_t>(length));
    m_buffer.insert(m_buffer.end(), text, text + length);
    m_buffer.push_back('\0');
    m_table[slot] = id + 1;
    if (m_offsets.size() * 2 > m_table.size()) grow();
    return id;
}
