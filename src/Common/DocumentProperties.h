#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace common {

// What a document says of itself, whatever its format. A property the
// document does not hold stays empty; nothing is made up for it. Times are
// UTC, broken down as the C library does (years since 1900, months from 0).
struct DocumentProperties {
    std::optional<std::wstring> title, subject, author, lastAuthor, keywords, company, revision, application;
    // The language the document says it is in (a BCP 47 tag as written).
    std::optional<std::wstring> language;
    std::optional<std::tm> created, modified;
    std::optional<std::int64_t> pages, words, characters;

    bool empty() const;
    // Fills what this lacks from other.
    void merge(const DocumentProperties& other);
    // The properties besides the authors and the dates, as named pairs in a
    // fixed order, blank texts left out ("Title", "Subject", "Keywords", "Company", "Revision",
    // "Application", "Pages", "Words", "Characters").
    std::list<std::pair<std::wstring, std::wstring>> namedValues() const;
};

// A FILETIME (100 ns steps since 1601-01-01 UTC) broken down; false for 0
// (no time) and for times beyond the year 9999.
bool FileTimeToTm(std::uint64_t fileTime, std::tm& out);
// A W3C date-time ("2021-03-04", "2021-03-04T05:06:07.5+02:00", "...Z")
// broken down in UTC; false when the text is not one. outOfRange tells a
// date of the right form whose fields are impossible (month 13, hour 25).
bool W3cDateToTm(const std::wstring& text, std::tm& out, bool* outOfRange = nullptr);

}  // namespace common
