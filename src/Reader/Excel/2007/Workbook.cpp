#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/common/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include <expat.h>

#include "Common/chart/Chart.h"
#include "Common/ColorPalette.h"
#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/images/MetafileConverters.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/PackageProperties.h"

namespace reader {
namespace excel2007 {

using ::common::data::DataCell;
using ::common::data::DataColumn;
using ::common::data::DataRow;
using expatc::DOMNode;

namespace {

using reader::common::localPart;
inline bool is(const DOMNode* node, const char* local) { return reader::common::hasLocalName(node, local); }
inline DOMNode* child(DOMNode* node, const char* local) { return reader::common::childByLocalName(node, local); }

// Attribute value (UTF-8) by qualified name, else by local name; null when absent.
const char* attr(DOMNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    expatc::DOMNamedNodeMap* map = node->getAttributes();
    if (map->getLength() == 0) return nullptr;
    if (const char* v = map->findUtf8(name)) return v;
    const char* local = localPart(name);
    if (local == name) return nullptr;
    const std::wstring wanted = ::common::tools::Utf8ToWide(local);
    for (unsigned i = 0; i < map->getLength(); ++i) {
        const wchar_t* n = map->getItemLocalName(i);
        if (n != nullptr && wanted == n) {
            const std::string qualified = ::common::tools::WideToUtf8(map->getItemName(i));
            return map->findUtf8(qualified.c_str());
        }
    }
    return nullptr;
}

std::wstring wattr(DOMNode* node, const char* name) {
    const char* v = attr(node, name);
    return v != nullptr ? ::common::tools::Utf8ToWide(v) : std::wstring();
}

bool uattr(DOMNode* node, const char* name, unsigned long& out) {
    const char* v = attr(node, name);
    if (v == nullptr || *v == '\0') return false;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    if (end == v || !(d >= 0) || d > 4294967295.0) return false;
    out = static_cast<unsigned long>(d);
    return true;
}

double dattr(DOMNode* node, const char* name, double fallback) {
    const char* v = attr(node, name);
    if (v == nullptr) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end == v || !std::isfinite(d) ? fallback : d;
}

bool truthy(DOMNode* node, const char* name, bool fallback) {
    const char* v = attr(node, name);
    if (v == nullptr) return fallback;
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

std::wstring text(DOMNode* node) {
    std::wstring value;
    if (node != nullptr) reader::common::AssignTagValue(node, value);
    return value;
}

// The text of a string item: its direct "t", or its runs joined.
std::wstring itemText(DOMNode* si) {
    if (DOMNode* t = child(si, "t")) return text(t);
    std::wstring joined;
    for (DOMNode* r = si->getFirstChild(); r != nullptr; r = r->getNextSibling())
        if (is(r, "r")) joined += text(child(r, "t"));
    return joined;
}

unsigned hexValue(const char* v) {
    if (v == nullptr) return 0;
    return static_cast<unsigned>(std::strtoul(v, nullptr, 16) & 0xFFFFFFFFul);
}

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
    if (bytes.empty()) return false;
    const std::string narrow = ::common::narrowBytes(path);
    if (extension == L"wmf")
        return CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<int>(bytes.size()), narrow.c_str());
    if (extension == L"emf")
        return ::common::images::CEmfConverter::convertToPngFromMemory(
                   reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()), narrow, path) > 0;
    return FileSystem::writeBufferToFile(bytes.data(), static_cast<unsigned>(bytes.size()), narrow.c_str()) == 0;
}

std::wstring RefCell::GetValue() const {
    if (!storedValue().empty()) return storedValue();
    return m_workbook != nullptr ? m_workbook->GetSStringAt(m_index) : std::wstring();
}

// ---- Workbook

Workbook::Workbook(const std::wstring& path) : reader::common::DomDocFactory(path) {
    for (unsigned i = 0; i < 8; ++i) m_palette[i] = reader::excel_common::kStandardPalette[i];
    for (unsigned i = 0; i < 56; ++i) m_palette[8 + i] = reader::excel_common::kStandardPalette[i];
    for (unsigned i : {64u, 65u, 67u, 77u, 79u, 81u, 32767u}) m_palette[i] = 0x000000;
    m_palette[80] = 0xFFFFFF;
    for (const reader::excel_common::BuiltInFormat& f : reader::excel_common::BuiltInFormats())
        m_formats.emplace_back(new CellFormat(f.id, f.code, reader::excel_common::MakeBuiltInResolver(f.id, f.code)));

    ::common::clearError();
    // The package's main part, by its relationship; the usual name otherwise.
    std::wstring workbookPath = L"xl/workbook.xml";
    bool havePackage = IsExist(L"[Content_Types].xml") || IsExist(workbookPath);
    for (const auto& rel : Relationships(L"")) {
        if (!rel.second.second && ::common::tools::WideToUtf8(rel.second.first).find("workbook") != std::string::npos) {
            workbookPath = rel.second.first;
            havePackage = true;
        }
    }
    if (!havePackage) {
        // An encrypted 2007 workbook is a compound file holding the package.
        CCompoundStorage storage;
        if (storage.OpenStorage(::common::narrowBytes(path).c_str())) {
            std::unique_ptr<CCompoundStream> encrypted(storage.OpenStream(L"EncryptedPackage"));
            if (encrypted) {
                ::common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
                return;
            }
        }
        ::common::raise(eEx_ExcelReaderException, "Excel 2007: the file is not a spreadsheet package.");
        return;
    }

    const Relations rels = Relationships(workbookPath);
    auto byType = [&](const char* name) {
        for (const auto& rel : rels) {
            const std::string target = ::common::tools::WideToUtf8(rel.second.first);
            std::string lower(target);
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower.find(name) != std::string::npos) return rel.second.first;
        }
        return std::wstring();
    };

    readProperties();
    if (::common::errorPending()) return;
    readSharedStrings(byType("sharedstrings"));
    if (::common::errorPending()) return;
    readTheme(byType("theme"));
    if (::common::errorPending()) return;
    readStyles(byType("styles"));
    if (::common::errorPending()) return;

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
    };
    std::vector<Listed> listed;
    for (DOMNode* s = child(child(root, "sheets"), "sheet"); s != nullptr; s = s->getNextSibling()) {
        if (!is(s, "sheet")) continue;
        const auto rel = rels.find(wattr(s, "r:id"));
        if (rel == rels.end() || rel->second.second) continue;
        listed.push_back(Listed{wattr(s, "name"), rel->second.first});
    }
    // The DOMs read so far are done with; sheets are parsed one at a time.
    eraseDomDocuments();
    for (const Listed& l : listed) {
        ::common::clearError();
        std::unique_ptr<ExcelSheet> sheet(new ExcelSheet(this, l.name, l.path));
        eraseDomDocuments();
        if (::common::errorPending()) return;
        m_tableViews.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
    }
}

Workbook::~Workbook() {}

expatc::DOMDocument* Workbook::part(const std::wstring& path) {
    if (path.empty() || !IsExist(path)) return nullptr;
    return GetDOMDocument(path);
}

std::wstring Workbook::ResolvePath(const std::wstring& base, const std::wstring& target) {
    std::wstring joined;
    if (!target.empty() && target[0] == L'/') {
        joined = target.substr(1);
    } else {
        const std::wstring::size_type slash = base.rfind(L'/');
        joined = (slash == std::wstring::npos ? std::wstring() : base.substr(0, slash + 1)) + target;
    }
    std::vector<std::wstring> parts;
    std::wstring::size_type at = 0;
    while (at <= joined.size()) {
        std::wstring::size_type next = joined.find(L'/', at);
        if (next == std::wstring::npos) next = joined.size();
        const std::wstring step = joined.substr(at, next - at);
        if (step == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!step.empty() && step != L".") {
            parts.push_back(step);
        }
        at = next + 1;
    }
    std::wstring out;
    for (const std::wstring& p : parts) out += (out.empty() ? L"" : L"/") + p;
    return out;
}

Relations Workbook::Relationships(const std::wstring& partPath) {
    Relations out;
    const std::wstring::size_type slash = partPath.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : partPath.substr(0, slash + 1);
    const std::wstring file = slash == std::wstring::npos ? partPath : partPath.substr(slash + 1);
    expatc::DOMDocument* doc = part(folder + L"_rels/" + file + L".rels");
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return out;
    for (DOMNode* r = root->getFirstChild(); r != nullptr; r = r->getNextSibling()) {
        if (!is(r, "Relationship")) continue;
        const std::wstring id = wattr(r, "Id"), target = wattr(r, "Target");
        if (id.empty() || target.empty()) continue;
        const char* mode = attr(r, "TargetMode");
        const bool external = mode != nullptr && std::strcmp(mode, "External") == 0;
        out[id] = std::make_pair(external ? target : ResolvePath(partPath, target), external);
    }
    return out;
}

void Workbook::readProperties() {
    bool badDate = false;
    m_documentProperties = reader::common::ReadPackageProperties(*this, &badDate);
    m_properties = m_documentProperties.namedValues();
    if (badDate) ::common::raise(eEx_ExcelReaderException, "Corrupted created time.");
}

void Workbook::readSharedStrings(const std::wstring& path) {
    expatc::DOMDocument* doc = part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return;
    unsigned long declared = 0;
    // The declared count only reserves; items beyond it are kept all the same.
    if (uattr(root, "uniqueCount", declared)) m_sst.reserve(std::min<unsigned long>(declared, 1u << 16));
    for (DOMNode* si = root->getFirstChild(); si != nullptr; si = si->getNextSibling())
        if (is(si, "si")) m_sst.push_back(itemText(si));
}

void Workbook::readTheme(const std::wstring& path) {
    expatc::DOMDocument* doc = part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    DOMNode* scheme = child(child(root, "themeElements"), "clrScheme");
    if (scheme == nullptr) return;
    for (DOMNode* c = scheme->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        unsigned colour = 0;
        if (DOMNode* srgb = child(c, "srgbClr")) colour = hexValue(attr(srgb, "val"));
        else if (DOMNode* sys = child(c, "sysClr")) colour = hexValue(attr(sys, "lastClr"));
        m_theme.push_back(colour & 0xFFFFFF);
    }
}

unsigned Workbook::themeColor(unsigned index) const {
    // Cell colours number the scheme with its first two pairs swapped:
    // 0 light 1, 1 dark 1, 2 light 2, 3 dark 2, then the accents in order.
    static const unsigned kSwap[4] = {1, 0, 3, 2};
    const unsigned at = index < 4 ? kSwap[index] : index;
    return at < m_theme.size() ? m_theme[at] : 0xFFFFFF;
}

unsigned int Workbook::GetColorFromPalette(unsigned int index) const {
    const auto it = m_palette.find(index);
    if (it != m_palette.end()) return it->second;
    m_palette[index] = 0;
    return 0;
}

unsigned Workbook::colorOf(DOMNode* node) const {
    if (node == nullptr) return 0;
    unsigned long value = 0;
    unsigned colour = 0;
    if (uattr(node, "indexed", value)) {
        colour = GetColorFromPalette(static_cast<unsigned>(value));
    } else if (uattr(node, "theme", value)) {
        colour = themeColor(static_cast<unsigned>(value));
    } else if (const char* rgb = attr(node, "rgb")) {
        const std::size_t n = std::strlen(rgb);
        colour = hexValue(n > 6 ? rgb + n - 6 : rgb) & 0xFFFFFF;
    }
    const char* tintText = attr(node, "tint");
    if (tintText != nullptr) {
        const double t = dattr(node, "tint", 0.0);
        if (t != 0.0 && t >= -1.0 && t <= 1.0) {
            ColorPalette::RGB rgb{static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                                  static_cast<unsigned char>(colour)};
            ColorPalette::HSL hsl = ColorModelConverter::RGB2HSL(rgb);
            double l = hsl.l * 255.0;
            l = t < 0 ? std::floor(l * (1 + t)) : std::floor(l * (1 - t) + 255 - 255 * (1 - t));
            hsl.l = std::min(1.0, std::max(0.0, l / 255.0));
            const ColorPalette::RGB back = ColorModelConverter::HSL2RGB(hsl);
            colour = ColorPalette::RGB2Long(back.r, back.g, back.b);
        }
    }
    return colour;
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
            if (v != 0xFFFFFFFFu) m_palette[index] = v & 0xFFFFFF;
            ++index;
        }
    }
    std::vector<Fill> fills;
    std::vector<Border> borders;
    for (DOMNode* list = root->getFirstChild(); list != nullptr && !::common::errorPending(); list = list->getNextSibling()) {
        if (is(list, "numFmts")) {
            for (DOMNode* f = list->getFirstChild(); f != nullptr; f = f->getNextSibling()) {
                unsigned long id = 0;
                if (!is(f, "numFmt") || !uattr(f, "numFmtId", id)) continue;
                const std::wstring code = wattr(f, "formatCode");
                std::unique_ptr<reader::excel_common::DynamicResolver> resolver(new reader::excel_common::DynamicResolver(code));
                resolver->SetDate1904(m_date1904);
                m_formats.emplace_back(new CellFormat(static_cast<unsigned>(id), code, std::move(resolver)));
            }
        } else if (is(list, "fonts")) {
            for (DOMNode* f = list->getFirstChild(); f != nullptr; f = f->getNextSibling()) {
                if (!is(f, "font")) continue;
                std::unique_ptr<FontFace> font(new FontFace);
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
                const bool applyBorder = truthy(x, "applyBorder", false) || dattr(x, "applyBorder", 0) != 0;
                const bool applyAlignment = truthy(x, "applyAlignment", false) || dattr(x, "applyAlignment", 0) != 0;
                std::unique_ptr<Style> style(new Style);
                style->font = static_cast<unsigned>(font);
                style->format = static_cast<unsigned>(numFmt);
                if (applyBorder && border >= borders.size() && !borders.empty()) {
                    ::common::raise(eEx_BadException, "Corrupted file. Invalid border ID.");
                    return;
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
                        for (unsigned i = 1; h != nullptr && i < 7; ++i)
                            if (std::strcmp(h, kH[i]) == 0) style->hAlign = i;
                        if (v != nullptr) {
                            if (std::strcmp(v, "top") == 0) style->vAlign = 0;
                            else if (std::strcmp(v, "center") == 0) style->vAlign = 1;
                            else if (std::strcmp(v, "justify") == 0) style->vAlign = 3;
                        }
                    }
                    style->wrap = truthy(a, "wrapText", false);
                    unsigned long rotation = 0;
                    if (uattr(a, "textRotation", rotation) && (rotation <= 180 || rotation == 255))
                        style->rotation = static_cast<unsigned>(rotation);
                }
                if (!fills.empty() && fill >= fills.size()) {
                    ::common::raise(eEx_BadException, "Corrupted file. FillID is wrong.");
                    return;
                }
                if (!m_fonts.empty() && font >= m_fonts.size()) {
                    ::common::raise(eEx_BadException, "Corrupted file. Font ID is wrong.");
                    return;
                }
                if (font < m_fonts.size()) style->fore = m_fonts[font]->color;
                style->back = fill < fills.size() ? fills[fill].color : 0xFFFFFF;
                m_styles.push_back(std::move(style));
                m_formatsIndexed = false;
            }
        }
    }
}

unsigned Workbook::AddFont(std::unique_ptr<FontFace> font) {
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        const FontFace& f = *m_fonts[i];
        if (f.height == font->height && f.style == font->style && f.weight == font->weight &&
            f.underline == font->underline && f.name == font->name && f.color == font->color)
            return static_cast<unsigned>(i);
    }
    m_fonts.push_back(std::move(font));
    return static_cast<unsigned>(m_fonts.size() - 1);
}

const CellFormat* Workbook::FormatForStyle(unsigned xf) const {
    if (!m_formatsIndexed) {
        m_formatOfStyle.assign(m_styles.size(), nullptr);
        for (std::size_t i = 0; i < m_styles.size(); ++i)
            for (const std::unique_ptr<CellFormat>& f : m_formats)
                if (f->GetId() == m_styles[i]->format) {
                    m_formatOfStyle[i] = f.get();
                    break;
                }
        m_formatsIndexed = true;
    }
    return xf < m_formatOfStyle.size() ? m_formatOfStyle[xf] : nullptr;
}

std::wstring Workbook::ResolveValueByFormat(const std::wstring& value, unsigned xf) const {
    const CellFormat* f = value.empty() ? nullptr : FormatForStyle(xf);
    if (f == nullptr) return value;
    // Only a number goes through its format; other stored text shows as it is.
    const std::string narrow = ::common::tools::WideToUtf8(value);
    char* end = nullptr;
    const double d = std::strtod(narrow.c_str(), &end);
    if (end == narrow.c_str() || *end != '\0' || !std::isfinite(d)) return value;
    return f->ValueToString(d);
}

std::wstring NumberCell::GetValue() const {
    if (!storedValue().empty()) return storedValue();
    return m_format != nullptr ? m_format->ValueToString(m_number) : std::wstring();
}

unsigned int NumberCell::GetTextColor() const {
    return storedValue().empty() && m_format != nullptr ? m_format->ColorFor(m_number) : kNoColor;
}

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
        double width = GetDefColumnWidth();
        for (const ColInfo& c : m_cols)
            if (c.min <= k + 1 && k + 1 <= c.max) width = c.width;
        made = m_table.AddColumn(k, width);
    }
    return made;
}

DataRow* ExcelSheet::row(unsigned index) {
    ::common::data::DataTable::RowIterator it = m_table.FindRow(index);
    if (it != m_table.EndRow()) return *it;
    return m_table.AddRow(index, m_defRowHeight);
}


// The sheet part read as a stream of elements: a sheet can hold millions of
// cells, and building its whole tree first costs several times the memory
// and time of the cells themselves.
struct SheetParser {
    explicit SheetParser(ExcelSheet* sheet) : sheet(sheet) {}

    ExcelSheet* sheet;
    std::vector<std::pair<std::string, std::wstring>> links;
    std::wstring drawingId, legacyId;

    bool begin() {
        m_parser = XML_ParserCreate(nullptr);
        if (m_parser == nullptr) return false;
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &SheetParser::onStart, &SheetParser::onEnd);
        XML_SetCharacterDataHandler(m_parser, &SheetParser::onText);
        return true;
    }
    bool feed(const char* bytes, std::size_t size, bool last) {
        return XML_Parse(m_parser, bytes, static_cast<int>(size), last) == XML_STATUS_OK && !m_failed;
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
        char* end = nullptr;
        out = std::strtod(v, &end);
        return end != v && std::isfinite(out);
    }
    static unsigned unsignedOf(const char* v) {
        double d = 0;
        return number(v, d) && d >= 0 && d <= 4294967295.0 ? static_cast<unsigned>(d) : 0;
    }
    static bool truthyOf(const char* v) { return v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

    // UTF-8 from the parser to wide characters.
    static void appendUtf8(std::wstring& out, const char* s, int len) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
        const unsigned char* end = p + len;
        while (p < end) {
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
        ::common::raise(kind, message);
        XML_StopParser(m_parser, XML_FALSE);
    }

    static void onStart(void* self, const char* name, const char** atts) {
        static_cast<SheetParser*>(self)->start(local(name), atts);
    }
    static void onEnd(void* self, const char* name) { static_cast<SheetParser*>(self)->end(local(name)); }
    static void onText(void* self, const char* s, int len) {
        SheetParser& me = *static_cast<SheetParser*>(self);
        switch (me.m_text) {
            case eValue: me.m_raw.append(s, static_cast<std::size_t>(len)); break;
            case eInlineDirect: if (!me.m_haveDirect) appendUtf8(me.m_value, s, len); break;
            case eInlineRun: appendUtf8(me.m_runs, s, len); break;
            case eNone: break;
        }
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
                if (number(find(atts, "defaultRowHeight"), h) && h > 0 && h < 410) sheet->m_defRowHeight = h * 1.33;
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
            if (ref != nullptr && id != nullptr) links.emplace_back(ref, ::common::tools::Utf8ToWide(id));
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
        if (m_inCell) {
            if (m_depth == m_cellDepth) {
                m_inCell = false;
                std::wstring value;
                if (m_inline) value = m_haveDirect ? m_value : m_runs;
                else value = m_value;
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
};

void ExcelSheet::read(const std::wstring& path) {
    // The part is parsed as it is inflated: it is never held whole.
    SheetParser parser(this);
    bool ok = !path.empty() && m_workbook->IsExist(path) && parser.begin();
    ok = ok && m_workbook->ReadByKey(path, [&parser](const char* bytes, std::size_t size) {
        return parser.feed(bytes, size, false);
    });
    ok = ok && parser.feed("", 0, true);
    if (!ok) {
        if (!::common::errorPending()) ::common::raise(eEx_ExcelReaderException, "Corrupted sheet data.");
        return;
    }
    const Relations rels = m_workbook->Relationships(path);
    readHyperlinks(parser.links, rels);
    const std::wstring& drawingId = parser.drawingId;
    const std::wstring& legacyId = parser.legacyId;
    if (::common::errorPending()) return;
    const auto drawing = rels.find(drawingId);
    if (!drawingId.empty() && drawing != rels.end() && !drawing->second.second) readDrawing(drawing->second.first);
    const auto legacy = rels.find(legacyId);
    if (!legacyId.empty() && legacy != rels.end() && !legacy->second.second) readLegacyDrawing(legacy->second.first);
    ::common::clearError();
    sizeToPictures();
}

void ExcelSheet::addCell(DataRow* dataRow, unsigned columnIndex, unsigned style, const char* type, const std::string& raw,
                         std::wstring& value) {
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
        char* end = nullptr;
        const double d = std::strtod(raw.c_str(), &end);
        if (end != raw.c_str() && *end == '\0' && std::isfinite(d)) {
            cell = &dataRow->SetCell(columnIndex, new NumberCell(dataRow, dataRow->ColumnFor(columnIndex), d, format));
            dataRow->OnCellDataChanged(*cell);  // filled, as stored text would be
        } else {
            cell = &(*dataRow)[columnIndex];
            cell->SetValue(::common::tools::Utf8ToWide(raw));  // stored text shows as it is
        }
    } else {
        cell = &(*dataRow)[columnIndex];
        if (value.empty() && !raw.empty()) value = ::common::tools::Utf8ToWide(raw);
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
        const auto rel = rels.find(link.second);
        if (rel == rels.end()) continue;
        const std::string first = link.first.substr(0, link.first.find(':'));
        unsigned c = 0, r = 0;
        if (!parseRef(first, c, r)) continue;
        ::common::data::DataTable::RowIterator it = m_table.FindRow(r);
        if (it == m_table.EndRow()) continue;
        if (DataCell* cell = (*it)->GetCell(c)) cell->SetHyperlink(rel->second.first);
    }
}

namespace {

Anchor readAnchor(DOMNode* anchor) {
    Anchor a;
    auto corner = [](DOMNode* at, unsigned& col, unsigned& row, double& dx, double& dy) {
        col = static_cast<unsigned>(std::min<unsigned long>(std::wcstoul(text(child(at, "col")).c_str(), nullptr, 10),
                                                            ExcelSheet::kMaxColumns - 1));
        row = static_cast<unsigned>(std::min<unsigned long>(std::wcstoul(text(child(at, "row")).c_str(), nullptr, 10),
                                                            ExcelSheet::kMaxRows - 1));
        dx = std::min(1.0, std::max(0.0, std::wcstod(text(child(at, "colOff")).c_str(), nullptr) / 609600.0));
        dy = std::min(1.0, std::max(0.0, std::wcstod(text(child(at, "rowOff")).c_str(), nullptr) / 190400.0));
    };
    corner(child(anchor, "from"), a.c1, a.r1, a.dx1, a.dy1);
    if (DOMNode* to = child(anchor, "to")) {
        corner(to, a.c2, a.r2, a.dx2, a.dy2);
    } else {
        // One-cell anchors give a size: about a default column per 64 pixels, a row per 20.
        DOMNode* ext = child(anchor, "ext");
        const double cx = dattr(ext, "cx", 0) / 9525.0, cy = dattr(ext, "cy", 0) / 9525.0;
        a.c2 = a.c1 + static_cast<unsigned>(std::max(0.0, std::min(cx / 64.0, 1000.0)));
        a.r2 = a.r1 + static_cast<unsigned>(std::max(0.0, std::min(cy / 20.0, 1000.0)));
    }
    if (a.c2 < a.c1) a.c2 = a.c1;
    if (a.r2 < a.r1) a.r2 = a.r1;
    return a;
}

// All text under a node, in document order.
std::wstring allText(DOMNode* node) {
    std::wstring out;
    if (node == nullptr) return out;
    if (node->getFirstChild() == nullptr) return text(node);
    for (DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (!out.empty() && (is(c, "br") || is(c, "div") || is(c, "p"))) out += L"\n";
        out += allText(c);
    }
    return out;
}

}  // namespace

bool ExcelSheet::addPicture(const Relations& rels, const std::wstring& id,
                            const Anchor& anchor) {
    const auto rel = rels.find(id);
    if (rel == rels.end() || rel->second.second) return false;
    const std::wstring& target = rel->second.first;
    const std::wstring::size_type dot = target.rfind(L'.');
    if (dot == std::wstring::npos || target.find(L'/', dot) != std::wstring::npos) return false;
    std::unique_ptr<::common::tools::MemoryData> data;
    if (m_workbook->IsExist(target)) data = m_workbook->GetFileDataByFKey(target);
    if (!data || data->size == 0) return false;
    std::unique_ptr<Image> image(new Image);
    image->bytes.assign(data->data, data->data + data->size);
    image->extension = target.substr(dot + 1);
    for (wchar_t& ch : image->extension) ch = static_cast<wchar_t>(std::towlower(ch));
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
    for (DOMNode* anchor = root->getFirstChild(); anchor != nullptr; anchor = anchor->getNextSibling()) {
        if (is(anchor, "absoluteAnchor")) {
            // Chart sheets place their chart at a position of the page.
            if (DOMNode* frame = child(anchor, "graphicFrame")) readChart(anchor, frame, rels, Anchor());
            continue;
        }
        if (!is(anchor, "twoCellAnchor") && !is(anchor, "oneCellAnchor")) continue;
        const Anchor a = readAnchor(anchor);
        if (DOMNode* pic = child(anchor, "pic")) addPicture(rels, wattr(child(child(pic, "blipFill"), "blip"), "r:embed"), a);
        if (DOMNode* sp = child(anchor, "sp")) readShape(sp, a);
        if (DOMNode* frame = child(anchor, "graphicFrame")) readChart(anchor, frame, rels, a);
    }
}

void ExcelSheet::readChart(DOMNode* anchorNode, DOMNode* frame, const Relations& rels, const Anchor& a) {
    DOMNode* ref = child(child(child(frame, "graphic"), "graphicData"), "chart");
    const auto rel = rels.find(wattr(ref, "r:id"));
    if (rel == rels.end() || rel->second.second) return;
    expatc::DOMDocument* doc = m_workbook->part(rel->second.first);
    if (doc == nullptr) return;
    std::shared_ptr<CHART_INFO> chart = CChart2007::FromXML(doc);
    if (!chart) return;
    chart->col1 = a.c1, chart->row1 = a.r1, chart->col2 = a.c2, chart->row2 = a.r2;
    // The anchor's offsets are already fractions of a cell.
    chart->dx1 = a.dx1, chart->dy1 = a.dy1, chart->dx2 = a.dx2, chart->dy2 = a.dy2;
    auto pixels = [](double emu) { return static_cast<std::int16_t>(std::max(0.0, std::min(emu / 9525.0, 32767.0))); };
    if (DOMNode* ext = child(anchorNode, "ext")) {
        chart->width = pixels(dattr(ext, "cx", 0));
        chart->height = pixels(dattr(ext, "cy", 0));
    }
    if (DOMNode* pos = child(anchorNode, "pos")) {
        chart->absolutePosition = true;
        chart->left = pixels(dattr(pos, "x", 0));
        chart->top = pixels(dattr(pos, "y", 0));
    }
    m_charts.push_back(chart);
}

void ExcelSheet::readShape(DOMNode* shape, const Anchor& anchor) {
    DOMNode* body = child(shape, "txBody");
    if (body == nullptr) return;
    std::unique_ptr<TextBox> box(new TextBox(anchor));
    for (DOMNode* p = body->getFirstChild(); p != nullptr; p = p->getNextSibling()) {
        if (!is(p, "p")) continue;
        if (!box->empty()) box->add(L"\n", box->GetFormatCount() > 0 ? (*box)[box->GetFormatCount() - 1].fontIndex : 0);
        for (DOMNode* r = p->getFirstChild(); r != nullptr; r = r->getNextSibling()) {
            if (!is(r, "r")) continue;
            const std::wstring t = text(child(r, "t"));
            if (t.empty()) continue;
            DOMNode* pr = child(r, "rPr");
            std::unique_ptr<FontFace> font(new FontFace);
            font->weight = 0;
            const double size = dattr(pr, "sz", 1100) / 100.0;
            font->height = size >= 1 && size <= 409 ? static_cast<unsigned>(size) : 11;
            if (dattr(pr, "i", 0) != 0 || truthy(pr, "i", false)) font->style |= 1;
            if (dattr(pr, "b", 0) != 0 || truthy(pr, "b", false)) font->weight = 700;
            const char* u = attr(pr, "u");
            font->underline = u != nullptr && std::strcmp(u, "none") != 0;
            if (DOMNode* latin = child(pr, "latin")) font->name = wattr(latin, "typeface");
            if (DOMNode* rgb = child(child(pr, "solidFill"), "srgbClr")) font->color = hexValue(attr(rgb, "val")) & 0xFFFFFF;
            box->add(t, m_workbook->AddFont(std::move(font)));
        }
    }
    if (box->empty()) return;
    m_textBoxes.push_back(box.get());
    m_ownedTextBoxes.push_back(std::move(box));
}

void ExcelSheet::readLegacyDrawing(const std::wstring& path) {
    expatc::DOMDocument* doc = m_workbook->part(path);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (root == nullptr) return;
    const Relations rels = m_workbook->Relationships(path);
    for (DOMNode* shape = root->getFirstChild(); shape != nullptr; shape = shape->getNextSibling()) {
        if (!is(shape, "shape")) continue;
        DOMNode* data = child(shape, "ClientData");
        const char* kind = attr(data, "ObjectType");
        DOMNode* anchorNode = child(data, "Anchor");
        if (kind == nullptr || anchorNode == nullptr) continue;
        // Left column, offset, top row, offset, right column, offset, bottom row, offset; offsets in pixels.
        long v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const std::string anchorText = ::common::tools::WideToUtf8(text(anchorNode));
        const char* at = anchorText.c_str();
        for (int i = 0; i < 8 && *at != '\0'; ++i) {
            char* end = nullptr;
            v[i] = std::strtol(at, &end, 10);
            if (end == at) break;
            at = end;
            while (*at == ',' || *at == ' ' || *at == '\n' || *at == '\r' || *at == '\t') ++at;
        }
        Anchor a;
        auto clampCol = [](long c) { return static_cast<unsigned>(std::min<long>(std::max<long>(c, 0), kMaxColumns - 1)); };
        auto clampRow = [](long r) { return static_cast<unsigned>(std::min<long>(std::max<long>(r, 0), kMaxRows - 1)); };
        a.c1 = clampCol(v[0]);
        a.r1 = clampRow(v[2]);
        a.c2 = std::max(a.c1, clampCol(v[4]));
        a.r2 = std::max(a.r1, clampRow(v[6]));
        auto fx = [](long px) { return std::min(1.0, std::max(0.0, px * 16.0 / 1024.0)); };
        auto fy = [](long px) { return std::min(1.0, std::max(0.0, px * 13.0 / 256.0)); };
        a.dx1 = fx(v[1]);
        a.dy1 = fy(v[3]);
        a.dx2 = fx(v[5]);
        a.dy2 = fy(v[7]);
        const std::wstring label = allText(child(shape, "textbox"));
        const std::string type(kind);
        if (type == "Button" || type == "Checkbox" || type == "GBox") {
            std::unique_ptr<TextControl> control(new TextControl(a, label));
            (type == "Button" ? m_buttons : type == "Checkbox" ? m_checkBoxes : m_groupBoxes).push_back(control.get());
            m_controls.push_back(std::move(control));
        } else if (type == "Drop" || type == "List") {
            // "$A$1:$A$10", a sheet name before it ignored; only one column.
            std::string range = ::common::tools::WideToUtf8(text(child(data, "FmlaRange")));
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
            addPicture(rels, wattr(child(shape, "imagedata"), "o:relid"), a);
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
