#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

    // A run's own font as its properties give it; what they leave out is
    // the workbook's default.
    struct RunFont {
        unsigned height = 0;  // points; 0: not given
        bool bold = false, italic = false, strike = false, underline = false;
        std::wstring name;    // empty: not given
        // The colour as written: 0 none, 1 rgb, 2 theme, 3 indexed.
        unsigned colorKind = 0, colorValue = 0;
        double tint = 0;
        bool operator<(const RunFont& o) const;
    };
    struct Run {
        std::uint32_t firstChar;
        std::uint32_t font;  // in runFonts(); kCellFont: the cell's own
    };
    static constexpr std::uint32_t kCellFont = 0xFFFFFFFFu;
    // The distinct fonts of all runs, and the runs of the items that have
    // fonts of their own (null for the others).
    const std::vector<RunFont>& runFonts() const { return m_runFonts; }
    const std::vector<Run>* runsOf(std::size_t index) const;
    // Items with runs of their own, by index.
    const std::map<std::uint32_t, std::vector<Run>>& richItems() const { return m_runs; }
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
    void addRich(const std::vector<std::pair<std::string, int>>& runs);
    std::uint32_t fontIndex(const RunFont& font);

    std::wstring m_text;
    std::vector<std::uint32_t> m_ends;
    std::vector<RunFont> m_runFonts;
    std::map<RunFont, std::uint32_t> m_runFontIndex;
    std::map<std::uint32_t, std::vector<Run>> m_runs;
    Parser* m_parser = nullptr;
};

}  // namespace excel2007
}  // namespace reader
