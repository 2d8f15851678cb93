/*
 * Reads one chart substream into a CHART_INFO. readChartData places the chart from its anchor and
 * runs the record loop with this object as its own engine. __Handle then fills the chart's type,
 * series, legend and title, and stores per-series cell ranges, cached point texts, datasheet cells
 * and marker and explosion settings in members. finishLook applies the marker and explosion
 * settings once the loop is done. resolveCellReferences, or resolveDatasheet for a graph with a
 * datasheet, later turns the stored ranges, caches or cells into categories and values, so both
 * need __Handle to have run first. CellNumber turns a cell's shown text into a number.
 */
#include "Reader/Excel/97_2003/ChartObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "Common/ByteReader.h"
#include "Common/CodePage.h"
#include "Common/ExceptionContainer.h"
#include "Common/NumberParse.h"
#include "Reader/Excel/97_2003/Workbook.h"

namespace reader {
namespace excel97_2003 {

namespace {

// 16.16 fixed point, points to pixels.
double fixedPixels(std::uint32_t v) {
    // The signed cast keeps negative values negative. Example: 0x00480000 is 72 points, and
    // 72/0.75 gives 96 pixels.
    return static_cast<double>(static_cast<std::int32_t>(v)) / 65536.0 / 0.75;
}

void skip(std::stringstream& s, const RecordHeader& h) {
    // Clears any failure first so the jump to the record's end still takes effect.
    s.clear();
    s.seekg(h.end());
}

}  // namespace

int ChartObject::readChartData(std::stringstream& s, const ChartAnchor* anchor) {
    CHART_INFO& c = *info;
    if (anchor != nullptr) {
        // The anchor alternates cell and offset: column, dx, row, dy, and so on. Column offsets
        // are in 1024ths of a cell and row offsets in 256ths; for example, 512 becomes 0.5, and
        // anything beyond a whole cell is capped at 1.
        c.col1 = anchor->v[0], c.row1 = anchor->v[2], c.col2 = anchor->v[4], c.row2 = anchor->v[6];
        // Offsets are kept as fractions of their cells.
        c.dx1 = std::min(anchor->v[1] / 1024.0, 1.0);
        c.dy1 = std::min(anchor->v[3] / 256.0, 1.0);
        c.dx2 = std::min(anchor->v[5] / 1024.0, 1.0);
        c.dy2 = std::min(anchor->v[7] / 256.0, 1.0);
    } else {
        // Without an anchor the chart defaults to 960 by 480 at the origin; the CHART record
        // replaces these numbers when one is read.
        c.absolutePosition = true;
        c.left = c.top = 0;
        c.width = 960;
        c.height = 480;
    }
    try {
        // A ShortRead thrown by any handler ends the loop here and becomes a raised error.
        // finishLook still runs, so whatever was read is kept.
        __Parse(s, this);
    } catch (const ShortRead&) {
        common::raise(eEx_IOS, "Small string");
    }
    finishLook();
    return common::errorPending() ? -1 : 0;
}

void ChartObject::finishLook() {
    CHART_INFO& c = *info;
    c.legend = m_legend ? CHART_INFO::eLegendShown : CHART_INFO::eLegendNone;
    // A series without a marker format has automatic markers.
    if (c.type == CHART_INFO::eLine)
        for (std::size_t s = 0; s < c.series.size() && !c.markers; ++s) {
            // A line chart shows markers as soon as one series has no MARKERFORMAT entry or has
            // one that says markers are shown.
            const auto it = m_seriesMarkers.find(static_cast<unsigned>(s));
            c.markers = it == m_seriesMarkers.end() || it->second;
        }
    if ((c.type == CHART_INFO::ePie || c.type == CHART_INFO::ePie3D) && !m_pieExplosion.empty() && !c.series.empty()) {
        // Points are known once the references are read: the list covers the most a chart draws.
        const auto all = m_pieExplosion.find(0xFFFF);
        // Example: entries {2: 25} give 3 points, {0, 0, 25}. A nonzero all-points value of 10
        // gives kMaxPoints points of 10, and any explicit entries then replace their own points.
        std::size_t n = 0;
        for (const auto& e : m_pieExplosion)
            if (e.first != 0xFFFF) n = std::max<std::size_t>(n, e.first + 1);
        if (all != m_pieExplosion.end() && all->second != 0) n = CChartDrawer::kMaxPoints;
        c.explosion.assign(std::min<std::size_t>(n, CChartDrawer::kMaxPoints), all != m_pieExplosion.end() ? all->second : 0);
        for (const auto& e : m_pieExplosion)
            if (e.first < c.explosion.size()) c.explosion[e.first] = e.second;
    }
}

std::wstring ChartObject::seriesTextAfter(std::stringstream& s) {
    RecordHeader next;
    // When the next record is not SERIESTEXT, the stream is left untouched and the text is empty;
    // otherwise the stream is left after that record.
    if (!PeekHeader(s, next) || next.id != SERIESTEXT) return std::wstring();
    ReadHeader(s, next);
    BiffReader r(s, next.end());
    std::wstring text;
    try {
        r.u16();
        const unsigned count = r.u8();
        text = r.chars(count, true);
    } catch (const ShortRead&) {
        text.clear();  // a damaged text is no text
    }
    skip(s, next);
    return text;
}

void ChartObject::readBrai(std::stringstream& s, const RecordHeader& h) {
    // The link byte says which part of the current series the reference feeds: 0 its name, 1 its
    // values, 2 its categories.
    BiffReader r(s, h.end());
    const unsigned link = r.u8();
    r.u8();
    r.skip(4);
    const unsigned length = r.u16();
    std::shared_ptr<chartx::CHART_DATA_RANGE> range;
    // A length with no formula bytes after it is not a formula.
    if (length != 0 && r.left() == 0) {
        // No formula follows: Microsoft Graph's link, the number of the
        // datasheet row or column that holds the series.
        if (link == 1 && !m_datasheetIndex.empty()) m_datasheetIndex.back() = length;
    } else if (length != 0) {
        switch (r.u8()) {
            case 0x3A: case 0x5A: case 0x7A: {  // one cell of a sheet
                range = std::make_shared<chartx::CHART_DATA_RANGE>();
                range->ixti = r.u16();
                range->firstRow = range->lastRow = r.u16();
                // The column is kept as the remainder by 16384, so 16385 becomes 1.
                range->firstColumn = range->lastColumn = r.u16() % 16384;
                break;
            }
            case 0x3B: case 0x5B: case 0x7B: {  // an area of a sheet
                range = std::make_shared<chartx::CHART_DATA_RANGE>();
                range->ixti = r.u16();
                range->firstRow = r.u16();
                range->lastRow = r.u16();
                range->firstColumn = r.u16() % 16384;
                range->lastColumn = r.u16() % 16384;
                break;
            }
            default:
                break;
        }
    }
    // Moves to the record's end whatever was read, so that the SERIESTEXT check below sees the
    // next header.
    skip(s, h);
    ++m_braiCount;
    // m_braiCount restarts at each SERIES, so the fifth and later BRAI records of a series fall
    // here. Their text waits until an OBJECTLINK applies it as the title.
    if (m_braiCount > 4) {
        // The one that links the chart title.
        RecordHeader next;
        if (PeekHeader(s, next) && next.id == SERIESTEXT) m_pendingTitle = seriesTextAfter(s);
        return;
    }
    if (link == 0) {
        RecordHeader next;
        if (PeekHeader(s, next) && next.id == SERIESTEXT && !info->series.empty()) {
            const std::wstring text = seriesTextAfter(s);
            // A name that is already set is kept.
            if (info->series.back().name.empty()) info->series.back().name = text;
        }
    } else if (link == 1 && !valueRanges.empty()) {
        // Replaces the null that SERIES pushed for this series; the range stays null when the
        // formula is not one the switch reads.
        valueRanges.back() = range;
    } else if (link == 2 && !categoryRanges.empty()) {
        categoryRanges.back() = range;
    }
}

// Looks at the record after the BEGIN that follows CHARTFORMAT to pick the chart's type, then goes
// back so that those records still reach __Handle.
void ChartObject::readChartFormat(std::stringstream& s) {
    RecordHeader begin, kind;
    if (!PeekHeader(s, begin) || begin.id != BEGIN) return;
    const std::streampos here = s.tellg();
    s.seekg(begin.end());
    const bool haveKind = PeekHeader(s, kind);
    std::uint16_t flags = 0;
    // In BAR, bit 1 of the third 16-bit field marks a stacked chart.
    if (haveKind && kind.id == BAR && kind.size >= 6) {
        s.seekg(kind.body());
        BiffReader r(s, kind.end());
        r.u16();
        r.u16();
        flags = r.u16();
    }
    // A peek or read that fell short may have failed the stream, which would block the seek back.
    s.clear();
    s.seekg(here);
    if (!haveKind) return;
    switch (kind.id) {
        case BAR: info->type = (flags & 0x0002) != 0 ? CHART_INFO::eBarStacked : CHART_INFO::eBar; break;
        case LINE: info->type = CHART_INFO::eLine; break;
        case BOPPOP: info->type = CHART_INFO::ePie; break;
        case PIE: info->type = CHART_INFO::ePie; break;
        case AREA: info->type = CHART_INFO::eArea; break;
        case SCATTER: info->type = CHART_INFO::eLine; break;
        case RADAR: info->type = CHART_INFO::eLine; break;
        case RADARAREA: info->type = CHART_INFO::eArea; break;
        case SURF: info->type = CHART_INFO::eArea; break;
        default: break;
    }
}

IBiffEngine* ChartObject::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    RecordHeader h;
    // A header that cannot be read, or a record that runs past the stream, throws ShortRead, which
    // readChartData catches.
    if (!ReadHeader(s, h)) throw ShortRead();
    if (h.end() > static_cast<std::streamoff>(StreamSize(s))) throw ShortRead();
    switch (id) {
        case CHART: {
            BiffReader r(s, h.end());
            x = fixedPixels(r.u32());
            y = fixedPixels(r.u32());
            dx = fixedPixels(r.u32());
            dy = fixedPixels(r.u32());
            // CHART sets pixels only for a chart without an anchor. Values are rounded and clamped
            // to 0..32767; for example, 96.4 becomes 96.
            if (info->absolutePosition) {
                auto px = [](double v) {
                    return static_cast<std::int16_t>(std::min(32767.0, std::max(0.0, std::floor(v + 0.5))));
                };
                info->left = px(x);
                info->top = px(y);
                info->width = px(dx);
                info->height = px(dy);
            }
            break;
        }
        case SERIES:
            // The three range lists and m_datasheetIndex each get one entry per series, so back()
            // always refers to the current series.
            m_braiCount = 0;
            info->series.push_back(CHART_SERIES());
            categoryRanges.push_back(nullptr);
            valueRanges.push_back(nullptr);
            m_datasheetIndex.push_back(0);
            break;
        case BRAI:
            readBrai(s, h);
            return this;
        case OBJECTLINK: {
            BiffReader r(s, h.end());
            if (r.u16() == 1) {
                info->title = m_pendingTitle;
                info->hasTitle = true;
            }
            break;
        }
        case CHARTFORMAT:
            skip(s, h);
            // Only the first chart format that names a type counts.
            if (info->type == CHART_INFO::eNone) readChartFormat(s);
            return this;
        case SIINDEX: {
            BiffReader r(s, h.end());
            // The kind chooses where the cached cells below go: 1 holds values and 2 holds
            // categories, the two kinds resolveCellReferences looks up.
            m_cacheKind = r.u16();
            break;
        }
        case NUMBER:
        case LABEL: {
            if (m_cacheKind != 1 && m_cacheKind != 2) break;
            BiffReader r(s, h.end());
            const unsigned point = r.u16(), series = r.u16();
            r.u16();
            // Points and series beyond the drawing limits are dropped.
            if (point >= kMaxReferencedCells || series >= CChartDrawer::kMaxSeries) break;
            std::wstring text;
            if (id == NUMBER) {
                // Written as CellNumber reads it back, whatever the host's
                // decimal point: the shortest text that gives the same double.
                char buffer[64];
                // to_chars gives the shortest text that reads back as the same double.
                const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, r.f64());
                if (end.ec == std::errc()) text = std::wstring(buffer, end.ptr);
            } else {
                const unsigned count = r.u16();
                text = r.chars(count, true);
            }
            m_cache[m_cacheKind][series][point] = text;
            break;
        }
        case NUMBER2:
        case LABEL2:
            readDatasheetCell(h, s);
            break;
        case GRAPHPLOTBY: {
            BiffReader r(s, h.end());
            // A nonzero byte means series by rows; resolveDatasheet falls back to this only when
            // the series' names do not tell.
            m_seriesInRows = r.u8() != 0;
            break;
        }
        case LEGEND: {
            m_legend = true;
            BiffReader r(s, h.end());
            r.skip(16);
            // Docked at the bottom (0), the top (2) or the left (4); anything else stands right.
            const unsigned at = r.u8();
            info->legendPosition = at == 0 ? CHART_INFO::eLegendBottom : at == 2 ? CHART_INFO::eLegendTop
                                 : at == 4 ? CHART_INFO::eLegendLeft : CHART_INFO::eLegendRight;
            break;
        }
        case DATAFORMAT: {
            BiffReader r(s, h.end());
            m_formatPoint = r.u16();
            m_formatSeries = r.u16();
            break;
        }
        case MARKERFORMAT: {
            // Only a series-wide format (point 0xFFFF from the DATAFORMAT before it) sets that
            // series' markers.
            if (m_formatPoint != 0xFFFF || m_formatSeries >= CChartDrawer::kMaxSeries) break;
            BiffReader r(s, h.end());
            r.skip(8);
            const unsigned kind = r.u16(), flags = r.u16();
            m_seriesMarkers[m_formatSeries] = kind != 0 || (flags & 1) != 0;
            break;
        }
        case PIEFORMAT: {
            // Only the first series' explosions are kept, capped at 400.
            if (m_formatSeries != 0 || (m_formatPoint != 0xFFFF && m_formatPoint >= CChartDrawer::kMaxPoints)) break;
            BiffReader r(s, h.end());
            m_pieExplosion[m_formatPoint] = static_cast<std::uint16_t>(std::min<unsigned>(r.u16(), 400u));
            break;
        }
        case CHART3D:
            // Turns a type already set into its 3-D form, so it depends on CHARTFORMAT having come
            // first; other types stay as they are.
            switch (info->type) {
                case CHART_INFO::eBar: info->type = CHART_INFO::eBar3D; break;
                case CHART_INFO::eBarStacked: info->type = CHART_INFO::eBar3DStacked; break;
                case CHART_INFO::eArea: info->type = CHART_INFO::eArea3D; break;
                case CHART_INFO::eLine: info->type = CHART_INFO::eLine3D; break;
                case CHART_INFO::ePie: info->type = CHART_INFO::ePie3D; break;
                default: break;
            }
            break;
        default:
            if (IsBof(h.id)) {
                // A substream inside the chart has nothing for it.
                skip(s, h);
                // The BOF header has been passed, so the skip starts inside the substream at depth
                // 1.
                SkipSubstream(s);
                return this;
            }
            break;
    }
    // Every case that does not return above leaves the stream at the record's end, whatever it
    // read.
    skip(s, h);
    return this;
}

void ChartObject::resolveCellReferences(ExcelSheet*, const Workbook* workbook) {
    // A chart with datasheet cells takes its data from resolveDatasheet instead.
    if (!m_datasheet.empty()) return;  // a graph's data are its datasheet's
    auto each = [&](const chartx::CHART_DATA_RANGE& r, auto f) {
        unsigned cells = 0;
        for (unsigned row = r.firstRow; row <= r.lastRow; ++row)
            for (unsigned col = r.firstColumn; col <= r.lastColumn; ++col) {
                // Stops after kMaxReferencedCells cells, so a very large range cannot flood the
                // chart.
                if (++cells > kMaxReferencedCells) return;
                f(workbook->getExternalSheetCellValue(r.ixti, row, col));
            }
    };
    auto local = [&](const std::shared_ptr<chartx::CHART_DATA_RANGE>& r) {
        // Only ranges on local sheets are read from the workbook; other ranges use the points
        // cached in the file.
        return r && workbook != nullptr && workbook->isLocalSheetReference(r->ixti);
    };
    // Points the file kept for a series, in order, gaps included.
    auto cached = [&](unsigned kind, unsigned series, auto f) {
        const auto k = m_cache.find(kind);
        if (k == m_cache.end()) return false;
        const auto s = k->second.find(series);
        if (s == k->second.end() || s->second.empty()) return false;
        // Points missing from the cache come out as empty text, which CellNumber turns into 0. For
        // example, cached points {0, 2} give three values, the middle one 0.
        const unsigned last = s->second.rbegin()->first;
        for (unsigned point = 0; point <= last; ++point) {
            const auto p = s->second.find(point);
            f(p != s->second.end() ? p->second : std::wstring());
        }
        return true;
    };
    const auto addCategory = [&](const std::wstring& text) { info->categories.push_back(text); };
    // The categories come from the first series' category range, or else from the category cache
    // of series 0.
    if (!categoryRanges.empty() && local(categoryRanges.front())) each(*categoryRanges.front(), addCategory);
    else cached(2, 0, addCategory);
    for (std::size_t i = 0; i < info->series.size(); ++i) {
        std::vector<float>& values = info->series[i].values;
        const auto addValue = [&](const std::wstring& text) { values.push_back(static_cast<float>(CellNumber(text))); };
        if (i < valueRanges.size() && local(valueRanges[i])) each(*valueRanges[i], addValue);
        else cached(1, static_cast<unsigned>(i), addValue);
    }
}

void ChartObject::readDatasheetCell(const RecordHeader& h, std::stringstream& s) {
    // Cells beyond kMaxReferencedCells are ignored.
    if (m_datasheet.size() >= kMaxReferencedCells) return;
    BiffReader r(s, h.end());
    const unsigned row = r.u16(), column = r.u16();
    r.skip(3);  // cell attributes
    std::wstring text;
    if (h.id == NUMBER2) {
        char buffer[64];
        const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, r.f64());
        if (end.ec == std::errc()) text.assign(buffer, end.ptr);
    } else {
        // The length is one byte in the old LABEL layout, two in some
        // graphs': the record's size tells which.
        unsigned count = r.u8();
        // When the bytes left do not equal the one-byte count, a second byte holds the high part.
        // Example: 300 bytes left with first byte 44 reads next byte 1, and 44|256 gives 300.
        if (r.left() != count) count |= r.u8() << 8;
        // A count larger than the bytes left is cut to what is there.
        std::string bytes(std::min<std::uint64_t>(count, r.left()), '\0');
        if (!bytes.empty()) r.bytes(&bytes[0], bytes.size());
        text = ::common::DecodeCodePage(1252, bytes);
    }
    m_datasheet[{row, column}] = text;
}

void ChartObject::resolveDatasheet() {
    if (m_datasheet.empty()) return;
    auto cell = [&](unsigned row, unsigned column) {
        const auto it = m_datasheet.find({row, column});
        return it != m_datasheet.end() ? it->second : std::wstring();
    };
    // The series' names repeat the headings of their rows or columns; where
    // they do not tell, the chart's own setting does.
    unsigned rowNames = 0, columnNames = 0;
    // Each series votes: its name is compared with the heading cell of its row (column 0) and of
    // its column (row 0).
    for (std::size_t i = 0; i < info->series.size() && i < m_datasheetIndex.size(); ++i) {
        const unsigned k = m_datasheetIndex[i];
        const std::wstring& name = info->series[i].name;
        if (k == 0 || name.empty()) continue;
        if (cell(k, 0) == name) ++rowNames;
        if (cell(0, k) == name) ++columnNames;
    }
    // A tie, including no votes at all, falls back to the GRAPHPLOTBY setting.
    const bool inRows = rowNames != columnNames ? rowNames > columnNames : m_seriesInRows;
    unsigned points = 0;
    // Row 0 and column 0 hold headings, so the largest index along the point axis is the number of
    // points.
    for (const auto& c : m_datasheet) points = std::max(points, inRows ? c.first.second : c.first.first);
    points = std::min(points, kMaxReferencedCells);
    auto at = [&](unsigned series, unsigned point) { return inRows ? cell(series, point) : cell(point, series); };
    info->categories.clear();
    // Categories come from the heading line, points 1 through points.
    for (unsigned p = 1; p <= points; ++p) info->categories.push_back(at(0, p));
    for (std::size_t i = 0; i < info->series.size() && i < m_datasheetIndex.size(); ++i) {
        const unsigned k = m_datasheetIndex[i];
        // A series with no datasheet link keeps its values as they were.
        if (k == 0) continue;
        std::vector<float>& values = info->series[i].values;
        values.clear();
        for (unsigned p = 1; p <= points; ++p) values.push_back(static_cast<float>(CellNumber(at(k, p))));
        if (info->series[i].name.empty()) info->series[i].name = at(k, 0);
    }
}

// Prints the type, names, ranges and position to standard output.
void ChartObject::printChartData() const {
    std::printf("ChartType: %u\n", info->type);
    for (const CHART_SERIES& s : info->series) std::printf("legend: \"%ls\"\n", s.name.c_str());
    auto range = [](const char* label, const std::shared_ptr<chartx::CHART_DATA_RANGE>& r) {
        if (r) std::printf("%s: ( %u; %u ) - ( %u, %u )\n", label, r->firstRow, r->firstColumn, r->lastRow, r->lastColumn);
        else std::printf("%s: NULL\n", label);
    };
    for (std::size_t i = 0; i < valueRanges.size(); ++i) {
        range("x_range", categoryRanges[i]);
        range("y_range", valueRanges[i]);
    }
    std::printf("x ( %0.2lf ) y ( %0.2lf ) dx ( %0.2lf ) dy ( %0.2lf )\n", x, y, dx, dy);
}

bool LastClientAnchor(const std::string& drawing, ChartAnchor& anchor) {
    bool found = false;
    common::ByteReader r(drawing.data(), drawing.size());
    try {
        // Each record header is 8 bytes: version and instance, type, then a 32-bit length.
        while (r.remaining() >= 8) {
            const unsigned verInstance = r.u16(), type = r.u16();
            const std::uint32_t length = r.u32();
            // A low nibble of 0x0F marks a container: its body is not skipped, so the next pass
            // reads its first child record.
            if ((verInstance & 0x0F) == 0x0F) continue;  // a container: its records follow
            // A length beyond what is left ends the walk.
            if (length > r.remaining()) break;
            common::ByteReader body = r.sub(length);
            if (type == 0xF010 && length >= 18) {
                body.skip(2);
                // Each match overwrites the anchor, so the last match in the drawing is the one
                // returned.
                for (std::uint16_t& v : anchor.v) v = body.u16();
                found = true;
            }
        }
    } catch (const common::ShortRead&) {
        // the records are checked against what is left: nothing reads past it
    }
    return found;
}

// Example: "(1,234.5)" gives -1234.5 and "12%" gives 0.12. Text with any other character, or with
// no digits, gives 0, as does text that does not parse to a finite number.
double CellNumber(const std::wstring& text) {
    std::string digits;
    bool negative = false, percent = false;
    for (wchar_t c : text) {
        // Both the ASCII hyphen and U+2212 are taken as a minus sign.
        if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+') digits.push_back(static_cast<char>(c));
        else if (c == L'-' || c == 0x2212) digits.push_back('-');
        else if (c == L'(') negative = true;
        else if (c == L'%') percent = true;
        else if (c == L',' || c == L' ' || c == 0xA0 || c == L')' || c == L'$' || c == 0x20AC || c == 0xA3 || c == 0xA5) continue;
        else return 0.0;  // not a number the sheet shows
    }
    if (digits.empty()) return 0.0;
    double v = 0;
    if (!::common::ParseWholeDouble(digits, v) || !std::isfinite(v)) return 0.0;
    if (percent) v /= 100.0;
    // Parentheses negate whatever was parsed, so "(-5)" gives 5.
    return negative ? -v : v;
}

}  // namespace excel97_2003
}  // namespace reader
