// Writes the sample workbook that `make demo` converts: formats, merged
// cells, borders, fill colours, a hyperlink and a picture. Built from the
// same record writers the tests use.
#include <cstdio>
#include <string>

#include "support/BiffBuilder.h"
#include "support/EscherBuilder.h"

using testsupport::BiffBuilder;
using testsupport::Records;
typedef BiffBuilder::Body Body;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "samples/budget.xls";
    BiffBuilder b;
    b.bof(0x0005);
    // Fonts: 0 normal, 1 bold, 2 italic grey, 3 normal, (4 skipped), 5 big bold blue.
    b.record(0x0031, Body().u16(220).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x0031, Body().u16(220).u16(0).u16(8).u16(700).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x0031, Body().u16(200).u16(2).u16(23).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x0031, Body().u16(220).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x0031, Body().u16(320).u16(0).u16(12).u16(700).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Georgia"));
    b.record(0x041E, Body().u16(164).str16(L"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"));
    b.record(0x041E, Body().u16(165).str16(L"d mmmm yyyy"));
    auto xf = [&b](unsigned font, unsigned format, unsigned align, unsigned borders, unsigned fill) {
        // borders: style nibble for all four sides; fill: pattern colour index (0 none)
        b.record(0x00E0, Body().u16(font).u16(format).u16(0).u8(align).u8(0).u8(0).u8(0)
                             .u16(borders * 0x1111).u16(8 | (8 << 7)).u32(8 | (8 << 7) | (fill ? 0x04000000u : 0)).u16(fill ? (fill | (65 << 7)) : 0x20C0));
    };
    xf(0, 0, 0x20, 0, 0);      // 0 General
    xf(1, 0, 0x22, 1, 22);     // 1 header: bold, centred, thin borders, grey fill
    xf(0, 164, 0x20, 1, 0);    // 2 currency with borders
    xf(0, 10, 0x20, 1, 0);     // 3 percent
    xf(0, 165, 0x20, 1, 0);    // 4 long date
    xf(5, 0, 0x12, 0, 0);      // 5 title: big, centred vertically and horizontally
    xf(1, 164, 0x20, 6, 44);   // 6 total: bold currency, double border, light fill
    xf(2, 0, 0x20, 0, 0);      // 7 note
    const std::wstring strings[] = {L"Quarterly budget", L"Item", L"Cost", L"Share", L"Due",
                                    L"Rent", L"Salaries", L"Travel", L"Total",
                                    L"Figures are in US dollars.", L"Made for the Tessaro demo"};
    Body sst;
    sst.u32(11).u32(11);
    for (const std::wstring& s : strings) sst.str16(s);
    b.record(0x00FC, sst);
    Records blipBody;
    // A WMF picture (a red rectangle) for the picture store.
    const BiffBuilder::Bytes wmf = testsupport::tinyWmf(400, 200);
    blipBody.raw(testsupport::repeat(16, 7)).u32(static_cast<std::uint32_t>(wmf.size())).u32(0).u32(0).u32(400).u32(200).u32(0).u32(0)
        .u32(static_cast<std::uint32_t>(wmf.size())).u8(0xFE).u8(0xFE).raw(wmf);
    Records fbse;
    fbse.u8(3).u8(3).raw(testsupport::repeat(16, 7)).u16(0xFF).u32(static_cast<std::uint32_t>(blipBody.bytes.size() + 8))
        .u32(1).u32(0).u8(0).u8(0).u8(0).u8(0).record(0, 0x216, 0xF01B, blipBody.bytes);
    Records group;
    group.container(0xF000, 0).container(0xF001, 0).record(2, 3, 0xF007, fbse.bytes);
    b.record(0x00EB, group.bytes);
    const std::size_t at1 = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Budget"));
    const std::size_t at2 = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Notes"));
    // The chart's references name this workbook's first sheet.
    b.record(0x01AE, Body().u16(2).u16(0x0401));
    b.record(0x0017, Body().u16(1).u16(0).u16(0).u16(0));
    b.eof();

    b.patch32(at1, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    b.record(0x007D, Body().u16(0).u16(0).u16(18 * 256).u16(0).u16(0));
    b.record(0x007D, Body().u16(1).u16(3).u16(14 * 256).u16(0).u16(0));
    b.record(0x0208, Body().u16(0).u16(0).u16(4).u16(600).u32(0).u16(0x40).u16(0));
    b.record(0x00FD, Body().u16(0).u16(0).u16(5).u32(0));
    for (unsigned c = 0; c < 4; ++c) b.record(0x00FD, Body().u16(1).u16(c).u16(1).u32(1 + c));
    const double costs[3] = {12000, 48250.5, 3125.75};
    for (unsigned r = 0; r < 3; ++r) {
        b.record(0x00FD, Body().u16(2 + r).u16(0).u16(2).u32(5 + r));
        b.record(0x0203, Body().u16(2 + r).u16(1).u16(2).f64(costs[r]));
        b.record(0x0203, Body().u16(2 + r).u16(2).u16(3).f64(costs[r] / 63376.25));
        b.record(0x027E, Body().u16(2 + r).u16(3).u16(4).u32((static_cast<std::uint32_t>(45292 + 30 * r) << 2) | 2));
    }
    b.record(0x00FD, Body().u16(5).u16(0).u16(6).u32(8));
    b.record(0x0203, Body().u16(5).u16(1).u16(6).f64(63376.25));
    b.record(0x0203, Body().u16(5).u16(2).u16(6).f64(-125.5));
    b.record(0x00FD, Body().u16(7).u16(0).u16(7).u32(9));
    b.record(0x00E5, Body().u16(1).u16(0).u16(0).u16(0).u16(3));  // the title spans A1:D1
    Records dg;
    dg.container(0xF002, 0).container(0xF003, 0);
    dg.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(0).u32(0).bytes);
    dg.container(0xF004, 0).record(2, 75, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
    dg.record(3, 1, 0xF00B, Records().u16(0x4104).u32(1).bytes);
    dg.record(0, 0, 0xF010, Records().u16(0).u16(5).u16(0).u16(1).u16(0).u16(7).u16(0).u16(6).u16(0).bytes);
    dg.record(0, 0, 0xF011, BiffBuilder::Bytes());
    b.record(0x00EC, dg.bytes);
    b.record(0x005D, Body().u16(0x15).u16(18).u16(8).u16(1).u16(0).raw(BiffBuilder::Bytes(12, 0)).u16(0).u16(0));
    // A pie of the costs below the table: its shape, its object, its substream.
    Records chartShape;
    chartShape.container(0xF004, 0).record(2, 201, 0xF00A, Records().u32(1026).u32(0xA00).bytes);
    chartShape.record(0, 0, 0xF010, Records().u16(0).u16(0).u16(0).u16(9).u16(0).u16(3).u16(0).u16(24).u16(0).bytes);
    chartShape.record(0, 0, 0xF011, BiffBuilder::Bytes());
    b.record(0x00EC, chartShape.bytes);
    b.record(0x005D, Body().u16(0x15).u16(18).u16(5).u16(2).u16(0).raw(BiffBuilder::Bytes(12, 0)).u16(0).u16(0));
    b.bof(0x0020);
    b.record(0x1002, Body().u32(0).u32(0).u32(300u << 16).u32(200u << 16));
    b.record(0x1003, Body().u16(1).u16(1).u16(3).u16(3).u16(1).u16(0));
    auto brai = [&b](unsigned id, unsigned column) {
        Body body;
        body.u8(id).u8(2).u16(0).u16(0);
        if (column == ~0u) body.u16(0);
        else body.u16(11).u8(0x3B).u16(0).u16(2).u16(4).u16(column | 0xC000).u16(column | 0xC000);
        b.record(0x1051, body);
    };
    brai(0, ~0u);
    b.record(0x100D, Body().u16(0).str8(L"Cost"));
    brai(1, 1);
    brai(2, 0);
    brai(3, ~0u);
    b.record(0x1014, Body().raw(BiffBuilder::Bytes(20, 0)));
    b.record(0x1033, Body());
    b.record(0x1019, Body().u16(0).u16(0).u16(0));
    b.record(0x1034, Body());
    b.record(0x1025, Body().raw(BiffBuilder::Bytes(32, 0)));  // the title's text record
    brai(0, ~0u);
    b.record(0x100D, Body().u16(0).str8(L"Where the money goes"));
    b.record(0x1027, Body().u16(1).u16(0).u16(0));
    b.eof();
    b.eof();

    b.patch32(at2, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    b.record(0x007D, Body().u16(0).u16(0).u16(40 * 256).u16(0).u16(0));
    b.record(0x00FD, Body().u16(0).u16(0).u16(7).u32(9));
    b.record(0x00FD, Body().u16(1).u16(0).u16(0).u32(10));
    Body link;
    link.u16(1).u16(1).u16(0).u16(0).raw(BiffBuilder::Bytes(20, 0)).u32(0x17).u32(1).u16(0).raw(BiffBuilder::Bytes(20, 0));
    for (wchar_t c : std::wstring(L"Budget!A1")) link.u16(static_cast<unsigned>(c));
    link.u16(0);
    b.record(0x01B8, Body().u16(1).u16(1).u16(0).u16(0).raw(BiffBuilder::Bytes(20, 0)).u32(0x1C).u32(1).u16(0).u32(0)
                         .u16('B').u16('u').u16('d').u16('g').u16('e').u16('t').u16('!').u16('A').u16('1').u16(0));
    b.eof();

    const BiffBuilder::Bytes file = b.compound();
    FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
