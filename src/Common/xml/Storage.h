#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <new>
#include <vector>

// Interns every element name, attribute name and value of the documents of
// one package once. Equal texts get equal ids across all those documents.
// Ids are dense indexes into an open-addressing table, so interning stays
// constant-time however many distinct values a large part holds.
// Memory handed out in large chunks and released all together, so that
// growth never moves what is already stored.
class CArena {
public:
    void* allocate(std::size_t bytes);
    void clear() {
        m_chunks.clear();
        m_used = m_size = 0;
    }

private:
    static constexpr std::size_t kChunk = 1u << 20;
    std::vector<std::unique_ptr<std::uint64_t[]>> m_chunks;
    std::size_t m_used = 0;
    std::size_t m_size = 0;
};

// Interns every element and attribute name of the documents of one package
// once, so equal names get equal ids across all those documents; values are
// kept beside them without interning. Ids are dense indexes and names sit
// in an open-addressing table, so both stay constant-time however large a
// part is.
class CStringStorage {
public:
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    CStringStorage();

    std::uint32_t store(const char* text, std::size_t length);
    std::uint32_t store(const char* text) { return store(text, std::strlen(text)); }
    // Keeps a text without interning it: for values, which are only ever
    // read back, never compared by id.
    std::uint32_t add(const char* text, std::size_t length);
    // The id of an interned text, or kNoId; never inserts.
    std::uint32_t find(const char* text, std::size_t length) const;
    std::uint32_t find(const char* text) const { return find(text, std::strlen(text)); }

    const char* get(std::uint32_t id) const { return id < m_entries.size() ? m_entries[id].text : nullptr; }
    std::size_t length(std::uint32_t id) const { return id < m_entries.size() ? m_entries[id].length : 0; }
    std::size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        const char* text;
        std::uint32_t length;
    };
    static std::uint32_t hash(const char* text, std::size_t length);
    bool equals(std::uint32_t id, const char* text, std::size_t length) const;
    void grow();

    CArena m_arena;
    std::deque<Entry> m_entries;
    std::size_t m_interned;
    std::vector<std::uint32_t> m_table;  // id + 1, 0 for an empty slot
};

// Blocks of fixed-size records (the attribute pairs of one element each),
// addressed by 1-based handles; blocks never move.
class CByteStorage {
public:
    template <class T>
    std::uint32_t allocate(std::uint32_t count) {
        void* block = m_arena.allocate(static_cast<std::size_t>(count) * sizeof(T));
        m_blocks.push_back(block);
        return static_cast<std::uint32_t>(m_blocks.size());
    }
    template <class T>
    T* at(std::uint32_t handle) {
        return handle == 0 || handle > m_blocks.size() ? nullptr : static_cast<T*>(m_blocks[handle - 1]);
    }
    template <class T>
    const T* at(std::uint32_t handle) const {
        return handle == 0 || handle > m_blocks.size() ? nullptr : static_cast<const T*>(m_blocks[handle - 1]);
    }
    void clear() {
        m_blocks.clear();
        m_arena.clear();
    }

private:
    CArena m_arena;
    std::deque<void*> m_blocks;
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
