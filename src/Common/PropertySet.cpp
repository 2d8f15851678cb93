#include "Common/PropertySet.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/ByteReader.h"
#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/Logger.h"

namespace common {

namespace {

// Format identifiers as they lie in the stream.
const unsigned char kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                      0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const unsigned char kDocSummaryId[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                         0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

enum VarType : unsigned {
    VT_I2 = 0x02, VT_I4 = 0x03, VT_BSTR = 0x08, VT_UI2 = 0x12, VT_UI4 = 0x13, VT_INT = 0x16, VT_UINT = 0x17,
    VT_LPSTR = 0x1E, VT_LPWSTR = 0x1F, VT_FILETIME = 0x40
};

const unsigned kCodePageId = 1;
// Properties of the summary section.
enum : unsigned {
    kTitle = 2, kSubject = 3, kAuthor = 4, kKeywords = 5, kLastAuthor = 8, kRevision = 9,
    kCreated = 12, kModified = 13, kPages = 14, kWords = 15, kCharacters = 16, kAppName = 18
};
// ... and of the document summary section.
const unsigned kCompany = 15;

// A reader over the whole range, moved to offset (ShortRead past its end).
ByteReader at(const ByteReader& range, std::size_t offset) {
    ByteReader r = range;
    r.seek(offset);
    return r;
}

// One typed value of a section, read where it lies.
struct Value {
    unsigned type = 0;
    bool hasText = false, hasNumber = false, hasTime = false;
    std::wstring text;
    std::int64_t number = 0;
    std::uint64_t time = 0;
};

std::wstring cutAtNul(std::wstring text) {
    const std::wstring::size_type nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.erase(nul);
    return text;
}

// The value at offset from the section's start; a value running past the
// section's end is not read.
bool readValue(const ByteReader& section, std::size_t offset, const CodePageDecoder& ansi,
               const CodePageDecoder& utf16, Value& v) {
    try {
        ByteReader r = at(section, offset);
        v.type = r.u16();
        r.skip(2);
        switch (v.type) {
            case VT_I2:
                v.number = r.i16();
                v.hasNumber = true;
                break;
            case VT_UI2:
                v.number = r.u16();
                v.hasNumber = true;
                break;
            case VT_I4:
            case VT_INT:
                v.number = r.i32();
                v.hasNumber = true;
                break;
            case VT_UI4:
            case VT_UINT:
                v.number = r.u32();
                v.hasNumber = true;
                break;
            case VT_FILETIME:
                v.time = r.u64();
                v.hasTime = true;
                break;
            case VT_LPSTR:
            case VT_BSTR: {
                // A byte count; the bytes are in the set's code page (UTF-16
                // when that is 1200).
                const std::uint32_t bytes = r.u32();
                v.text = cutAtNul(ansi.decode(reinterpret_cast<const char*>(r.take(bytes)), bytes));
                v.hasText = true;
                break;
            }
            case VT_LPWSTR: {
                // A count of 16-bit units.
                const std::uint32_t units = r.u32();
                if (units > r.remaining() / 2) return false;
                v.text = cutAtNul(utf16.decode(reinterpret_cast<const char*>(r.take(units * std::size_t(2))),
                                               units * std::size_t(2)));
                v.hasText = true;
                break;
            }
            default:
                return false;  // not a type the summaries use
        }
        return true;
    } catch (const ShortRead&) {
        return false;
    }
}

// Calls f(id, offset) for each entry of the section's list that is really there.
template <class F>
void forEachEntry(const ByteReader& section, F f) {
    ByteReader r = at(section, 4);
    const std::uint32_t declared = r.u32();
    const std::size_t present = r.remaining() / 8;
    const std::size_t count = declared < present ? declared : present;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = r.u32();
        f(id, r.u32());
    }
}

void readSection(const ByteReader& section, bool summary, DocumentProperties& props) {
    // The code page comes first, wherever it lies in the list.
    unsigned codePage = CodePageDecoder::kFallback;
    bool seenCodePage = false;
    forEachEntry(section, [&](std::uint32_t id, std::uint32_t offset) {
        if (id != kCodePageId || seenCodePage) return;
        try {
            ByteReader r = at(section, offset);
            const unsigned type = r.u16();
            if (type != VT_I2 && type != VT_UI2) return;
            r.skip(2);
            codePage = r.u16();
            seenCodePage = true;
        } catch (const ShortRead&) {
            // a code page cut short is not one
        }
    });
    // 1200 strings are UTF-16: decoded as such by the same decoder.
    const CodePageDecoder ansi(codePage), utf16(1200);
    // The first occurrence of an id counts.
    std::vector<bool> seen(32, false);
    forEachEntry(section, [&](std::uint32_t id, std::uint32_t offset) {
        if (id >= seen.size() || seen[id] || offset < 8) return;
        Value v;
        if (!readValue(section, offset, ansi, utf16, v)) return;
        seen[id] = true;
        auto text = [&v](std::optional<std::wstring>& field) {
            if (v.hasText && !field) field = v.text;
        };
        auto count = [&v](std::optional<std::int64_t>& field) {
            if (v.hasNumber && !field && v.number >= 0) field = v.number;
        };
        auto time = [&v](std::optional<std::tm>& field) {
            std::tm t;
            if (v.hasTime && !field && FileTimeToTm(v.time, t)) field = t;
        };
        if (!summary) {
            if (id == kCompany) text(props.company);
            return;
        }
        switch (id) {
            case kTitle: text(props.title); break;
            case kSubject: text(props.subject); break;
            case kAuthor: text(props.author); break;
            case kKeywords: text(props.keywords); break;
            case kLastAuthor: text(props.lastAuthor); break;
            case kRevision: text(props.revision); break;
            case kCreated: time(props.created); break;
            case kModified: time(props.modified); break;
            case kPages: count(props.pages); break;
            case kWords: count(props.words); break;
            case kCharacters: count(props.characters); break;
            case kAppName: text(props.application); break;
            default: break;
        }
    });
}

}  // namespace

bool ReadPropertySetStream(const unsigned char* data, std::size_t size, DocumentProperties& props) {
    const ByteReader stream(data, size);
    ByteReader header = stream;
    std::uint32_t declared = 0;
    try {
        if (header.u16() != 0xFFFE) return false;
        header.seek(24);
        declared = header.u32();
    } catch (const ShortRead&) {
        return false;
    }
    for (std::uint32_t i = 0; i < declared && header.remaining() >= 20; ++i) {
        ByteReader entry = header.sub(20);
        const unsigned char* id = entry.take(16);
        const bool summary = std::memcmp(id, kSummaryId, 16) == 0;
        const bool docSummary = std::memcmp(id, kDocSummaryId, 16) == 0;
        if (!summary && !docSummary) continue;
        const std::uint32_t offset = entry.u32();
        if (offset > size || size - offset < 8) continue;
        ByteReader section = at(stream, offset).rest();
        // The section's own size is a claim too: it ends where the stream does.
        std::size_t length = at(section, 0).u32();
        if (length > section.size()) length = section.size();
        if (length < 8) continue;
        readSection(section.sub(length), summary, props);
    }
    return true;
}

DocumentProperties ReadOleDocumentProperties(CCompoundStorage& storage) {
    DocumentProperties props;
    static const wchar_t* const kStreams[] = {L"\005SummaryInformation", L"\005DocumentSummaryInformation"};
    // Summaries are small; a stream claiming more is read only this far.
    const unsigned long kLimit = 1ul << 20;
    for (const wchar_t* name : kStreams) {
        // The document's own streams are children of the root: an embedded
        // object's storage holds summaries of its own, under the same names.
        const ContainerEntry* root = storage.entry(0);
        const int index = root != nullptr ? storage.GetChildIndex(root->name.c_str(), name) : -1;
        const ContainerEntry* entry = index >= 0 ? storage.entry(static_cast<unsigned long>(index)) : nullptr;
        if (entry == nullptr || entry->type != 2) continue;
        std::unique_ptr<CCompoundStream> stream(storage.OpenStreamByIndex(static_cast<unsigned>(index)));
        if (!stream) continue;
        std::vector<unsigned char> bytes;
        unsigned char chunk[4096];
        while (bytes.size() < kLimit) {
            unsigned long got = 0;
            const long rc = stream->Read(chunk, sizeof chunk, &got);
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (rc != 0 || got == 0) break;
        }
        if (!ReadPropertySetStream(bytes.data(), bytes.size(), props))
            TSRO_LOG_WARNING("%s", "A summary stream is not a property set");
    }
    return props;
}

}  // namespace common
