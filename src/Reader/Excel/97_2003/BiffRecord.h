#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/data/DataTable.h"
#include "Reader/Excel/97_2003/BiffStream.h"

namespace reader {
namespace excel97_2003 {

// One record of the stream as an engine: a record that must see the
// CONTINUE records after it is handed each of them, and when any other
// record arrives it parses what it gathered and passes that record on to
// its owner, as if nothing had been in between.
class BiffRecord : public IBiffEngine {
public:
    // Reads the header at the stream's position; the stream is left at the
    // first body byte.
    BiffRecord(std::stringstream& s, IBiffObject* owner);
    ~BiffRecord() override {}

    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __Flush(std::stringstream& s) override;
    // Parses the gathered shots.
    virtual void __Resolve(std::stringstream&) {}
    // Raises "Buffer not available." when fewer than need bytes are left.
    void __CheckBufferStatus(std::stringstream& s, unsigned need);

    unsigned GetID() const { return m_id; }
    unsigned GetRecordSize() const { return m_size; }
    unsigned GetSize() const { return m_size + 4u; }
    bool IsRequiredBufferAvailable(std::stringstream& s, unsigned n) { return GetAvailableSize(s) >= n; }
    std::uint64_t GetAvailableSize(std::stringstream& s);
    const BiffContinueNavigator& navigator() const { return m_navigator; }

protected:
    // Adds the rest of the record's body (from the stream's position) as the
    // first shot and moves the stream to the record's end.
    void _AddBodyShot(std::stringstream& s);
    // Adds the CONTINUE record at the stream's position as a shot.
    void _AddContinueRecord(std::stringstream& s);
    std::streamoff bodyEnd() const { return m_start + 4 + m_size; }

    BiffContinueNavigator m_navigator;
    unsigned m_id = 0;
    std::uint16_t m_size = 0;
    IBiffObject* m_owner;
    std::streamoff m_start = 0;
    bool m_resolved = false;
};

// The shared-string table; its strings may cross into CONTINUE records,
// where they restart with a fresh flags byte.
class BiffSST : public BiffRecord {
public:
    BiffSST(std::stringstream& s, IBiffObject* owner);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __Resolve(std::stringstream& s) override;

    bool GetString(unsigned i, std::wstring& out) const;
    // The formatting runs of string i (first character, font index), in
    // order and inside its text; null when it has none.
    const common::data::TextRuns* GetRuns(unsigned i) const;
    std::size_t size() const { return m_strings.size(); }

private:
    std::uint32_t m_unique = 0;
    std::vector<std::wstring> m_strings;
    // Only the strings that have runs: most have none.
    std::map<unsigned, common::data::TextRuns> m_runs;
};

struct FtLbsData {
    bool present = false;
    unsigned sourceColumn = 0, firstRow = 0, lastRow = 0;
    unsigned count = 0, selType = 3, selected = 0;
    std::vector<unsigned> selectedItems;
};

// What an OBJ record says of its object.
struct ObjData {
    bool hasCmo = false;
    unsigned objectType = 0;
    unsigned objectId = 0;
    bool uiObject = false;  // made by the application itself (autofilter arrows)
    FtLbsData lbs;
};

// An OBJ record (BIFF8 layout) and its continuations.
class BiffObj : public BiffRecord {
public:
    BiffObj(std::stringstream& s, IBiffObject* owner);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __Resolve(std::stringstream& s) override;
    const ObjData& data() const { return m_data; }

private:
    ObjData m_data;
};

// An OBJ record of an older layout: gathered with its continuations
// (CONTINUE and IMDATA), nothing is read from it.
class Biff7Obj : public BiffRecord {
public:
    Biff7Obj(std::stringstream& s, IBiffObject* owner);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
};

struct TBFormat {
    unsigned firstChar = 0;
    unsigned fontIndex = 0;
};

// The text of a text object and its formatting runs.
struct TxoData {
    unsigned rotation = 0;
    std::wstring text;
    std::vector<TBFormat> runs;
};

// A TXO record: the fixed part, then a CONTINUE with the text and one with
// the formatting runs.
class BiffTxo : public BiffRecord {
public:
    BiffTxo(std::stringstream& s, IBiffObject* owner);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __Resolve(std::stringstream& s) override;
    const TxoData& data() const { return m_data; }

private:
    TxoData m_data;
    unsigned m_length = 0, m_runBytes = 0;
    // What the continuations taken so far hold: text pieces (each with its
    // own flags byte) until the text is complete, then the runs.
    unsigned m_textPieces = 0;
    std::uint64_t m_textChars = 0, m_runBytesSeen = 0;
};

// Receives the text of a string formula result.
class IFormulaStringSink {
public:
    virtual ~IFormulaStringSink() {}
    virtual void takeFormulaString(const std::wstring& text) = 0;
};

// A shared formula. The STRING record that may follow it is the string
// result of the FORMULA record before it (the first cell of the range).
class BiffSHFMLA : public BiffRecord {
public:
    BiffSHFMLA(std::stringstream& s, IBiffObject* owner, IFormulaStringSink* sink, bool biff8);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __Resolve(std::stringstream& s) override;

    unsigned firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    bool hasText() const { return m_hasText; }
    const std::wstring& text() const { return m_text; }

private:
    IFormulaStringSink* m_sink;
    bool m_biff8;
    bool m_hasText = false;
    std::wstring m_text;
};

}  // namespace excel97_2003
}  // namespace reader
