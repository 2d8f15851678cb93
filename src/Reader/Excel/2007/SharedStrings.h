#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reader {
namespace excel2007 {

// The shared-string table, read as a stream of elements and kept as one
// run of characters with the end of each item: a table of millions of
// short items costs a few bytes per item, not a tree and a string each.
class SharedStrings {
public:
    // Characters of one item kept: the most a cell can hold.
    static constexpr std::size_t kMaxItemLength = 32767;

    // Parses the part's bytes piece by piece; false when they are no
    // well-formed table (the items read so far are dropped then).
    bool begin();
    bool feed(const char* bytes, std::size_t size, bool last);

    std::size_t size() const { return m_ends.size(); }
    std::wstring at(std::size_t index) const;
    // Characters held by all items together.
    std::size_t textLength() const { return m_text.size(); }
    void clear();

    SharedStrings() = default;
    ~SharedStrings();
    SharedStrings(const SharedStrings&) = delete;
    SharedStrings& operator=(const SharedStrings&) = delete;

private:
    struct Parser;
    void add(const std::string& utf8);

    std::wstring m_text;
    std::vector<std::uint32_t> m_ends;
    Parser* m_parser = nullptr;
};

}  // namespace excel2007
}  // namespace reader
