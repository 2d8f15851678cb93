/*
 * Opens an Excel 2007 package and builds the Workbook from it. It finds the main part, decrypting
 * if needed, then reads properties, shared strings, theme and styles in that order. Run fonts from
 * shared strings then become workbook fonts. The sheet list is filtered to real sheet parts, and
 * each sheet is read in turn; a damaged sheet keeps what it read unless no sheet has any content.
 * Colours are resolved from the palette, the theme or rgb, plus tint. Each style's number format
 * is cached for cell values, and RefCell and NumberCell format their values through the workbook.
 */
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/common/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <tuple>

#include "Common/chart/Chart.h"
#include "Common/ColorPalette.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/NumberParse.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/images/MetafileConverters.h"
#include "Common/images/PictureKind.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/EncryptedPackage.h"
#include "Reader/Excel/2007/XmlShorthands.h"
#include "Reader/common/XmlValues.h"
#include "Reader/common/PackageProperties.h"

namespace reader {
namespace excel2007 {

using ::common::data::DataCell;
using ::common::data::DataColumn;
using ::common::data::DataRow;
using expatc::DOMNode;

namespace {


// The code is the name's position in the table, so "dashed" gives 3. Null or unknown names give 0,
// which is none.
unsigned borderStyle(const char* name) {
    static const char* const kNames[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double",
                                         "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                         "mediumDashDotDot", "slantDashDot"};
    if (name == nullptr) return 0;
    for (unsigned i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return 0;
}

struct Fill {
    unsigned color = 0xFFFFFF;
};

struct Border {
    unsigned type[4] = {0, 0, 0, 0};  // left, right, top, bottom
    unsigned color[4] = {0, 0, 0, 0};
};

}  // namespace

// ---- Image

bool Image::Save(const std::wstring& path) {
    if (!bytes) return false;
    return ::common::images::SavePictureBytes(bytes->data(), bytes->size(), path);
}

const ::common::data::TextRuns* RefCell::GetRuns() const {
    // A cell holding its own value has no shared-string runs. Otherwise the workbook's runs for
    // m_index, or null for a plain item.
    if (hasStoredValue() || m_workbook == nullptr) return nullptr;
    return m_workbook->SharedStringRuns(m_index);
}

std::wstring RefCell::GetValue() const {
    if (hasStoredValue()) return storedValue();
    return m_workbook != nullptr ? m_workbook->GetSStringAt(m_index) : std::wstring();
}

// ---- Workbook

Workbook::Workbook(const std::wstring& path) : reader::common::DomDocFactory(path) { read(path); }

// A workbook read from memory has no path; read() passes it on to the decryption attempt.
Workbook::Workbook(const void* data, std::size_t size) : reader::common::DomDocFactory(data, size) { read(std::wstring()); }

void Workbook::read(const std::wstring& path) {
    resolveAlternateContent(true);
    // Indices 0–7 repeat the first eight standard entries and 8–63 hold all 56. The listed higher
    // indices read black and 80 white. A styles part's indexedColors later overrides entries from
    // index 0.
    for (unsigned i = 0; i < 8; ++i) m_palette[i] = reader::excel_common::kStandardPalette[i];
    for (unsigned i = 0; i < 56; ++i) m_palette[8 + i] = reader::excel_common::kStandardPalette[i];
    for (unsigned i : {64u, 65u, 67u, 77u, 79u, 81u, 32767u}) m_palette[i] = 0x000000;
    m_palette[80] = 0xFFFFFF;
    // The built-in formats must come first: FormatForStyle() treats the first
    // BuiltInFormats().size() entries as built in.
    for (const reader::excel_common::BuiltInFormat& f : reader::excel_common::BuiltInFormats())
        m_formats.emplace_back(new CellFormat(f.id, f.code, reader::excel_common::MakeBuiltInResolver(f.id, f.code)));

    // The package's main part, by its relationship; the usual name only
    // when the package has no relationships of its own.
    std::wstring workbookPath;
    // With root relationships, the main part is the officeDocument target and must not be empty.
    // Without them, the usual path counts when the content types part or that path exists. The
    // lambda runs again once a decrypted package is available.
    auto findMainPart = [&]() {
        const Relations rootRels = Relationships(L"");
        workbookPath = rootRels.found() ? rootRels.FirstPartOfType(L"officeDocument") : std::wstring(L"xl/workbook.xml");
        return rootRels.found() ? !workbookPath.empty() : HasPart(L"[Content_Types].xml") || HasPart(workbookPath);
    };
    if (!findMainPart()) {
        const reader::common::EncryptedPackage encrypted = reader::common::OpenEncryptedPackage(*this, path);
        if (encrypted == reader::common::EncryptedPackage::Refused) {
            ::common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
            return;
        }
        // None means the package is not encrypted, so no main part was found at all.
        if (encrypted == reader::common::EncryptedPackage::None || !findMainPart()) {
            ::common::raise(eEx_ExcelReaderException, "Excel 2007: the file is not a spreadsheet package.");
            return;
        }
    }

    const Relations rels = Relationships(workbookPath);
    auto byType = [&](const wchar_t* kind) { return rels.FirstPartOfType(kind); };

    // Each step may raise an error, and reading stops at the first. Styles come before
    // resolveRunFonts(), which copies font 0 and uses theme and palette colours.
    readProperties();
    if (::common::errorPending()) return;
    readSharedStrings(byType(L"sharedStrings"));
    if (::common::errorPending()) return;
    readTheme(byType(L"theme"));
    if (::common::errorPending()) return;
    readStyles(byType(L"styles"));
    if (::common::errorPending()) return;
    resolveRunFonts();

    expatc::DOMDocument* doc = part(workbookPath);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) {
        ::common::raise(eEx_ExcelReaderException, "Corrupted sheet data.");
        return;
    }
    if (DOMNode* pr = child(root, "workbookPr")) {
        m_date1904 = truthy(pr, "date1904", false);
        // The built-in formats were made before the date mode was known.
        for (const std::unique_ptr<CellFormat>& f : m_formats) f->resolver()->SetDate1904(m_date1904);
    }
    struct Listed {
        std::wstring name, path;
        bool hidden;
    };
    std::vector<Listed> listed;
    std::set<std::wstring> seen;
    // Walks the sheets list; siblings that are not sheet elements are skipped.
    for (DOMNode* s = child(child(root, "sheets"), "sheet"); s != nullptr; s = s->getNextSibling()) {
        if (!is(s, "sheet")) continue;
        const reader::common::Relationship* rel = rels.Find(wattr(s, "r:id"));
        // An entry whose r:id has no relationship, or whose target is external, is skipped.
        if (rel == nullptr || rel->external) continue;
        // Only sheet parts, each once: a list naming the styles, or one
        // large sheet ten thousand times, must not be read as sheets.
        const bool sheetPart = reader::common::IsRelationshipType(rel->type, L"worksheet") ||
                               reader::common::IsRelationshipType(rel->type, L"chartsheet") ||
                               reader::common::IsRelationshipType(rel->type, L"dialogsheet") ||
                               reader::common::IsRelationshipType(rel->type, L"xlMacrosheet") ||
                               reader::common::IsRelationshipType(rel->type, L"xlIntlMacrosheet");
        if (!sheetPart || !seen.insert(rel->target).second) {
            TSRO_LOG_WARNING("Sheet entry %s skipped: not a sheet part, or one listed before", ::common::toLogText(rel->target.c_str()).c_str());
            continue;
        }
        // No sheet name is longer than 31 characters: a longer one is kept
        // that far, not held whole by every sheet.
        std::wstring name = wattr(s, "name");
        reader::common::DecodeEscapedCharacters(name);
        const std::wstring state = wattr(s, "state");
        // Both hidden and veryHidden count as hidden. The name is decoded before it is cut to
        // kMaxNameLength.
        listed.push_back(Listed{name.substr(0, ExcelSheet::kMaxNameLength), rel->target, state == L"hidden" || state == L"veryHidden"});
    }
    // The DOMs read so far are done with; sheets are parsed one at a time.
    eraseDomDocuments();
    // A damaged sheet costs only itself: it keeps what was read before the
    // damage and the others are read. The workbook fails only when nothing
    // at all could be read.
    std::unique_ptr<CExceptionContainer> damage;
    bool anyContent = false;
    for (const Listed& l : listed) {
        // The sheet is read as it is built; failure shows only as a pending error, checked below.
        std::unique_ptr<ExcelSheet> sheet(new ExcelSheet(this, l.name, l.path));
        sheet->m_hidden = l.hidden;
        eraseDomDocuments();
        if (::common::errorPending()) {
            const CExceptionContainer& e = ::common::pendingError();
            // Any other kind of error ends read() at once with the error still pending; this sheet
            // and the rest are not added.
            if (e.type() != eEx_ExcelReaderException && e.type() != eEx_BadException) return;
            TSRO_LOG_WARNING("Sheet %s is damaged (%s): it keeps what was read before",
                             ::common::toLogText(l.name.c_str()).c_str(), e.message() != nullptr ? e.message() : "");
            // Only the first damage is kept, to be raised again if needed.
            if (!damage) damage.reset(new CExceptionContainer(e));
            ::common::clearError();
        }
        anyContent = anyContent || sheet->table().getFilledRowCount() > 0;
        m_tableViews.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
    }
    // Raised only when some sheet was damaged and no sheet has a filled row. Empty sheets alone
    // raise nothing.
    if (damage && !anyContent) ::common::raise(damage->type(), damage->message());
}

Workbook::~Workbook() {}

expatc::DOMDocument* Workbook::part(const std::wstring& path) {
    // An empty path means no such relationship, so it reads as a missing part without a lookup.
    return path.empty() ? nullptr : GetPart(path);
}

void Workbook::readProperties() {
    bool badDate = false;
    m_documentProperties = reader::common::ReadPackageProperties(*this, &badDate);
    m_properties = m_documentProperties.namedValues();
    // The properties are kept even when the date is bad; the error then stops read().
    if (badDate) ::common::raise(eEx_ExcelReaderException, "Corrupted created time.");
}

void Workbook::readSharedStrings(const std::wstring& path) {
    // Streamed as it is inflated: a table of millions of items never becomes
    // a tree. A damaged table yields no strings, as before.
    if (path.empty() || !HasPart(path) || !m_sst.begin()) return;
    bool ok = ReadPart(path, [this](const char* bytes, std::size_t size) { return m_sst.feed(bytes, size, false); });
    // The closing feed carries no bytes and the last flag, so expat can finish the document.
    ok = ok && m_sst.feed("", 0, true);
    // A failed table leaves the workbook with no strings but raises no error.
    if (!ok) m_sst.clear();
}

void Workbook::readTheme(const std::wstring& path) {
    expatc::DOMDocument* doc = part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    // With no theme part, ReadSchemeColors is given a null root.
    m_theme = reader::common::ReadSchemeColors(root);
    // Shapes read the theme's styles sheet after sheet, when the parts read
    // for a sheet are gone: the theme is kept apart.
    std::unique_ptr<::common::tools::MemoryData> data = path.empty() ? nullptr : GetPartData(path);
    // The size check keeps the int cast for parseXML in range. A larger theme, or one parseXML
    // does not accept with 0, gets no drawing theme.
    if (data && data->size < 0x7FFFFFFFu) {
        m_themeDocument.reset(new expatc::DOMDocument());
        if (m_themeDocument->parseXML(reinterpret_cast<const char*>(data->data), static_cast<int>(data->size), nullptr) == 0)
            m_drawingTheme = reader::common::Theme::Read(m_themeDocument->getDocumentElement());
    }
}

unsigned Workbook::themeColor(unsigned index) const {
    // Cell colours number the scheme with its first two pairs swapped:
    // 0 light 1, 1 dark 1, 2 light 2, 3 dark 2, then the accents in order.
    static const unsigned kSwap[4] = {1, 0, 3, 2};
    // Index 0 reads scheme entry 1 and index 5 reads entry 5. Past the scheme's end, the colour is
    // white.
    const unsigned at = index < 4 ? kSwap[index] : index;
    return at < m_theme.size() ? m_theme[at] : 0xFFFFFF;
}

unsigned int Workbook::GetColorFromPalette(unsigned int index) const {
    // An unknown index is stored as 0 and black is returned. This works in a const method only
    // because m_palette is mutable.
    const auto it = m_palette.find(index);
    if (it != m_palette.end()) return it->second;
    m_palette[index] = 0;
    return 0;
}

unsigned Workbook::colorOf(DOMNode* node) const {
    if (node == nullptr) return 0;
    unsigned long value = 0;
    unsigned colour = 0;
    // indexed takes precedence over theme, and theme over rgb. A node with none of these gives
    // black.
    if (uattr(node, "indexed", value)) {
        colour = GetColorFromPalette(static_cast<unsigned>(value));
    } else if (uattr(node, "theme", value)) {
        colour = themeColor(static_cast<unsigned>(value));
    } else if (const char* rgb = attr(node, "rgb")) {
        const std::size_t n = std::strlen(rgb);
        // As with run colours, only the last six hex digits count.
        colour = hexValue(n > 6 ? rgb + n - 6 : rgb) & 0xFFFFFF;
    }
    // A tint attribute that does not parse reads as 0, which leaves the colour unchanged.
    return attr(node, "tint") != nullptr ? tinted(colour, dattr(node, "tint", 0.0)) : colour;
}

unsigned Workbook::tinted(unsigned colour, double t) {
    // A zero or out-of-range tint returns the colour as given.
    if (t == 0.0 || t < -1.0 || t > 1.0) return colour;
    ColorPalette::RGB rgb{static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                          static_cast<unsigned char>(colour)};
    ColorPalette::HSL hsl = ColorModelConverter::RGB2HSL(rgb);
    double l = hsl.l * 255.0;
    // Lightness is scaled to 0..255. A negative t darkens to l·(1+t): l=100, t=-0.25 gives 75. A
    // positive t lightens to l·(1-t)+255·t: l=100, t=0.5 gives floor(177.5)=177.
    l = t < 0 ? std::floor(l * (1 + t)) : std::floor(l * (1 - t) + 255 - 255 * (1 - t));
    hsl.l = std::min(1.0, std::max(0.0, l / 255.0));
    const ColorPalette::RGB back = ColorModelConverter::HSL2RGB(hsl);
    return ColorPalette::RGB2Long(back.r, back.g, back.b);
}

void Workbook::readStyles(const std::wstring& path) {
    expatc::DOMDocument* doc = part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return;
    if (DOMNode* colors = child(root, "colors")) {
        unsigned index = 0;
        for (DOMNode* c = child(child(colors, "indexedColors"), "rgbColor"); c != nullptr; c = c->getNextSibling()) {
            if (!is(c, "rgbColor")) continue;
            const unsigned v = hexValue(attr(c, "rgb"));
            // A colour hexValue returns as 0xFFFFFFFF is not stored but still takes its index, so
            // the colours after it keep their positions.
            if (v != 0xFFFFFFFFu) m_palette[index] = v & 0xFFFFFF;
            ++index;
        }
    }
    std::vector<Fill> fills;
    std::vector<Border> borders;
    // Stops early if an error is already pending.
    for (DOMNode* list = root->getFirstChild(); list != nullptr && !::common::errorPending(); list = list->getNextSibling()) {
        if (is(list, "numFmts")) {
            for (DOMNode* f = list->getFirstChild(); f != nullptr; f = f->getNextSibling()) {
                unsigned long id = 0;
                if (!is(f, "numFmt") || !uattr(f, "numFmtId", id)) continue;
                const std::wstring code = wattr(f, "formatCode");
                std::unique_ptr<reader::excel_common::DynamicResolver> resolver(new reader::excel_common::DynamicResolver(code));
                // date1904 is not yet read here; read() updates every format once workbookPr is
                // seen.
                resolver->SetDate1904(m_date1904);
                m_formats.emplace_back(new CellFormat(static_cast<unsigned>(id), code, std::move(resolver)));
            }
        } else if (is(list, "fonts")) {
            for (DOMNode* f = list->getFirstChild(); f != nullptr; f = f->getNextSibling()) {
                if (!is(f, "font")) continue;
                std::unique_ptr<FontFace> font(new FontFace);
                // Weight 0 unless b turns it on (700). b, i and strike count when val is absent.
                font->weight = 0;
                for (DOMNode* p = f->getFirstChild(); p != nullptr; p = p->getNextSibling()) {
                    if (is(p, "b") && truthy(p, "val", true)) font->weight = 700;
                    else if (is(p, "i") && truthy(p, "val", true)) font->style |= 1;
                    else if (is(p, "strike") && truthy(p, "val", true)) font->style |= 2;
                    else if (is(p, "u")) {
                        const char* v = attr(p, "val");
                        font->underline = v == nullptr || std::strcmp(v, "none") != 0;
                    } else if (is(p, "name")) font->name = wattr(p, "val");
                    else if (is(p, "color")) font->color = colorOf(p);
                    else if (is(p, "sz")) {
                        const double size = dattr(p, "val", 10.0);
                        // A missing size reads as 10, and so does one outside 1..409.
                        font->height = size >= 1 && size <= 409 ? static_cast<unsigned>(size) : 10;
                    } else if (is(p, "family")) {
                        unsigned long v = 0;
                        if (uattr(p, "val", v)) font->family = static_cast<unsigned char>(v);
                    } else if (is(p, "charset")) {
                        unsigned long v = 0;
                        if (uattr(p, "val", v)) font->charset = static_cast<unsigned char>(v);
                    }
                }
                m_fonts.push_back(std::move(font));
            }
        } else if (is(list, "fills")) {
            for (DOMNode* f = list->getFirstChild(); f != nullptr; f = f->getNextSibling()) {
                if (!is(f, "fill")) continue;
                Fill fill;
                DOMNode* pattern = child(f, "patternFill");
                // Only a pattern fill's foreground colour is used; any other fill stays white.
                if (DOMNode* fg = child(pattern, "fgColor")) fill.color = colorOf(fg);
                fills.push_back(fill);
            }
        } else if (is(list, "borders")) {
            static const char* const kSides[4] = {"left", "right", "top", "bottom"};
            for (DOMNode* b = list->getFirstChild(); b != nullptr; b = b->getNextSibling()) {
                if (!is(b, "border")) continue;
                Border border;
                for (int side = 0; side < 4; ++side) {
                    DOMNode* s = child(b, kSides[side]);
                    if (s == nullptr) continue;
                    border.type[side] = borderStyle(attr(s, "style"));
                    border.color[side] = colorOf(child(s, "color"));
                }
                borders.push_back(border);
            }
        } else if (is(list, "cellXfs")) {
            for (DOMNode* x = list->getFirstChild(); x != nullptr; x = x->getNextSibling()) {
                if (!is(x, "xf")) continue;
                // Every id defaults to 0 where the writer left it out.
                unsigned long numFmt = 0, font = 0, fill = 0, border = 0;
                uattr(x, "numFmtId", numFmt);
                uattr(x, "fontId", font);
                uattr(x, "fillId", fill);
                uattr(x, "borderId", border);
                // Either truthy() accepts the flag or it reads as a nonzero number.
                const bool applyBorder = truthy(x, "applyBorder", false) || dattr(x, "applyBorder", 0) != 0;
                const bool applyAlignment = truthy(x, "applyAlignment", false) || dattr(x, "applyAlignment", 0) != 0;
                std::unique_ptr<Style> style(new Style);
                style->font = static_cast<unsigned>(font);
                style->format = static_cast<unsigned>(numFmt);
                // A style naming a border, fill or font that does not exist
                // uses the default one.
                if (applyBorder && border >= borders.size() && !borders.empty()) {
                    TSRO_LOG_WARNING("Style %zu names border %lu of %zu: none is used", m_styles.size(), border, borders.size());
                    border = borders.size();
                }
                if (applyBorder && border < borders.size()) {
                    for (int side = 0; side < 4; ++side) {
                        style->border[side] = borders[border].type[side];
                        style->borderColor[side] = borders[border].color[side];
                    }
                }
                if (DOMNode* a = child(x, "alignment")) {
                    static const char* const kH[] = {"general", "left", "center", "right", "fill", "justify", "centerContinuous"};
                    const char* h = attr(a, "horizontal");
                    const char* v = attr(a, "vertical");
                    if (applyAlignment) {
                        // The search starts at 1, so "general" or an unknown value leaves hAlign
                        // as it was; "right" gives 3.
                        for (unsigned i = 1; h != nullptr && i < 7; ++i)
                            if (std::strcmp(h, kH[i]) == 0) style->hAlign = i;
                        if (v != nullptr) {
                            // Only top, center and justify are mapped; other values leave vAlign
                            // as it was.
                            if (std::strcmp(v, "top") == 0) style->vAlign = 0;
                            else if (std::strcmp(v, "center") == 0) style->vAlign = 1;
                            else if (std::strcmp(v, "justify") == 0) style->vAlign = 3;
                        }
                    }
                    // Wrapping and rotation are read even when applyAlignment is off.
                    style->wrap = truthy(a, "wrapText", false);
                    unsigned long rotation = 0;
                    // A rotation outside 0..180 that is not 255 is ignored.
                    if (uattr(a, "textRotation", rotation) && (rotation <= 180 || rotation == 255))
                        style->rotation = static_cast<unsigned>(rotation);
                }
                // Unlike borders, a missing fill falls back to fill 0. With no fills at all, the
                // background is white.
                if (!fills.empty() && fill >= fills.size()) {
                    TSRO_LOG_WARNING("Style %zu names fill %lu of %zu: the default is used", m_styles.size(), fill, fills.size());
                    fill = 0;
                }
                if (!m_fonts.empty() && font >= m_fonts.size()) {
                    TSRO_LOG_WARNING("Style %zu names font %lu of %zu: the default is used", m_styles.size(), font, m_fonts.size());
                    font = 0;
                    style->font = 0;
                }
                if (font < m_fonts.size()) style->fore = m_fonts[font]->color;
                style->back = fill < fills.size() ? fills[fill].color : 0xFFFFFF;
                m_styles.push_back(std::move(style));
                // A new style makes the cached style-to-format table stale.
                m_formatsIndexed = false;
            }
        }
    }
}

namespace {

// What makes two fonts of a text run the same.
typedef std::tuple<unsigned, unsigned, unsigned, bool, std::wstring, unsigned> FontKey;

// family and charset are not part of the key, so fonts that differ only there are merged by
// AddFont().
FontKey keyOf(const FontFace& f) { return FontKey(f.height, f.style, f.weight, f.underline, f.name, f.color); }

}  // namespace

void Workbook::resolveRunFonts() {
    // Run fonts join the workbook's fonts after those of the cell formats.
    const FontFace* base = m_fonts.empty() ? nullptr : m_fonts[0].get();
    std::vector<unsigned> global;
    for (const SharedStrings::RunFont& r : m_sst.runFonts()) {
        std::unique_ptr<FontFace> font(new FontFace);
        // Each run font starts as a copy of font 0. Weight, style and underline are always set,
        // while size and name only when the run gives them.
        if (base != nullptr) *font = *base;
        font->weight = r.bold ? 700 : 400;
        font->style = (r.italic ? 1u : 0u) | (r.strike ? 2u : 0u);
        font->underline = r.underline;
        if (r.height != 0) font->height = r.height;
        if (!r.name.empty()) font->name = r.name;
        unsigned colour = base != nullptr ? base->color : 0;
        if (r.colorKind == 1) colour = r.colorValue;
        else if (r.colorKind == 2) colour = themeColor(r.colorValue);
        else if (r.colorKind == 3) colour = GetColorFromPalette(r.colorValue);
        // A run with no colour keeps font 0's colour, untinted.
        font->color = r.colorKind != 0 ? tinted(colour, r.tint) : colour;
        // global maps each run-font index to the workbook font that AddFont() returns.
        global.push_back(AddFont(std::move(font)));
    }
    // Built again in full from the shared strings each time.
    m_richStrings.clear();
    for (const auto& item : m_sst.richItems()) {
        ::common::data::TextRuns& runs = m_richStrings[item.first];
        for (const SharedStrings::Run& run : item.second)
            runs.push_back(::common::data::TextRun{run.firstChar, run.font < global.size() ? global[run.font] : ::common::data::TextRun::kCellFont});
    }
}

const ::common::data::TextRuns* Workbook::SharedStringRuns(unsigned index) const {
    // Null for items with no runs of their own.
    if (m_richStrings.empty()) return nullptr;
    const auto it = m_richStrings.find(index);
    return it != m_richStrings.end() ? &it->second : nullptr;
}

unsigned Workbook::AddFont(std::unique_ptr<FontFace> font) {
    // The fonts so far by their properties, the first of equal ones kept:
    // a shape of many runs must not compare each with every font.
    for (; m_fontsIndexed < m_fonts.size(); ++m_fontsIndexed)
        m_fontIndex.emplace(keyOf(*m_fonts[m_fontsIndexed]), static_cast<unsigned>(m_fontsIndexed));
    const std::map<FontKey, unsigned>::const_iterator found = m_fontIndex.find(keyOf(*font));
    // An equal font is shared and the new one is discarded.
    if (found != m_fontIndex.end()) return found->second;
    m_fonts.push_back(std::move(font));
    return static_cast<unsigned>(m_fonts.size() - 1);
}

const CellFormat* Workbook::FormatForStyle(unsigned xf) const {
    // Built on first use and rebuilt after readStyles() adds a style. emplace never overwrites, so
    // the workbook's numFmt 14 wins over built-in 14.
    if (!m_formatsIndexed) {
        // The workbook's own definition of an id replaces the built-in one
        // (the built-in ones come first); of two of its own, the first counts.
        std::map<unsigned, const CellFormat*> byId;
        const std::size_t builtIn = std::min(m_formats.size(), reader::excel_common::BuiltInFormats().size());
        for (std::size_t i = builtIn; i < m_formats.size(); ++i) byId.emplace(m_formats[i]->GetId(), m_formats[i].get());
        for (std::size_t i = 0; i < builtIn; ++i) byId.emplace(m_formats[i]->GetId(), m_formats[i].get());
        m_formatOfStyle.assign(m_styles.size(), nullptr);
        for (std::size_t i = 0; i < m_styles.size(); ++i) {
            const std::map<unsigned, const CellFormat*>::const_iterator f = byId.find(m_styles[i]->format);
            // A style whose id no format defines maps to null.
            if (f != byId.end()) m_formatOfStyle[i] = f->second;
        }
        m_formatsIndexed = true;
    }
    // An xf beyond the styles gives null, and the value is shown unformatted.
    return xf < m_formatOfStyle.size() ? m_formatOfStyle[xf] : nullptr;
}

std::wstring Workbook::ResolveValueByFormat(const std::wstring& value, unsigned xf) const {
    // An empty value is returned without building the format cache.
    const CellFormat* f = value.empty() ? nullptr : FormatForStyle(xf);
    if (f == nullptr) return value;
    // Only a number goes through its format; other stored text shows as it is.
    const std::string narrow = ::common::tools::WideToUtf8(value);
    double d = 0;
    // Text ParseWholeDouble rejects, or a non-finite result, is returned unchanged.
    if (!::common::ParseWholeDouble(narrow, d) || !std::isfinite(d)) return value;
    return f->ValueToString(d);
}

std::wstring NumberCell::GetValue() const {
    if (hasStoredValue()) return storedValue();
    // A stored value wins. Without a format, the cell reads empty.
    return m_format != nullptr ? m_format->ValueToString(m_number) : std::wstring();
}

std::wstring NumberCell::GetValueFilled(std::size_t& fillAt) const {
    // Set to npos before the early return, so a stored value never reports a fill position.
    fillAt = std::wstring::npos;
    if (hasStoredValue()) return storedValue();
    return m_format != nullptr ? m_format->ValueToString(m_number, fillAt) : std::wstring();
}

unsigned int NumberCell::GetTextColor() const {
    // Stored values and cells without a format give kNoColor. Otherwise the format chooses a
    // colour for the number.
    return !hasStoredValue() && m_format != nullptr ? m_format->ColorFor(m_number) : kNoColor;
}

}  // namespace excel2007
}  // namespace reader
