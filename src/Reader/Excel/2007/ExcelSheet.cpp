#include "Reader/Excel/2007/Workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <strings.h>

#include <expat.h>

#include "Common/ConversionContext.h"
#include "Common/chart/Chart.h"
#include "Common/ExceptionContainer.h"
#include "Common/WideString.h"
#include "Common/NumberParse.h"
#include "Common/xml/AlternateContent.h"
#include "Common/xml/ContentScanner.h"
#include "Common/xml/ExpatParser.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/DrawingMLShape.h"
#include "Reader/common/Vml.h"
#include "Reader/Excel/2007/XmlShorthands.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace excel2007 {

using ::common::data::DataCell;
using ::common::data::DataColumn;
using ::common::data::DataRow;
using expatc::DOMNode;

namespace {

using reader::common::localPart;

// "AB12" into 0-based column and row; false when it is no cell reference.
bool parseRef(const std::string& ref, unsigned& column, unsigned& row) {
    std::size_t i = 0;
    unsigned long c = 0, r = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t letters = i;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i - letters < 4) c = c * 26 + (ref[i++] - 'A' + 1);
    if (i == letters) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8) r = r * 10 + (ref[i++] - '0');
    if (i == digits || i != ref.size() || r == 0) return false;
    column = static_cast<unsigned>(c - 1);
    row = static_cast<unsigned>(r - 1);
    return true;
}

}  // namespace

// ---- ExcelSheet

ExcelSheet::ExcelSheet(Workbook* workbook, const std::wstring& name, const std::wstring& path)
    : m_workbook(workbook), m_name(name), m_table(name) {
    read(path);
}

DataColumn* ExcelSheet::column(unsigned index) {
    ::common::data::DataTable::ColumnIterator it = m_table.FindColumn(index);
    if (it != m_table.EndColumn()) return *it;
    // Columns come in order, so the grid has no holes before the one asked for.
    const unsigned from = m_table.getTotalColumnCount() == 0 ? 0 : m_table.getTotalColumnCount();
    DataColumn* made = nullptr;
    for (unsigned k = std::min(from, index); k <= index; ++k) {
        if (m_table.FindColumn(k) != m_table.EndColumn()) continue;
        made = m_table.AddColumn(k, columnWidth(k));
        made->SetHidden(made->GetWidth() <= 0);
    }
    return made;
}

double ExcelSheet::columnWidth(unsigned k) {
    if (m_widthsFor != m_cols.size()) {
        // The last entry naming a column gives its width: entries painted
        // from the last, each column once, whatever the entries' spans.
        const unsigned columns = kMaxColumns;
        unsigned top = 0;
        for (const ColInfo& c : m_cols) top = std::max(top, std::min(c.max, columns));
        m_widths.assign(top, -1.0);
        std::vector<unsigned> next(top + 1);
        for (unsigned i = 0; i <= top; ++i) next[i] = i;
        auto unpainted = [&next](unsigned i) {
            unsigned root = i;
            while (next[root] != root) root = next[root];
            while (next[i] != root) {
                const unsigned up = next[i];
                next[i] = root;
                i = up;
            }
            return root;
        };
        for (std::size_t e = m_cols.size(); e-- > 0;) {
            const ColInfo& c = m_cols[e];
            const unsigned last = std::min(c.max, top);
            for (unsigned i = unpainted(std::min(c.min == 0 ? 0 : c.min - 1, top)); i < last; i = unpainted(i + 1)) {
                m_widths[i] = c.width;
                next[i] = i + 1;
            }
        }
        m_widthsFor = m_cols.size();
    }
    return k < m_widths.size() && m_widths[k] >= 0 ? m_widths[k] : GetDefColumnWidth();
}

DataRow* ExcelSheet::row(unsigned index) {
    ::common::data::DataTable::RowIterator it = m_table.FindRow(index);
    if (it != m_table.EndRow()) return *it;
    return m_table.AddRow(index, m_defRowHeight);
}


// The sheet part read as a stream of elements: a sheet can hold millions of
// cells, and building its whole tree first costs several times the memory
// and time of the cells themselves.
struct SheetParser : expatc::ContentScanner::Handler {
    explicit SheetParser(ExcelSheet* sheet) : sheet(sheet) {}

    ExcelSheet* sheet;
    std::vector<std::pair<std::string, std::wstring>> links;
    std::wstring drawingId, legacyId;

    bool begin() {
        m_parser = makeParser();
        return m_parser != nullptr;
    }
    bool feed(const char* bytes, std::size_t size, bool last) {
        if (m_scanner) return scan(bytes, size, last);
        const XML_Status status = XML_Parse(m_parser, bytes, static_cast<int>(size), last);
        if (status != XML_STATUS_SUSPENDED || m_failed) return status == XML_STATUS_OK && !m_failed;
        // Stopped at the start of the cells: the scanner reads them.
        XML_ParserFree(m_parser);
        m_parser = nullptr;
        try {
            m_scanner.reset(new expatc::ContentScanner(*this));
        } catch (const std::bad_alloc&) {
            fail(eEx_BadAlloc, "Out of memory while reading the sheet.");
            return false;
        }
        const std::string rest = std::move(m_scanFrom);
        return scan(rest.data(), rest.size(), last);
    }
    ~SheetParser() {
        if (m_parser != nullptr) XML_ParserFree(m_parser);
    }

private:
    enum Text { eNone, eValue, eInlineDirect, eInlineRun };

    static const char* local(const char* name) { return localPart(name); }
    static const char* find(const char** atts, const char* name) {
        for (; atts[0] != nullptr; atts += 2)
            if (std::strcmp(atts[0], name) == 0 || std::strcmp(local(atts[0]), local(name)) == 0) return atts[1];
        return nullptr;
    }
    static bool number(const char* v, double& out) {
        if (v == nullptr || *v == '\0') return false;
        return ::common::ParseDouble(v, out) && std::isfinite(out);
    }
    static unsigned unsignedOf(const char* v) {
        double d = 0;
        return number(v, d) && d >= 0 && d <= 4294967295.0 ? static_cast<unsigned>(d) : 0;
    }
    static bool truthyOf(const char* v) { return v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

    // UTF-8 from the parser to wide characters, no more than a cell holds:
    // a string of hundreds of megabytes is read, never kept.
    static void appendUtf8(std::wstring& out, const char* s, std::size_t len) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
        const unsigned char* end = p + len;
        while (p < end && out.size() < SharedStrings::kMaxItemLength) {
            unsigned c = *p++;
            if (c < 0x80) {
                out.push_back(static_cast<wchar_t>(c));
                continue;
            }
            int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
            if (more < 0 || end - p < more) {
                out.push_back(0xFFFD);
                continue;
            }
            c &= 0x3F >> more;
            for (int i = 0; i < more; ++i) c = (c << 6) | (*p++ & 0x3F);
            out.push_back(static_cast<wchar_t>(c));
        }
    }

    void fail(eExceptionType kind, const char* message) {
        if (m_failed) return;
        m_failed = true;
        if (m_parser != nullptr) XML_StopParser(m_parser, XML_FALSE);
        try {
            ::common::raise(kind, message);
        } catch (...) {
            // No memory even for the message: the reader reports the sheet as corrupt.
        }
    }

    // Nothing may unwind through expat: an exception of the handling stops
    // the parse with an error instead.
    template <class F>
    static void guarded(void* self, F f) {
        SheetParser& me = *static_cast<SheetParser*>(self);
        try {
            f(me);
        } catch (const std::bad_alloc&) {
            me.fail(eEx_BadAlloc, "Out of memory while reading the sheet.");
        } catch (...) {
            me.fail(eEx_ExcelReaderException, "Corrupted sheet data.");
        }
    }

    XML_Parser makeParser() {
        XML_Parser parser = expatc::CreatePartParser();
        if (parser == nullptr) return nullptr;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &SheetParser::onStart, &SheetParser::onEnd);
        XML_SetCharacterDataHandler(parser, &SheetParser::onText);
        XML_SetXmlDeclHandler(parser, &SheetParser::onDeclaration);
        XML_SetStartDoctypeDeclHandler(parser, &SheetParser::onDoctype);
        return parser;
    }

    static void XMLCALL onStart(void* self, const char* name, const char** atts) {
        if (static_cast<SheetParser*>(self)->m_reopening) return;
        guarded(self, [name, atts](SheetParser& me) {
            ++me.m_tagDepth;
            if (me.m_tagDepth == 1 && !me.currentTag(me.m_rootTag)) me.m_rootTag.clear();
            const bool before = me.m_inSheetData;
            if (me.m_alternates.start(name, atts)) me.start(local(name), atts);
            if (!before && me.m_inSheetData && me.m_tagDepth == 2) me.scanFromHere();
        });
    }
    static void XMLCALL onEnd(void* self, const char* name) {
        if (static_cast<SheetParser*>(self)->m_reopening) return;
        guarded(self, [name](SheetParser& me) {
            --me.m_tagDepth;
            if (me.m_alternates.end()) me.end(local(name));
        });
    }
    static void XMLCALL onText(void* self, const char* s, int len) {
        guarded(self, [s, len](SheetParser& me) {
            if (!me.m_alternates.hidden()) me.text(s, static_cast<std::size_t>(len));
        });
    }
    // The scanner reads UTF-8 only, and knows no declared entities.
    static void XMLCALL onDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int) {
        if (encoding != nullptr && strcasecmp(encoding, "UTF-8") != 0) static_cast<SheetParser*>(self)->m_scanTried = true;
    }
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<SheetParser*>(self)->m_scanTried = true;
    }

    // The scanner's events: the same as expat's, without compatibility
    // wrappers (it leaves those to expat).
    void startElement(const char* name, const char** atts) override {
        guarded(this, [name, atts](SheetParser& me) { me.start(local(name), atts); });
    }
    void endElement(const char* name) override {
        guarded(this, [name](SheetParser& me) { me.end(local(name)); });
    }
    void characters(const char* s, std::size_t len) override {
        guarded(this, [s, len](SheetParser& me) { me.text(s, len); });
    }

    void text(const char* s, std::size_t len) {
        if (m_failed) return;
        switch (m_text) {
            case eValue:
                if (m_raw.size() < 4 * SharedStrings::kMaxItemLength)
                    m_raw.append(s, std::min(len, 4 * SharedStrings::kMaxItemLength - m_raw.size()));
                break;
            case eInlineDirect: if (!m_haveDirect) appendUtf8(m_value, s, len); break;
            case eInlineRun: appendUtf8(m_runs, s, len); break;
            case eNone: break;
        }
    }

    // The bytes of the start tag expat reports, NUL-free (so not UTF-16).
    bool currentTag(std::string& into) {
        int offset = 0, size = 0;
        const char* buffer = XML_GetInputContext(m_parser, &offset, &size);
        const int count = XML_GetCurrentByteCount(m_parser);
        if (buffer == nullptr || offset < 0 || count <= 2 || count > size - offset || count > (1 << 16)) return false;
        into.assign(buffer + offset, static_cast<std::size_t>(count));
        return into.find('\0') == std::string::npos;
    }

    // The sheet's cells are millions of small elements: expat stops after
    // their parent's start tag, and what it has not read yet goes to the
    // scanner. Only a parent right inside the root, so that expat can be
    // given the open tags again.
    void scanFromHere() {
        if (m_scanTried || !ExcelSheet::scanCells || m_rootTag.empty()) return;
        m_scanTried = true;
        int offset = 0, size = 0;
        const char* buffer = XML_GetInputContext(m_parser, &offset, &size);
        if (!currentTag(m_dataTag) || m_dataTag.compare(m_dataTag.size() - 2, 2, "/>") == 0) return;
        const std::size_t after = static_cast<std::size_t>(offset) + m_dataTag.size();
        m_scanFrom.assign(buffer + after, static_cast<std::size_t>(size) - after);
        XML_StopParser(m_parser, XML_TRUE);
    }

    bool scan(const char* bytes, std::size_t size, bool last) {
        try {
            if (m_scanner->feed(bytes, size) && !last) return !m_failed;
            return !m_failed && handOff(last);
        } catch (const std::bad_alloc&) {
            fail(eEx_BadAlloc, "Out of memory while reading the sheet.");
            return false;
        }
    }

    // expat reads on from where the scanner stopped, once given the tags
    // still open.
    bool handOff(bool last) {
        std::unique_ptr<expatc::ContentScanner> scanner = std::move(m_scanner);
        m_parser = makeParser();
        if (m_parser == nullptr) {
            fail(eEx_BadAlloc, "Out of memory while reading the sheet.");
            return false;
        }
        const std::string open = m_rootTag + m_dataTag + scanner->reopen();
        m_reopening = true;
        const XML_Status reopened = XML_Parse(m_parser, open.data(), static_cast<int>(open.size()), XML_FALSE);
        m_reopening = false;
        if (reopened != XML_STATUS_OK) return false;
        const char* none[] = {nullptr};
        for (std::size_t i = 0; i < scanner->depth(); ++i) m_alternates.start(scanner->openName(i).c_str(), none);
        m_tagDepth += static_cast<int>(scanner->depth());
        const std::string& rest = scanner->rest();
        return XML_Parse(m_parser, rest.data(), static_cast<int>(rest.size()), last) == XML_STATUS_OK && !m_failed;
    }

    void start(const char* name, const char** atts) {
        ++m_depth;
        if (m_failed) return;
        if (m_inCell) {
            // Inside a cell: its value, or the text of its inline string.
            if (m_depth == m_cellDepth + 1 && std::strcmp(name, "v") == 0 && !m_haveValue && !m_inline) {
                m_text = eValue;
            } else if (m_depth == m_cellDepth + 1 && std::strcmp(name, "is") == 0) {
                m_inIs = true;
            } else if (m_inIs && m_depth == m_cellDepth + 2 && std::strcmp(name, "t") == 0) {
                m_text = eInlineDirect;
            } else if (m_inIs && m_depth == m_cellDepth + 2 && std::strcmp(name, "r") == 0) {
                m_inRun = true;
            } else if (m_inRun && m_depth == m_cellDepth + 3 && std::strcmp(name, "t") == 0) {
                m_text = eInlineRun;
            }
            return;
        }
        if (m_inSheetData) {
            if (m_depth == 3 && std::strcmp(name, "row") == 0) startRow(atts);
            else if (m_depth == 4 && m_row != nullptr && std::strcmp(name, "c") == 0) startCell(atts);
            return;
        }
        if (m_depth == 2) {
            m_section = name;
            if (std::strcmp(name, "sheetData") == 0) {
                m_inSheetData = true;
            } else if (std::strcmp(name, "sheetFormatPr") == 0) {
                double h = 0;
                if (number(find(atts, "defaultRowHeight"), h) && h > 0 && h < 410) {
                    sheet->m_defRowHeight = h * 1.33;
                    sheet->m_defRowHeightGiven = true;
                }
            } else if (std::strcmp(name, "sheetView") == 0) {
                sheetView(atts);
            } else if (std::strcmp(name, "drawing") == 0) {
                if (const char* id = find(atts, "r:id")) drawingId = ::common::tools::Utf8ToWide(id);
            } else if (std::strcmp(name, "legacyDrawing") == 0) {
                if (const char* id = find(atts, "r:id")) legacyId = ::common::tools::Utf8ToWide(id);
            }
            return;
        }
        if (m_depth != 3) return;
        if (m_section == "cols" && std::strcmp(name, "col") == 0) {
            double min = 0, max = 0, width = 0;
            if (!number(find(atts, "min"), min) || !number(find(atts, "max"), max) || min < 0 || max < 0) return;
            if (!number(find(atts, "width"), width)) width = sheet->GetDefColumnWidth();
            // A hidden column keeps no width: it takes no room.
            if (truthyOf(find(atts, "hidden"))) width = 0;
            sheet->m_cols.push_back(ExcelSheet::ColInfo{
                static_cast<unsigned>(std::min(min, 4294967295.0)),
                static_cast<unsigned>(std::min(max, static_cast<double>(ExcelSheet::kMaxColumns))),
                width >= 0 && width < 256 ? width : sheet->GetDefColumnWidth()});
        } else if (m_section == "sheetViews" && std::strcmp(name, "sheetView") == 0) {
            if (!m_sawView) sheetView(atts);
            m_sawView = true;
        } else if (m_section == "mergeCells" && std::strcmp(name, "mergeCell") == 0) {
            if (const char* ref = find(atts, "ref")) sheet->addMerge(ref);
        } else if (m_section == "hyperlinks" && std::strcmp(name, "hyperlink") == 0) {
            const char* ref = find(atts, "ref");
            const char* id = find(atts, "r:id");
            const char* location = find(atts, "location");
            // A place in the workbook has no relationship: it is kept as "#place".
            if (ref != nullptr && id != nullptr) links.emplace_back(ref, ::common::tools::Utf8ToWide(id));
            else if (ref != nullptr && location != nullptr && *location != '\0')
                links.emplace_back(ref, L"#" + ::common::tools::Utf8ToWide(location));
        }
    }

    void sheetView(const char** atts) {
        if (const char* v = find(atts, "showGridLines")) sheet->m_gridLines = truthyOf(v);
    }

    void startRow(const char** atts) {
        const char* r = find(atts, "r");
        double number_ = 0;
        const unsigned rowIndex = number(r, number_) && number_ >= 1 && number_ <= 4294967296.0
                                      ? static_cast<unsigned>(number_ - 1) : m_nextRow;
        m_row = nullptr;
        if (rowIndex >= ExcelSheet::kMaxRows) {
            m_rowsDone = true;  // nothing beyond the grid's last row is read
            return;
        }
        if (m_rowsDone) return;
        m_nextRow = rowIndex + 1;
        m_rowIndex = rowIndex;
        m_row = sheet->row(rowIndex);
        double ht = -1;
        if (number(find(atts, "ht"), ht) && ht >= 0 && ht < 410) m_row->SetHeight(ht * 1.33);
        m_row->SetHidden(truthyOf(find(atts, "hidden")));
        m_row->SetCustomHeight(truthyOf(find(atts, "customHeight")));
        if (truthyOf(find(atts, "customFormat"))) {
            const char* s = find(atts, "s");
            if (s != nullptr && *s != '\0') m_row->SetStyleIndex(unsignedOf(s));
        }
        m_nextColumn = 0;
    }

    // A style index: digits only, as the format writes it.
    static unsigned styleOf(const char* v) {
        if (v == nullptr) return 0;
        unsigned long long n = 0;
        const char* p = v;
        for (; *p >= '0' && *p <= '9' && n <= 4294967295ull; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
        if (*p != '\0' || p == v || n > 4294967295ull) return unsignedOf(v);  // anything else, as before
        return static_cast<unsigned>(n);
    }

    void startCell(const char** atts) {
        // Cells come by the million: their three attributes in one pass.
        const char *ref = nullptr, *style = nullptr, *t = nullptr;
        for (const char** a = atts; a[0] != nullptr; a += 2) {
            const char* n = local(a[0]);
            if (n[0] == '\0' || n[1] != '\0') continue;
            if (n[0] == 'r' && ref == nullptr) ref = a[1];
            else if (n[0] == 's' && style == nullptr) style = a[1];
            else if (n[0] == 't' && t == nullptr) t = a[1];
        }
        unsigned columnIndex = m_nextColumn, refRow = m_rowIndex;
        if (ref != nullptr) {
            if (!parseRef(ref, columnIndex, refRow)) {
                fail(eEx_BadException, "Corrupted file.");
                return;
            }
        }
        if (columnIndex >= ExcelSheet::kMaxColumns) return;
        m_nextColumn = columnIndex + 1;
        m_column = columnIndex;
        m_style = styleOf(style);
        m_type.assign(t != nullptr ? t : "");
        m_hasType = t != nullptr;
        m_inline = m_hasType && m_type == "inlineStr";
        m_inCell = true;
        m_cellDepth = m_depth;
        m_inIs = m_inRun = m_haveValue = m_haveDirect = false;
        m_value.clear();
        m_runs.clear();
        m_raw.clear();
    }

    void end(const char* name) {
        if (m_failed) return;
        if (m_inCell) {
            if (m_depth == m_cellDepth) {
                m_inCell = false;
                std::wstring value;
                if (m_inline) value = m_haveDirect ? m_value : m_runs;
                else value = m_value;
                // Inline strings may carry escaped characters.
                if (m_inline) reader::common::DecodeEscapedCharacters(value);
                static const std::string kNoRaw;
                sheet->addCell(m_row, m_column, m_style, m_hasType ? m_type.c_str() : nullptr, m_inline ? kNoRaw : m_raw, value);
            } else if (m_text == eValue && std::strcmp(name, "v") == 0) {
                m_haveValue = true;
                m_text = eNone;
            } else if (m_text == eInlineDirect && std::strcmp(name, "t") == 0) {
                m_haveDirect = true;
                m_text = eNone;
            } else if (m_text == eInlineRun && std::strcmp(name, "t") == 0) {
                m_text = eNone;
            } else if (m_inRun && m_depth == m_cellDepth + 2) {
                m_inRun = false;
            } else if (m_inIs && m_depth == m_cellDepth + 1) {
                m_inIs = false;
            }
        } else if (m_inSheetData && m_depth == 2) {
            m_inSheetData = false;
        } else if (m_inSheetData && m_depth == 3) {
            m_row = nullptr;
        } else if (m_depth == 2) {
            m_section.clear();
        }
        --m_depth;
    }

    XML_Parser m_parser = nullptr;
    std::unique_ptr<expatc::ContentScanner> m_scanner;
    int m_tagDepth = 0;  // every element, compatibility wrappers too
    bool m_scanTried = false, m_reopening = false;
    std::string m_rootTag, m_dataTag, m_scanFrom;
    bool m_failed = false;
    int m_depth = 0;
    std::string m_section;
    bool m_sawView = false;
    bool m_inSheetData = false, m_rowsDone = false;
    DataRow* m_row = nullptr;
    unsigned m_rowIndex = 0, m_nextRow = 0, m_nextColumn = 0, m_column = 0, m_style = 0;
    bool m_inCell = false, m_inIs = false, m_inRun = false, m_inline = false, m_hasType = false;
    bool m_haveValue = false, m_haveDirect = false;
    int m_cellDepth = 0;
    Text m_text = eNone;
    std::string m_type;
    std::wstring m_value, m_runs;
    std::string m_raw;  // a value's UTF-8 text
    expatc::AlternateContent m_alternates;
};

void ExcelSheet::read(const std::wstring& path) {
    // The part is parsed as it is inflated: it is never held whole.
    SheetParser parser(this);
    bool ok = !path.empty() && m_workbook->HasPart(path) && parser.begin();
    ok = ok && m_workbook->ReadPart(path, [&parser](const char* bytes, std::size_t size) {
        return parser.feed(bytes, size, false);
    });
    ok = ok && parser.feed("", 0, true);
    m_table.Compact();
    if (!ok) {
        if (!::common::errorPending()) ::common::raise(eEx_ExcelReaderException, "Corrupted sheet data.");
        return;
    }
    const Relations rels = m_workbook->Relationships(path);
    readHyperlinks(parser.links, rels);
    const std::wstring& drawingId = parser.drawingId;
    const std::wstring& legacyId = parser.legacyId;
    if (::common::errorPending()) return;
    // A damaged drawing costs its pictures and shapes, not the sheet.
    const std::wstring drawing = rels.PartOf(drawingId);
    if (!drawing.empty()) {
        ::common::NestedConversion part("drawing");
        readDrawing(drawing);
    }
    const std::wstring legacy = rels.PartOf(legacyId);
    if (!legacy.empty()) {
        ::common::NestedConversion part("legacy drawing");
        readLegacyDrawing(legacy);
    }
    sizeToPictures();
    // Every column is made: the widths are done with.
    std::vector<double>().swap(m_widths);
    m_widthsFor = 0;
}

void (*ExcelSheet::cellHook)() = nullptr;
bool ExcelSheet::scanCells = true;

void ExcelSheet::addCell(DataRow* dataRow, unsigned columnIndex, unsigned style, const char* type, const std::string& raw,
                         std::wstring& value) {
    if (cellHook != nullptr) cellHook();
    column(columnIndex);
    DataCell* cell = nullptr;
    const bool isNumber = type == nullptr || std::strcmp(type, "n") == 0;
    if (type != nullptr && std::strcmp(type, "s") == 0) {
        unsigned long index = 0;
        for (char ch : raw) {
            if (ch < '0' || ch > '9' || index > 0xFFFFFFFFul / 10) break;
            index = index * 10 + static_cast<unsigned long>(ch - '0');
        }
        cell = &dataRow->SetCell(columnIndex, new RefCell(dataRow, dataRow->ColumnFor(columnIndex), static_cast<unsigned>(index), m_workbook));
    } else if (const CellFormat* format = isNumber && !raw.empty() ? m_workbook->FormatForStyle(style) : nullptr) {
        double d = 0;
        if (::common::ParseWholeDouble(raw, d) && std::isfinite(d)) {
            cell = &dataRow->SetCell(columnIndex, new NumberCell(dataRow, dataRow->ColumnFor(columnIndex), d, format));
            dataRow->OnCellDataChanged(*cell);  // filled, as stored text would be
        } else {
            cell = &(*dataRow)[columnIndex];
            cell->SetValue(::common::tools::Utf8ToWide(raw));  // stored text shows as it is
        }
    } else {
        const bool logical = type != nullptr && std::strcmp(type, "b") == 0, error = type != nullptr && std::strcmp(type, "e") == 0;
        if (logical || error)
            cell = &dataRow->SetCell(columnIndex, new ::common::data::KindCell(dataRow, dataRow->ColumnFor(columnIndex),
                                                                             logical ? DataCell::eLogical : DataCell::eError));
        else
            cell = &(*dataRow)[columnIndex];
        if (value.empty() && !raw.empty()) {
            value = ::common::tools::Utf8ToWide(raw);
            // A formula's text result may carry escaped characters.
            if (type != nullptr && std::strcmp(type, "str") == 0) reader::common::DecodeEscapedCharacters(value);
        }
        if (type != nullptr && std::strcmp(type, "b") == 0)
            value = value.empty() ? value : (value == L"0" ? L"FALSE" : L"TRUE");
        if (!value.empty()) cell->SetValue(value);
    }
    cell->SetIndexXFormat(style);
}

void ExcelSheet::addMerge(const std::string& text) {
    const std::string::size_type colon = text.find(':');
    MergedCell range;
    if (colon == std::string::npos || !parseRef(text.substr(0, colon), range.c1, range.r1) ||
        !parseRef(text.substr(colon + 1), range.c2, range.r2) || range.r2 < range.r1 || range.c2 < range.c1 ||
        range.c2 >= kMaxColumns || range.r2 >= kMaxRows)
        return;
    m_merged.push_back(range);
}

void ExcelSheet::readHyperlinks(const std::vector<std::pair<std::string, std::wstring>>& links, const Relations& rels) {
    for (const auto& link : links) {
        const bool place = !link.second.empty() && link.second[0] == L'#';
        const reader::common::Relationship* rel = place ? nullptr : rels.Find(link.second);
        if (rel == nullptr && !place) continue;
        const std::string first = link.first.substr(0, link.first.find(':'));
        unsigned c = 0, r = 0;
        if (!parseRef(first, c, r)) continue;
        ::common::data::DataTable::RowIterator it = m_table.FindRow(r);
        if (it == m_table.EndRow()) continue;
        // The first link given a cell is its link.
        DataCell* cell = (*it)->GetCell(c);
        if (cell != nullptr && cell->GetHyperlink().empty()) cell->SetHyperlink(place ? link.second : rel->target);
    }
}

namespace {

// A picture's alt text: its description, else its title, else its name.
std::wstring pictureDescription(DOMNode* pic) {
    DOMNode* properties = child(child(pic, "nvPicPr"), "cNvPr");
    for (const char* name : {"descr", "title", "name"}) {
        const std::wstring text = wattr(properties, name);
        if (!::common::TrimBlanks(text).empty()) return text;
    }
    return std::wstring();
}

}  // namespace

bool ExcelSheet::addPicture(const Relations& rels, const std::wstring& id, const Anchor& anchor, const std::wstring& description) {
    const std::wstring target = rels.PartOf(id);
    auto known = m_workbook->m_pictures.find(target);
    if (known == m_workbook->m_pictures.end()) {
        reader::common::PictureData picture;
        if (!reader::common::LoadPicture(*m_workbook, rels, id, picture)) return false;
        auto bytes = std::make_shared<const std::vector<unsigned char>>(std::move(picture.bytes));
        known = m_workbook->m_pictures.emplace(target, std::make_pair(bytes, picture.extension)).first;
    }
    std::unique_ptr<Image> image(new Image);
    image->bytes = known->second.first;
    image->extension = known->second.second;
    image->description = description;
    image->c1 = anchor.c1;
    image->r1 = anchor.r1;
    image->c2 = anchor.c2;
    image->r2 = anchor.r2;
    if (!image->isMetafile()) {
        image->dx1 = anchor.dx1;
        image->dy1 = anchor.dy1;
        image->dx2 = anchor.dx2;
        image->dy2 = anchor.dy2;
    }
    m_imageViews.push_back(image.get());
    m_images.push_back(std::move(image));
    return true;
}

void ExcelSheet::readDrawing(const std::wstring& path) {
    expatc::DOMDocument* doc = m_workbook->part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return;
    const Relations rels = m_workbook->Relationships(path);
    // Offsets are EMU into the cell as the spreadsheet sizes it: a column of
    // w characters is about 7w pixels, one of the default width 64; a row's
    // height is in points, the default row 20 pixels high.
    reader::common::GridSizes sizes;
    sizes.column = [this](unsigned c) {
        const double w = columnWidth(c);
        if (!(c < m_widths.size() && m_widths[c] >= 0)) return reader::common::kEmuPerColumn;
        return w > 0 ? std::floor(w * 7.0 + 0.5) * reader::common::kEmuPerPixel : 0.0;
    };
    sizes.row = [this](unsigned r) {
        const ::common::data::DataTable::RowIterator it = m_table.FindRow(r);
        if (it != m_table.EndRow() && (*it)->IsHidden()) return 0.0;
        const double h = it != m_table.EndRow() ? (*it)->GetHeight() : m_defRowHeight;
        return !m_defRowHeightGiven && h == m_defRowHeight ? reader::common::kEmuPerRow : h / 1.33 * 12700.0;
    };
    for (DOMNode* anchor = root->getFirstChild(); anchor != nullptr; anchor = anchor->getNextSibling()) {
        if (is(anchor, "absoluteAnchor")) {
            // Chart sheets place their chart at a position of the page;
            // pictures and shapes go on the cells under theirs.
            if (DOMNode* frame = child(anchor, "graphicFrame")) readChart(anchor, frame, rels, Anchor());
            if (child(anchor, "pic") == nullptr && child(anchor, "sp") == nullptr) continue;
        } else if (!is(anchor, "twoCellAnchor") && !is(anchor, "oneCellAnchor")) {
            continue;
        }
        const Anchor a = reader::common::ReadCellAnchor(anchor, kMaxColumns - 1, kMaxRows - 1, &sizes);
        if (DOMNode* pic = child(anchor, "pic")) addPicture(rels, reader::common::BlipEmbedId(pic), a, pictureDescription(pic));
        if (DOMNode* sp = child(anchor, "sp")) readShape(sp, a);
        if (DOMNode* frame = child(anchor, "graphicFrame"))
            if (!is(anchor, "absoluteAnchor")) readChart(anchor, frame, rels, a);
    }
}

void ExcelSheet::readChart(DOMNode* anchorNode, DOMNode* frame, const Relations& rels, const Anchor& a) {
    // A chart part is read once however many anchors place it, and only
    // what any picture of it can show is kept for them.
    const std::wstring partPath = reader::common::ChartPartOf(frame, rels);
    auto known = m_workbook->m_chartParts.find(partPath);
    if (known == m_workbook->m_chartParts.end()) {
        expatc::DOMDocument* doc = m_workbook->part(partPath);
        std::shared_ptr<CHART_INFO> read = doc != nullptr ? CChart2007::FromXML(doc) : nullptr;
        if (read) {
            CHART_INFO largest = *read;
            largest.width = largest.height = CChartDrawer::kMaxSide;
            CHART_INFO kept = CChartDrawer::DrawnView(largest);
            kept.width = read->width;
            kept.height = read->height;
            read = std::make_shared<CHART_INFO>(std::move(kept));
        }
        known = m_workbook->m_chartParts.emplace(partPath, read).first;
    }
    if (!known->second) return;
    std::shared_ptr<CHART_INFO> chart = std::make_shared<CHART_INFO>(*known->second);
    chart->col1 = a.c1, chart->row1 = a.r1, chart->col2 = a.c2, chart->row2 = a.r2;
    // The anchor's offsets are already fractions of a cell.
    chart->dx1 = a.dx1, chart->dy1 = a.dy1, chart->dx2 = a.dx2, chart->dy2 = a.dy2;
    if (DOMNode* ext = child(anchorNode, "ext")) {
        chart->width = reader::common::EmuToPixels(dattr(ext, "cx", 0));
        chart->height = reader::common::EmuToPixels(dattr(ext, "cy", 0));
    }
    if (DOMNode* pos = child(anchorNode, "pos")) {
        chart->absolutePosition = true;
        chart->left = reader::common::EmuToPixels(dattr(pos, "x", 0));
        chart->top = reader::common::EmuToPixels(dattr(pos, "y", 0));
    }
    m_charts.push_back(chart);
}

void ExcelSheet::readShape(DOMNode* shape, const Anchor& anchor) {
    DOMNode* body = child(shape, "txBody");
    std::unique_ptr<TextBox> box(new TextBox(anchor));
    box->look = reader::common::ReadShapeLook(shape, m_workbook->drawingTheme());
    for (DOMNode* p = body != nullptr ? body->getFirstChild() : nullptr; p != nullptr; p = p->getNextSibling()) {
        if (!is(p, "p")) continue;
        if (!box->empty()) box->add(L"\n", box->GetFormatCount() > 0 ? (*box)[box->GetFormatCount() - 1].fontIndex : 0);
        for (DOMNode* r = p->getFirstChild(); r != nullptr; r = r->getNextSibling()) {
            if (!is(r, "r")) continue;
            std::wstring t = text(child(r, "t"));
            reader::common::DecodeEscapedCharacters(t);
            if (t.empty()) continue;
            const reader::common::RunProperties pr = reader::common::ReadRunProperties(child(r, "rPr"));
            std::unique_ptr<FontFace> font(new FontFace);
            font->weight = pr.bold ? 700 : 400;
            font->height = pr.height;
            if (pr.italic) font->style |= 1;
            font->underline = pr.underline;
            if (pr.hasTypeface) font->name = pr.typeface;
            if (pr.hasColor) font->color = pr.color;
            box->add(t, m_workbook->AddFont(std::move(font)));
        }
    }
    // A shape without text shows when it has a fill or an outline.
    if (box->empty() && !(box->look->fill.visible() || box->look->line.visible)) return;
    m_textBoxes.push_back(box.get());
    m_ownedTextBoxes.push_back(std::move(box));
}

void ExcelSheet::readLegacyDrawing(const std::wstring& path) {
    expatc::DOMDocument* doc = m_workbook->part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return;
    const Relations rels = m_workbook->Relationships(path);
    for (const reader::common::VmlClientShape& shape : reader::common::ReadVmlClientShapes(root)) {
        const Anchor a = reader::common::VmlCellAnchor(shape, kMaxColumns - 1, kMaxRows - 1);
        const std::string& type = shape.kind;
        if (type == "Button" || type == "Checkbox" || type == "GBox") {
            std::unique_ptr<TextControl> control(new TextControl(a, shape.text));
            (type == "Button" ? m_buttons : type == "Checkbox" ? m_checkBoxes : m_groupBoxes).push_back(control.get());
            m_controls.push_back(std::move(control));
        } else if (type == "Drop" || type == "List") {
            // "$A$1:$A$10", a sheet name before it ignored; only one column.
            std::string range = ::common::tools::WideToUtf8(shape.range);
            const std::string::size_type bang = range.rfind('!');
            if (bang != std::string::npos) range = range.substr(bang + 1);
            range.erase(std::remove(range.begin(), range.end(), '$'), range.end());
            const std::string::size_type colon = range.find(':');
            unsigned c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (colon == std::string::npos || !parseRef(range.substr(0, colon), c1, r1) ||
                !parseRef(range.substr(colon + 1), c2, r2) || c1 != c2 || r2 < r1)
                continue;
            std::unique_ptr<ListControl> control(new ListControl(a, c1, r1, std::min(r2, r1 + 10000)));
            (type == "Drop" ? m_comboBoxes : m_listBoxes).push_back(control.get());
            m_controls.push_back(std::move(control));
        } else if (type == "Pict") {
            addPicture(rels, shape.imageRelId, a);
        }
    }
}

void ExcelSheet::sizeToPictures() {
    if (m_images.empty() && m_controls.empty()) return;
    unsigned bottom = 0, right = 0;
    for (const std::unique_ptr<Image>& i : m_images) {
        bottom = std::max(bottom, i->r2);
        right = std::max(right, i->c2);
    }
    for (const std::unique_ptr<::common::IDrawObject>& c : m_controls) {
        bottom = std::max(bottom, c->GetBottom());
        right = std::max(right, c->GetRight());
    }
    // Pictures beyond the data still need grid under them, within reason.
    bottom = std::min(bottom, m_table.LastRow() + 1000);
    right = std::min(right, kMaxColumns - 1);
    column(right);
    for (unsigned r = bottom + 1; r-- > 0;) {
        if (m_table.FindRow(r) != m_table.EndRow()) break;
        row(r);  // empty cells need no objects: the writer fills the grid
    }
}

}  // namespace excel2007
}  // namespace reader
