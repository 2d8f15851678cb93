#pragma once

// Writes the "Workbook" stream of a Microsoft Graph object for tests.

#include <string>

#include "support/BiffBuilder.h"

namespace testsupport {

// A Microsoft Graph "Workbook" stream: globals, then one substream with
// the datasheet's cells (old-style LABEL and NUMBER records) and the chart.
class Graph {
    typedef BiffBuilder::Body Body;

public:
    Graph() {
        b.bof(0x0005);
        b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
        b.eof();
        b.bof(0x8000);
    }
    // The length in two bytes as some graphs write it, or in one as the
    // old LABEL layout has it.
    Graph& label(unsigned row, unsigned col, const std::string& text, bool byteLength = false) {
        Body body;
        body.u16(row).u16(col).u8(0).u8(0).u8(0);
        if (byteLength) body.u8(static_cast<unsigned>(text.size()));
        else body.u16(static_cast<unsigned>(text.size()));
        for (unsigned char c : text) body.u8(c);
        b.record(0x0004, body);
        return *this;
    }
    Graph& number(unsigned row, unsigned col, double v) {
        b.record(0x0003, Body().u16(row).u16(col).u8(0).u8(0).u8(0).f64(v));
        return *this;
    }
    Graph& plotBy(bool rows) {
        b.record(0x1055, Body().u8(rows ? 1 : 0).u8(0).u16(0).u16(0x0100));
        return *this;
    }
    // A series whose values are datasheet row or column `index`; its name
    // as the chart keeps it.
    Graph& series(unsigned index, const std::wstring& name) {
        b.record(0x1003, Body().u16(1).u16(1).u16(3).u16(3).u16(1).u16(0));
        b.record(0x1033, Body());
        b.record(0x1051, Body().u8(0).u8(1).u16(2).u16(0).u16(index));
        if (!name.empty()) b.record(0x100D, Body().u16(0).str8(name));
        b.record(0x1051, Body().u8(1).u8(1).u16(2).u16(0).u16(index));
        b.record(0x1051, Body().u8(2).u8(1).u16(2).u16(0).u16(0));
        b.record(0x1034, Body());
        return *this;
    }
    Graph& bars() {
        b.record(0x1014, Body().raw(BiffBuilder::Bytes(20, 0)));
        b.record(0x1033, Body());
        b.record(0x1017, Body().u16(0).u16(150).u16(0));
        b.record(0x1034, Body());
        return *this;
    }
    std::string stream() {
        b.eof();
        const BiffBuilder::Bytes& bytes = b.bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    BiffBuilder b;
};

}  // namespace testsupport
