/*
 * Parses BIFF records whose data can spill into follow-up records. Each record collects byte
 * ranges (shots) of its own body and of the follow-ups it claims in m_navigator, and decodes them
 * only later in __Resolve. Every following record id passes through __Handle. A record returns
 * itself while it still takes pieces; otherwise it resolves itself once and passes the id to its
 * owner, or skips that record when an error is pending or there is no owner. __Flush resolves a
 * record nothing else triggered and restores the stream position.
 */
#include "Reader/Excel/97_2003/BiffRecord.h"

#include <algorithm>

#include "Common/ByteReader.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"

namespace reader {
namespace excel97_2003 {

// ---------------------------------------------------------------- BiffRecord

BiffRecord::BiffRecord(std::stringstream& s, IBiffObject* owner) : m_navigator(&s), m_owner(owner) {
    RecordHeader h;
    // A header that cannot be read throws ShortRead, so no record exists without an id and size.
    // The size is narrowed to 16 bits.
    if (!ReadHeader(s, h)) throw ShortRead();
    m_start = h.start;
    m_id = h.id;
    m_size = static_cast<std::uint16_t>(h.size);
}

IBiffEngine* BiffRecord::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    // Resolution happens at most once, on the first id a subclass does not claim, so every
    // continuation it took is already in the shots.
    if (!m_resolved) {
        m_resolved = true;
        __Resolve(s);
    }
    if (common::errorPending() || m_owner == nullptr) {
        // Nobody takes the record: it is passed over.
        RecordHeader h;
        if (ReadHeader(s, h)) {
            // clear() comes before seekg because a stream with failbit set ignores the seek.
            s.clear();
            s.seekg(h.end());
        }
        return nullptr;
    }
    return m_owner->__Handle(id, s);
}

void BiffRecord::__Flush(std::stringstream& s) {
    if (m_resolved) return;
    m_resolved = true;
    // __Resolve may move the stream, so the caller's position is saved and restored.
    const std::streampos here = s.tellg();
    __Resolve(s);
    s.clear();
    s.seekg(here);
}

std::uint64_t BiffRecord::GetAvailableSize(std::stringstream& s) {
    const std::streamoff here = static_cast<std::streamoff>(s.tellg());
    // Counts bytes before the body's end. A failed tellg (-1), or a position at or past the end,
    // gives 0.
    return here < 0 || here >= bodyEnd() ? 0 : static_cast<std::uint64_t>(bodyEnd() - here);
}

void BiffRecord::__CheckBufferStatus(std::stringstream& s, unsigned need) {
    if (IsRequiredBufferAvailable(s, need)) return;
    // When fewer than need bytes remain in the body, an eEx_ExcelReaderException is raised through
    // common::raise.
    common::raise(eEx_ExcelReaderException, "Buffer not available.");
    TSRO_LOG_ERROR("Record 0x%04X: %u bytes needed, %llu left", m_id, need,
                   static_cast<unsigned long long>(GetAvailableSize(s)));
}

void BiffRecord::_AddBodyShot(std::stringstream& s) {
    const std::streamoff here = static_cast<std::streamoff>(s.tellg());
    // The shot runs from the read position, clamped into the body, to the body's end. A
    // constructor that read fixed fields keeps only the bytes after them; a position before the
    // body gives the whole body.
    const std::streamoff begin = here < m_start + 4 ? m_start + 4 : std::min(here, bodyEnd());
    m_navigator.AddShot({begin, bodyEnd()});
    s.clear();
    // Moving to the body's end leaves the next header to be read next.
    s.seekg(bodyEnd());
}

void BiffRecord::_AddContinueRecord(std::stringstream& s) {
    RecordHeader h;
    if (!ReadHeader(s, h)) throw ShortRead();
    // Only the follow-up's body goes into the shot, without its 4-byte header, so the pieces read
    // as one run.
    m_navigator.AddShot({h.body(), h.end()});
    s.clear();
    s.seekg(h.end());
}

// ---------------------------------------------------------------- BiffSST

BiffSST::BiffSST(std::stringstream& s, IBiffObject* owner) : BiffRecord(s, owner) {
    BiffReader r(s, bodyEnd());
    r.u32();  // total count: not needed
    // Of the first 8 bytes, only the unique count is kept; it bounds how many strings __Resolve
    // reads.
    m_unique = r.u32();
    _AddBodyShot(s);
}

IBiffEngine* BiffSST::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    // CONTINUE records before resolution extend the table; any other id ends it.
    if (id == CONTINUE && !m_resolved) {
        _AddContinueRecord(s);
        return this;
    }
    return BiffRecord::__Handle(id, s);
}

bool BiffSST::GetString(unsigned i, std::wstring& out) const {
    // Out of range leaves out unchanged and returns false.
    if (i >= m_strings.size()) return false;
    out = m_strings[i];
    return true;
}

const common::data::TextRuns* BiffSST::GetRuns(unsigned i) const {
    const auto it = m_runs.find(i);
    // Null when the string has no kept runs.
    return it != m_runs.end() ? &it->second : nullptr;
}

void BiffSST::__Resolve(std::stringstream& s) {
    // The pieces are read where they lie in the stream, not copied.
    ContinuedReader r(s, m_navigator.shots());
    // The count from the file sizes the reservation only up to 1,048,576 entries; the vector still
    // grows if more strings are read.
    m_strings.reserve(std::min<std::uint32_t>(m_unique, 1u << 20));
    try {
        std::vector<std::pair<unsigned, unsigned>> runs;
        for (std::uint32_t i = 0; i < m_unique; ++i) {
            m_strings.push_back(r.richString(&runs));
            // Runs must start inside the text, each after the one before.
            common::data::TextRuns kept;
            // For a 5-character text with runs at 0, 3, 3, 7, the second 3 (not after 3) and 7
            // (past the end) are dropped.
            for (const auto& run : runs)
                if (run.first < m_strings.back().size() && (kept.empty() || run.first > kept.back().firstChar))
                    kept.push_back(common::data::TextRun{run.first, run.second});
            if (!kept.empty()) m_runs.emplace(i, std::move(kept));
        }
    } catch (const ShortRead&) {
        // A table shorter than it claims keeps the strings it has.
        TSRO_LOG_WARNING("Shared-string table ends after %zu strings", m_strings.size());
    }
}

// ---------------------------------------------------------------- BiffObj

namespace {

struct BadCheckBox {};

}  // namespace

BiffObj::BiffObj(std::stringstream& s, IBiffObject* owner) : BiffRecord(s, owner) { _AddBodyShot(s); }

IBiffEngine* BiffObj::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    if (id == CONTINUE && !m_resolved) {
        _AddContinueRecord(s);
        return this;
    }
    return BiffRecord::__Handle(id, s);
}

void BiffObj::__Resolve(std::stringstream&) {
    // Sub-records may cross into the continuations: read them as one.
    std::unique_ptr<std::stringstream> body = m_navigator.__GetAvailableStream();
    BiffReader r(*body, static_cast<std::streamoff>(m_navigator.length()));
    ObjData& obj = m_data;
    try {
        while (r.left() >= 4) {
            const unsigned ft = r.u16(), size = r.u16();
            if (ft == 0x00) break;
            // With 6 or more bytes, bit 0x0100 of the options word sets uiObject; the rest of the
            // sub-record is skipped.
            if (ft == 0x15 && size >= 4) {  // FtCmo
                obj.hasCmo = true;
                obj.objectType = r.u16();
                obj.objectId = r.u16();
                if (size >= 6) {
                    obj.uiObject = (r.u16() & 0x0100) != 0;
                    r.skip(std::min<std::uint64_t>(size - 6, r.left()));
                } else {
                    r.skip(std::min<std::uint64_t>(size - 4, r.left()));
                }
            } else if (ft == 0x12 && size >= 2) {  // FtCblsData: the check box's state
                const unsigned state = r.u16();
                // A state above 2 throws BadCheckBox, raised below as a corrupted-file exception;
                // whatever was parsed before stays in m_data.
                if (state > 2) throw BadCheckBox();
                r.skip(std::min<std::uint64_t>(size - 2, r.left()));
            } else if (ft == 0x13) {  // FtLbsData: its length is not the size field
                FtLbsData& d = obj.lbs;
                const unsigned formulaSize = r.u16();
                // With a formula, 7 bytes are skipped and the next 9 give first row (bytes 0-1),
                // last row (2-3) and source column (byte 8). Beyond 16 bytes the rest is skipped:
                // formulaSize 20 skips 4 more.
                if (formulaSize != 0) {
                    r.skip(7);
                    unsigned char ref[9];
                    r.bytes(ref, 9);
                    d.firstRow = common::Convertor::ReadUInt16(ref, sizeof ref, 0);
                    d.lastRow = common::Convertor::ReadUInt16(ref, sizeof ref, 2);
                    d.sourceColumn = common::Convertor::ReadByte(ref, sizeof ref, 8);
                    if (formulaSize > 16) r.skip(std::min<std::uint64_t>(formulaSize - 16, r.left()));
                }
                d.count = r.u16();
                d.selected = r.u16();
                const unsigned options = r.u8();
                // Options 0x08, 0x18 and 0x28 map to 0, 1 and 2, anything else to 3. Only 1 and 2
                // read one byte per item, recording item i when its byte is 1, until the data runs
                // out.
                d.selType = options == 0x08 ? 0 : options == 0x18 ? 1 : options == 0x28 ? 2 : 3;
                if (d.selType == 1 || d.selType == 2) {
                    for (unsigned i = 0; i < d.count && r.left() > 0; ++i)
                        if (r.u8() == 1) d.selectedItems.push_back(i);
                }
                d.present = true;
                break;  // the rest of the record follows no sizes
            } else {
                r.skip(std::min<std::uint64_t>(size, r.left()));
            }
        }
    } catch (const ShortRead&) {
        // A short object keeps what it had.
    } catch (const BadCheckBox&) {
        common::raise(eEx_ExcelReaderException, "Corrupted file.");
    }
}

// ---------------------------------------------------------------- Biff7Obj

Biff7Obj::Biff7Obj(std::stringstream& s, IBiffObject* owner) : BiffRecord(s, owner) { _AddBodyShot(s); }

IBiffEngine* Biff7Obj::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    // Takes IMDATA records as continuations too, not only CONTINUE.
    if ((id == CONTINUE || id == IMDATA) && !m_resolved) {
        _AddContinueRecord(s);
        return this;
    }
    return BiffRecord::__Handle(id, s);
}

// ---------------------------------------------------------------- BiffTxo

BiffTxo::BiffTxo(std::stringstream& s, IBiffObject* owner) : BiffRecord(s, owner) {
    try {
        BiffReader r(s, bodyEnd());
        // Skips a word, reads the rotation, skips 6 bytes, then reads the text length in
        // characters and the byte size of the runs. A short record leaves these unchanged.
        r.u16();
        m_data.rotation = r.u16();
        r.skip(6);
        m_length = r.u16();
        m_runBytes = r.u16();
    } catch (const ShortRead&) {
        // A short record is an object without text.
    }
    _AddBodyShot(s);
}

IBiffEngine* BiffTxo::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    // The text and the formatting runs: a long text takes several
    // continuations; one after the runs is not ours.
    const bool more = m_navigator.shots().size() < 3 || m_textChars < m_length || m_runBytesSeen < m_runBytes;
    if (id == CONTINUE && !m_resolved && more) {
        RecordHeader h;
        // While characters are owed, a follow-up counts as text: bit 0 of its first body byte
        // selects two bytes per character, so a wide size-21 piece holds 10. Otherwise its size
        // counts toward run bytes.
        if (PeekHeader(s, h) && m_textChars < m_length && h.size > 0) {
            // The flags byte is only peeked; the position is restored so _AddContinueRecord still
            // finds the header.
            const std::streampos here = s.tellg();
            s.clear();
            s.seekg(h.body());
            const bool wide = (s.get() & 0x01) != 0;
            s.clear();
            s.seekg(here);
            m_textChars += (h.size - 1) / (wide ? 2 : 1);
            ++m_textPieces;
        } else {
            m_runBytesSeen += h.size;
        }
        _AddContinueRecord(s);
        return this;
    }
    return BiffRecord::__Handle(id, s);
}

void BiffTxo::__Resolve(std::stringstream& s) {
    const std::vector<_SHOT>& shots = m_navigator.shots();
    const std::streampos resume = s.tellg();
    // The text pieces, each beginning with its flags byte; a short one
    // keeps what it holds.
    const std::size_t textPieces = m_length > 0 ? std::max<std::size_t>(m_textPieces, 1) : 0;
    try {
        for (std::size_t i = 1; i <= textPieces && i < shots.size() && m_data.text.size() < m_length; ++i) {
            s.clear();
            s.seekg(shots[i].begin);
            BiffReader t(s, shots[i].end);
            // Each piece has its own flags byte, so the width can change between pieces.
            const bool wide = (t.u8() & 0x01) != 0;
            while (m_data.text.size() < m_length && t.left() >= (wide ? 2u : 1u))
                m_data.text.push_back(static_cast<wchar_t>(wide ? t.u16() : t.u8()));
        }
    } catch (const ShortRead&) {
    }
    // The remaining shots read as one run of 8-byte entries (first char, font index, 4 skipped
    // bytes); 16 bytes left give 2 runs.
    if (m_runBytes > 0 && shots.size() > textPieces + 1) {
        ContinuedReader f(s, std::vector<_SHOT>(shots.begin() + static_cast<std::ptrdiff_t>(textPieces) + 1, shots.end()));
        try {
            while (f.left() >= 8) {
                TBFormat run;
                run.firstChar = f.u16();
                run.fontIndex = f.u16();
                f.skip(4);
                m_data.runs.push_back(run);
            }
        } catch (const ShortRead&) {
        }
    }
    s.clear();
    s.seekg(resume);
}

// ---------------------------------------------------------------- BiffSHFMLA

BiffSHFMLA::BiffSHFMLA(std::stringstream& s, IBiffObject* owner, IFormulaStringSink* sink, bool biff8)
    : BiffRecord(s, owner), m_sink(sink), m_biff8(biff8) {
    // Rows are 16-bit and columns 8-bit, the range the shared formula covers.
    BiffReader r(s, bodyEnd());
    firstRow = r.u16();
    lastRow = r.u16();
    firstColumn = r.u8();
    lastColumn = r.u8();
    _AddBodyShot(s);
}

IBiffEngine* BiffSHFMLA::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    // Only the first STRING before resolution is taken. One too short for its fields is still
    // consumed, skipped to its end.
    if (id == STRING && !m_resolved && !m_hasText) {
        RecordHeader h;
        ReadHeader(s, h);
        try {
            m_text = ReadStringRecord(h, s, m_biff8);
            m_hasText = true;
        } catch (const ShortRead&) {
            TSRO_LOG_WARNING("String result skipped: shorter than its fields");
            s.clear();
            s.seekg(h.end());
        }
        return this;
    }
    return BiffRecord::__Handle(id, s);
}

// The sink gets the text only at resolution, once a record this one does not take arrives or at
// __Flush.
void BiffSHFMLA::__Resolve(std::stringstream&) {
    // The text belongs to the formula cell before this record; the other
    // cells of the range have results of their own.
    if (m_hasText && m_sink != nullptr) m_sink->takeFormulaString(m_text);
}

}  // namespace excel97_2003
}  // namespace reader
