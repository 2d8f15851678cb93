#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <vector>

// Interns every element name, attribute name and value of the documents of
// one package once. Equal texts get equal ids across all those documents.
// Ids are dense indexes into an open-addressing table, so interning stays
// constant-time however many distinct values a large part holds.
class CStringStorage {
public:
    static const std::uint32_t kNoId = 0xFFFFFFFFu;

    CStringStorage();

    std::uint32_t store(const char* text, std::size_t length);
    std::uint32_t store(const char* text) { return store(text, std::strlen(text)); }
    // The id of a stored text, or kNoId; never inserts.
    std::uint32_t find(const char* text, std::size_t length) const;
    std::uint32_t find(const char* text) const { return find(text, std::strlen(text)); }

    // Valid until the next store().
    const char* get(std::uint32_t id) const {
        return id < m_offsets.size() ? &m_buffer[m_offsets[id]] : nullptr;
    }
    std::size_t length(std::uint32_t id) const {
        return id < m_offsets.size() ? m_lengths[id] : 0;
    }
    std::size_t count() const { return m_offsets.size(); }

private:
    static std::uint32_t hash(const char* text, std::size_t length);
    bool equals(std::uint32_t id, const char* text, std::size_t length) const;
    void grow();

    std::vector<char> m_buffer;
    std::vector<std::uint32_t> m_offsets;
    std::vector<std::uint32_t> m_lengths;
    std::vector<std::uint32_t> m_table;  // id + 1, 0 for an empty slot
};

// A growing, 8-byte aligned byte pool; blocks are addressed by 1-based offsets.
class CByteStorage {
public:
    template <class T>
    std::uint32_t allocate(std::uint32_t count) {
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
        const std::size_t words = (bytes + 7) / 8;
        const std::size_t at = m_words.size();
        m_words.resize(at + words, 0);
        return static_cast<std::uint32_t>(at * 8 + 1);
    }
    template <class T>
    T* at(std::uint32_t offset) {
        return offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(m_words.data()) + offset - 1);
    }
    template <class T>
    const T* at(std::uint32_t offset) const {
        return offset == 0 ? nullptr
                           : reinterpret_cast<const T*>(reinterpret_cast<const char*>(m_words.data()) + offset - 1);
    }
    void clear() { m_words.clear(); }

private:
    std::vector<std::uint64_t> m_words;
};

// Hands out object slots N at a time and frees them only all together.
template <class T, unsigned N>
class TObjectStorage {
public:
    TObjectStorage() : m_used(N) {}
    ~TObjectStorage() { clear(); }
    TObjectStorage(const TObjectStorage&) = delete;
    TObjectStorage& operator=(const TObjectStorage&) = delete;

    // Raw storage for one object; the caller constructs it in place.
    void* allocate() {
        if (m_used == N) {
            m_units.push_back(static_cast<T*>(::operator new(sizeof(T) * N)));
            m_used = 0;
        }
        return m_units.back() + m_used++;
    }

    void clear() {
        for (typename std::list<T*>::iterator it = m_units.begin(); it != m_units.end(); ++it) {
            const unsigned constructed = (*it == m_units.back()) ? m_used : N;
            for (unsigned i = 0; i < constructed; ++i) (*it)[i].~T();
            ::operator delete(*it);
        }
        m_units.clear();
        m_used = N;
    }

private:
    std::list<T*> m_units;
    unsigned m_used;
};
