/*
 * Reads Escher drawing records from a stream. MsoDispatcher::__Dispatch reads each 8-byte header
 * and hands it to the current object's __Handle, which consumes the body and returns the object
 * for the next record. The dispatcher opens the drawing group, the drawings and a stray shape. A
 * drawing opens shapes and tracks group nesting, and shapes read anchors, properties, text and
 * client data, passing records they do not know up to their parent. Picture-store entries become
 * BlipImage objects whose bytes are read in place or later from a delay stream, then saved as PNG
 * or as stored. Field reads go through a bounded byte reader, and many handlers rewind and skip
 * the declared length so the next header is read where the record says.
 */
#include "Reader/common/Mso/Escher.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "Common/ConversionContext.h"
#include "Common/ByteReader.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/images/MetafileConverters.h"
#include "TrDispatcher/OfficeParams.h"

namespace reader {
namespace escher {

namespace {

// A metafile never needs more than this once inflated, whatever it claims.
const std::uint64_t kDefaultInflateCap = 64ull << 20;

// Prefers the conversion context's memory limit when it is positive; otherwise the 64 MiB default
// bounds an inflated metafile.
std::uint64_t inflateCap() {
    const long long limit = common::ConversionContext::current().memoryLimit();
    return limit > 0 ? static_cast<std::uint64_t>(limit) : kDefaultInflateCap;
}

// Field reads take the stream's bytes in place; one that does not fit reads
// nothing and leaves the stream where it was.
bool readBytes(std::stringstream& s, void* out, std::size_t n) {
    if (n == 0) return true;
    // The reader spans the stream's unread bytes and throws ShortRead when a read would pass them.
    // The stream position is written back only after a full read.
    common::ByteReader r = common::StreamBytes(s);
    try {
        r.bytes(out, n);
    } catch (const common::ShortRead&) {
        return false;
    }
    common::SetStreamPosition(s, r.position());
    return true;
}

// One field of T's width, as the bounded reader gives it.
template <class T>
T field(common::ByteReader& r) {
    static_assert(std::is_integral<T>::value, "fields are integers");
    // Dispatches on width alone, so signed and unsigned types of one size read alike; any other
    // width fails to compile.
    if constexpr (sizeof(T) == 1) return static_cast<T>(r.u8());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(r.u16());
    else if constexpr (sizeof(T) == 4) return static_cast<T>(r.u32());
    else {
        static_assert(sizeof(T) == 8, "fields are 1, 2, 4 or 8 bytes");
        return static_cast<T>(r.u64());
    }
}

template <class T>
bool readLE(std::stringstream& s, T& value) {
    common::ByteReader r = common::StreamBytes(s);
    try {
        // The assignment happens only after a full read, so on failure value keeps what it held.
        value = field<T>(r);
    } catch (const common::ShortRead&) {
        return false;
    }
    common::SetStreamPosition(s, r.position());
    return true;
}

bool readHeader(std::stringstream& s, MSOFBH& h) {
    return readLE(s, h.verInstance) && readLE(s, h.type) && readLE(s, h.length);
}

std::streampos tell(std::stringstream& s) { return s.tellg(); }

void skipBody(std::stringstream& s, const MSOFBH& h) { Skip(s, h.length); }

}  // namespace

std::uint64_t Remaining(std::stringstream& s) { return common::StreamBytes(s).remaining(); }

void Skip(std::stringstream& s, std::uint64_t n) {
    // Clamped to what remains, so the seek never moves past the end of the stream.
    const std::uint64_t left = Remaining(s);
    if (n > left) n = left;
    s.seekg(static_cast<std::streamoff>(n), std::ios::cur);
}

// ---------------------------------------------------------------- properties

std::wstring PropertyText(const _FOPTE& property) {
    std::wstring out;
    // Reads the complex data as little-endian 16-bit units up to the first zero unit; an odd
    // trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < property.extra.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(property.extra[i] | (property.extra[i + 1] << 8));
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

bool ReadPropertyTable(std::stringstream& s, std::uint32_t length, unsigned count, PropertyMap& properties) {
    const std::streampos start = tell(s);
    // Works in two passes: the fixed 6-byte entries first, then each complex entry's data in entry
    // order after them. available bounds reads by the stream, length bounds them by the record.
    const std::uint64_t available = std::min<std::uint64_t>(length, Remaining(s));
    std::vector<_FOPTE> entries;
    std::uint64_t used = 0, complexBytes = 0;
    bool ok = true;
    // As many entries as the header counts: some writers give complex values
    // without their array headers, and what follows is not another entry.
    while (entries.size() < count && used + complexBytes + 6 <= length && used + 6 <= available) {
        // The guard leaves room for the complex bytes declared so far. Take length 28, count 3 and
        // one 10-byte complex value: the third entry fits because 12 + 10 + 6 <= 28. That leaves
        // used at 18, and the second pass reads the 10 bytes, bringing used to 28.
        _FOPTE p;
        readLE(s, p.id);
        readLE(s, p.value);
        used += 6;
        if (p.isComplex() && p.value > 0) {
            complexBytes += p.value;
            if (used + complexBytes > length) {
                ok = false;  // complex lengths overrun the record: keep what precedes
                break;
            }
        }
        entries.push_back(p);
    }
    for (_FOPTE& p : entries) {
        if (ok && p.isComplex() && p.value > 0) {
            if (used + p.value > available) {
                ok = false;
            } else {
                p.extra.resize(p.value);
                readBytes(s, p.extra.data(), p.value);
                used += p.value;
            }
        }
        // Once a read fails, every later complex entry has no data, so its value is set to 0
        // rather than claim bytes it lacks. A repeated property number keeps the last entry.
        if (!ok && p.isComplex() && p.extra.size() != p.value) p.value = 0;
        properties[p.number()] = std::move(p);
    }
    // Whatever was parsed, the stream ends at the record's declared end, clamped to the stream.
    s.clear();
    s.seekg(start);
    Skip(s, length);
    return ok;
}

// ---------------------------------------------------------------- anchors

void MsofbtClientAnchor::Parse(std::stringstream& s, std::uint32_t length, bool child) {
    const std::streampos start = tell(s);
    // Lengths 8 and 16 hold four coordinates of 16 or 32 bits. A child anchor stores left first;
    // the other form stores top first.
    if (length == 8 || length == 16) {
        std::uint32_t v[4] = {0, 0, 0, 0};
        for (std::uint32_t& x : v) {
            if (length == 8) {
                std::uint16_t w = 0;
                readLE(s, w);
                x = w;
            } else {
                readLE(s, x);
            }
        }
        if (child) {
            left = v[0]; top = v[1];
        } else {
            top = v[0]; left = v[1];
        }
        right = v[2];
        bottom = v[3];
    } else if (length == 4) {
        readLE(s, left);
    } else {
        // Any other length is read as nine 16-bit words: a flag, then each coordinate followed by
        // its offset. Horizontal offsets are divided by 1024 and vertical ones by 256, so a word
        // of 512 gives dxLeft 0.5 and 128 gives dyTop 0.5.
        std::uint16_t w[9] = {};
        for (std::uint16_t& x : w) readLE(s, x);
        flag = w[0];
        left = w[1];
        dxLeft = w[2] / 1024.0;
        top = w[3];
        dyTop = w[4] / 256.0;
        right = w[5];
        dxRight = w[6] / 1024.0;
        bottom = w[7];
        dyBottom = w[8] / 256.0;
    }
    // Rewinding and skipping length leaves the stream at the body's end whatever the branch read.
    s.clear();
    s.seekg(start);
    Skip(s, length);
}

// ---------------------------------------------------------------- pictures

BlipImage::BlipImage() {}

std::wstring BlipImage::GetImgFileByType(int recordType) {
    // Maps record types to the picture's file extension; two types both give jpeg. An unknown type
    // gives an empty string, which ReadStoreEntry treats as a picture to drop.
    switch (recordType) {
        case 0xF019: return L"unknown";
        case 0xF01A: return L"emf";
        case 0xF01B: return L"wmf";
        case 0xF01C: return L"pict";
        case 0xF01D: return L"jpeg";
        case 0xF01E: return L"png";
        case 0xF01F: return L"bmp";
        case 0xF029: return L"tiff";
        case 0xF02A: return L"jpeg";
        default: return std::wstring();
    }
}

std::wstring BlipImage::GetImageType() const { return isMetafile() ? L"png" : GetImgFileByType(recordType); }

void BlipImage::setOption(const _FOPTE& p) {
    // Only properties 256 to 259 are kept, as the four crop values; others are ignored.
    switch (p.number()) {
        case 256: cropTop = p.value; break;
        case 257: cropBottom = p.value; break;
        case 258: cropLeft = p.value; break;
        case 259: cropRight = p.value; break;
        default: break;
    }
}

namespace {

// Instances whose odd value means a second 16-byte id follows the first.
bool hasSecondUid(unsigned instance) {
    switch (instance) {
        case 0x3D5:  // EMF
        case 0x217:  // WMF
        case 0x543:  // PICT
        case 0x46B:  // JPEG
        case 0x6E3:  // CMYK JPEG
        case 0x6E1:  // PNG
        case 0x7A9:  // DIB
        case 0x6E5:  // TIFF
            return true;
        default: return false;
    }
}

}  // namespace

bool BlipImage::__LoadImageBody(std::stringstream& s, const MSOFBH& h) {
    header = h;
    recordType = h.type;
    const std::streampos start = tell(s);
    // sourceSize, when set, overrides the header length; either one is clamped to the bytes left.
    std::uint64_t size = sourceSize != 0 ? sourceSize : h.length;
    size = std::min<std::uint64_t>(size, Remaining(s));
    bytes.clear();
    // The header's instance picks one or two 16-byte ids ahead of the picture's data.
    const std::uint64_t uids = hasSecondUid(h.instance()) ? 32 : 16;
    bool ok = true;
    if (!isMetafile()) {
        // Non-metafile pictures have one more byte after the ids, and the rest of the body is the
        // picture as stored.
        const std::uint64_t skip = uids + 1;
        if (size > skip) {
            Skip(s, skip);
            try {
                bytes.resize(static_cast<std::size_t>(size - skip));
            } catch (const std::bad_alloc&) {
                TSRO_LOG_WARNING("Out of memory for a picture of %llu bytes", static_cast<unsigned long long>(size - skip));
                bytes.clear();
                return false;
            }
            ok = readBytes(s, bytes.data(), bytes.size());
            if (!ok) bytes.clear();
        }
    } else if (size >= uids + 34) {
        Skip(s, uids);
        // A metafile body is the ids followed by a 34-byte header: inflated size, four bounds, an
        // 8-byte value, the saved size and two one-byte fields. The saved data follows.
        std::uint32_t inflated = 0, saved = 0;
        std::uint64_t emu = 0;
        unsigned char compression = 0, filter = 0;
        readLE(s, inflated);
        readLE(s, boundsLeft);
        readLE(s, boundsTop);
        readLE(s, boundsRight);
        readLE(s, boundsBottom);
        readLE(s, emu);
        readLE(s, saved);
        readLE(s, compression);
        readLE(s, filter);
        const std::uint64_t left = size - uids - 34;
        // Data is read only when filter is 0xFE and the saved size fits what follows. Compression
        // 0xFE keeps the bytes as saved, 0 inflates them, and any other value leaves bytes empty.
        if (filter == 0xFE && saved > 0 && saved <= left) {
            std::vector<unsigned char> data(saved);
            ok = readBytes(s, data.data(), saved);
            if (ok && compression == 0xFE) {
                bytes.swap(data);
            } else if (ok && compression == 0) {
                // The claimed size is untrusted: bounded by deflate's best
                // ratio and a cap.
                const std::uint64_t limit = std::min<std::uint64_t>(inflateCap(), static_cast<std::uint64_t>(saved) * 1032 + 1024);
                // E.g. 1000 saved bytes allow at most 1000 * 1032 + 1024 = 1033024 inflated bytes,
                // or the cap if that is lower. A claimed size of 0 or above the limit drops the
                // picture.
                if (inflated == 0 || inflated > limit) {
                    TSRO_LOG_WARNING("Metafile claims %u bytes inflated; dropped", inflated);
                } else {
                    std::vector<unsigned char> out(inflated);
                    uLongf outLength = inflated;
                    const int rc = uncompress(out.data(), &outLength, data.data(), saved);
                    // A failed inflate only logs and leaves bytes empty; the return value reports
                    // read failures alone.
                    if (rc == Z_OK && outLength > 0) {
                        out.resize(outLength);
                        bytes.swap(out);
                    } else {
                        TSRO_LOG_WARNING("Metafile does not inflate (zlib %d); dropped", rc);
                    }
                }
            }
        }
    }
    // The stream is left at the end of the clamped body whatever was read.
    s.clear();
    s.seekg(start);
    Skip(s, size);
    return ok;
}

unsigned BlipImage::UnitsPerInch(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 unsigned x, unsigned y) {
    // A scale of 0 counts as 100. The result averages width * 95 / x and height * 95 / y, rounded
    // up. For bounds 0, 0, 1000, 500 at 100 this gives (950 + 475) / 2 = 712.5, so 713.
    const double sx = x != 0 ? x : 100.0, sy = y != 0 ? y : 100.0;
    // The bounds are the file's: their differences may not fit an int.
    const double v = std::ceil(((static_cast<double>(right) - left) * 95.0 / sx +
                                (static_cast<double>(bottom) - top) * 95.0 / sy) / 2.0);
    // The negated test also sends NaN to 1440. Large values are capped to fit the header's 16-bit
    // word.
    if (!(v >= 1)) return 1440;  // empty or inverted bounds: the usual twips
    return v > 65535 ? 65535u : static_cast<unsigned>(v);
}

std::vector<unsigned char> BlipImage::PlaceableWmf(unsigned x, unsigned y) const {
    // Bytes that already begin with the placeable key are returned unchanged; otherwise a 22-byte
    // header is built in front of them.
    std::vector<unsigned char> out;
    // Already placeable: as it is.
    if (bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A) return bytes;
    // The picture's own window, when it sets one, is the frame it draws in;
    // the store's bounds may be in other units or out of proportion.
    std::int32_t left = boundsLeft, top = boundsTop, right = boundsRight, bottom = boundsBottom;
    {
        std::size_t at = 18;
        bool haveExt = false, haveOrg = false;
        std::int16_t orgX = 0, orgY = 0, extX = 0, extY = 0;
        common::ByteReader r(bytes);
        // Walks the records from offset 18. Each record is a 32-bit size in 16-bit words and a
        // 16-bit function. The walk stops once both window records are seen, at a size under 3 or
        // past the end, or at function 0.
        while (at + 6 <= bytes.size() && !(haveExt && haveOrg)) {
            r.seek(at);
            const std::uint32_t words = r.u32();
            const unsigned function = r.u16();
            if (words < 3 || at + static_cast<std::uint64_t>(words) * 2 > bytes.size() || function == 0) break;
            if ((function == 0x020B || function == 0x020C) && words >= 5) {
                // Inside the record: its size was checked above.
                const std::int16_t a = r.i16();
                const std::int16_t b = r.i16();
                // The parameters come in reverse order: y, then x.
                if (function == 0x020B) { orgY = a; orgX = b; haveOrg = true; }
                else { extY = a; extX = b; haveExt = true; }
            }
            at += static_cast<std::size_t>(words) * 2;
        }
        // A token window (some pictures set 1 x 1 first) says nothing of the frame.
        if (haveExt && std::abs(extX) >= 16 && std::abs(extY) >= 16) {
            // Extents under 16 in either direction keep the store's bounds. Negative extents are
            // normalised by swapping, so left <= right and top <= bottom.
            left = orgX;
            top = orgY;
            right = orgX + extX;
            bottom = orgY + extY;
            if (right < left) std::swap(left, right);
            if (bottom < top) std::swap(top, bottom);
        }
    }
    // Builds eleven little-endian words: the key, a zero handle, the bounds, the units per inch,
    // two zero words and a checksum, which is the XOR of the first ten words.
    std::uint16_t words[11];
    words[0] = 0xCDD7;
    words[1] = 0x9AC6;
    words[2] = 0;
    words[3] = static_cast<std::uint16_t>(left);
    words[4] = static_cast<std::uint16_t>(top);
    words[5] = static_cast<std::uint16_t>(right);
    words[6] = static_cast<std::uint16_t>(bottom);
    words[7] = static_cast<std::uint16_t>(UnitsPerInch(left, top, right, bottom, x, y));
    words[8] = 0;
    words[9] = 0;
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= words[i];
    words[10] = sum;
    for (std::uint16_t w : words) {
        out.push_back(static_cast<unsigned char>(w));
        out.push_back(static_cast<unsigned char>(w >> 8));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

bool BlipImage::Save(const std::wstring& path, unsigned x, unsigned y) const {
    if (bytes.empty()) return false;
    const std::string narrow = common::narrowBytes(path);
    // WMF is made placeable, then converted to PNG at path. EMF is converted with both the narrow
    // and the wide path and succeeds on a positive result. Anything else is written as stored and
    // succeeds when the write returns 0.
    if (isWMF()) {
        const std::vector<unsigned char> wmf = PlaceableWmf(x, y);
        return CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(wmf.data()),
                                                     static_cast<int>(wmf.size()), narrow.c_str());
    }
    if (isEMF()) {
        const int result = common::images::CEmfConverter::convertToPngFromMemory(
            reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()), narrow, path);
        TSRO_LOG_INFO("EMFConverter result:%d", result);
        return result > 0;
    }
    return FileSystem::writeBufferToFile(bytes.data(), static_cast<unsigned>(bytes.size()), narrow.c_str()) == 0;
}

// ---------------------------------------------------------------- shapes

MsofbtSpContainer::MsofbtSpContainer(IMsoObject* parent) : IMsoObject(parent) {}
MsofbtSpContainer::~MsofbtSpContainer() {}

bool MsofbtSpContainer::is_that_type(const char* type) const {
    return type != nullptr && std::strcmp(type, "reader__escher__MsofbtSpContainer") == 0;
}

bool MsofbtSpContainer::GetProperty(unsigned number, _FOPTE& out) const {
    const PropertyMap::const_iterator it = m_properties.find(number);
    if (it == m_properties.end()) return false;
    out = it->second;
    return true;
}

bool MsofbtSpContainer::getEscherCoord(GroupRect& rect) const {
    // Walks up groupShape links from this shape and returns the first group rectangle found; a
    // shape that is its own group ends the walk.
    for (const MsofbtSpContainer* s = this; s != nullptr; s = s->groupShape) {
        if (s->m_groupRect) {
            rect = *s->m_groupRect;
            return true;
        }
        if (s->groupShape == s) break;
    }
    return false;
}

void MsofbtSpContainer::CorrectColors(const std::uint32_t scheme[8]) {
    static const unsigned kColours[] = {385, 387, 448, 450, 513};
    for (unsigned n : kColours) {
        PropertyMap::iterator it = m_properties.find(n);
        // Only values with the 0x08000000 bit set are scheme references, so 0x08000003 becomes
        // scheme[3]. An index of 8 or more leaves the value unchanged.
        if (it == m_properties.end() || (it->second.value & 0x08000000u) == 0) continue;
        const unsigned index = it->second.value & 0xFF;
        if (index < 8) it->second.value = scheme[index];
    }
}

std::unique_ptr<GroupRect> MsofbtSpContainer::MakeFSPGRCopy() const {
    return m_groupRect ? std::unique_ptr<GroupRect>(new GroupRect(*m_groupRect)) : nullptr;
}

IMsoObject* MsofbtSpContainer::__Handle(const MSOFBH& h, std::stringstream& s) {
    switch (h.type) {
        // A picture record inside the shape is read as a store entry with index 0; whether it was
        // dropped is not kept.
        case 0xF007: {
            bool dropped = false;
            picture = MsofbtDggContainer::ReadStoreEntry(h, s, 0, dropped);
            return this;
        }
        case 0xF009: {
            const std::streampos start = tell(s);
            // The group rectangle replaces any earlier one, and the body is then skipped by its
            // declared length.
            m_groupRect.reset(new GroupRect);
            readLE(s, m_groupRect->left);
            readLE(s, m_groupRect->top);
            readLE(s, m_groupRect->right);
            readLE(s, m_groupRect->bottom);
            s.clear();
            s.seekg(start);
            skipBody(s, h);
            return this;
        }
        case 0xF00A: {
            const std::streampos start = tell(s);
            // The instance is the shape type; 201 marks a host control and 75 a picture frame.
            shapeType = h.instance();
            std::uint32_t id = 0;
            readLE(s, id);
            readLE(s, shapeFlags);
            shapeId = static_cast<long>(id);
            hostControl = shapeType == 201;
            pictureFrame = shapeType == 75;
            s.clear();
            s.seekg(start);
            skipBody(s, h);
            return this;
        }
        case 0xF00B:
        case 0xF121:
        case 0xF122:
            // The instance counts the entries. All three record types merge into one map, and
            // later entries replace same-numbered ones.
            if (!ReadPropertyTable(s, h.length, h.instance(), m_properties))
                TSRO_LOG_WARNING("Shape property table overruns its record");
            return this;
        case 0xF00C:
        case 0xF00D:
            hasText = true;
            // Only the text's position and length are kept, for reading later; the body is
            // skipped.
            textPosition = static_cast<long long>(tell(s));
            textLength = h.length;
            skipBody(s, h);
            return this;
        case 0xF00E:
        case 0xF11D:
        case 0xF11F:
            skipBody(s, h);
            return this;
        case 0xF00F:
            // A child anchor marks the shape as a group child and stores left before top.
            m_childAnchor.reset(new MsofbtClientAnchor);
            m_childAnchor->Parse(s, h.length, true);
            groupChild = true;
            return this;
        case 0xF010:
            m_clientAnchor.reset(new MsofbtClientAnchor);
            m_clientAnchor->Parse(s, h.length, false);
            return this;
        case 0xF011: {
            const std::streampos start = tell(s);
            // Client data holds inner records, each body clamped to the outer record. The walk
            // stops when fewer than 8 bytes remain for a header.
            const std::uint64_t end = std::min<std::uint64_t>(h.length, Remaining(s));
            clientDataPosition = static_cast<long long>(start);
            clientDataLength = static_cast<std::uint32_t>(end);
            std::uint64_t used = 0;
            while (used + 8 <= end) {
                MSOFBH inner;
                readHeader(s, inner);
                used += 8;
                const std::uint64_t body = std::min<std::uint64_t>(inner.length, end - used);
                // Inner type 3009 with at least 4 bytes gives the external object id. Type 5000's
                // body is kept whole in progTags.
                if (inner.type == 3009 && body >= 4) {
                    std::uint32_t id = 0;
                    readLE(s, id);
                    externalObjectId = static_cast<long>(id);
                    Skip(s, body - 4);
                } else if (inner.type == 5000) {
                    progTags.resize(static_cast<std::size_t>(body));
                    readBytes(s, progTags.data(), progTags.size());
                } else {
                    Skip(s, body);
                }
                used += body;
            }
            s.clear();
            s.seekg(start);
            skipBody(s, h);
            return this;
        }
        default: {
            // A record the shape does not know that runs past the shape's
            // end is damage: the shapes after it are still read.
            const long long at = static_cast<long long>(tell(s));
            // containerEnd is -1 when the shape's length was unknown. E.g. with containerEnd 200,
            // a header ending at 198 with length 50 reaches 248 > 200. The stream then jumps to
            // 200 and the rest of that record is dropped.
            if (containerEnd >= 0 && at >= 8 && at - 8 < containerEnd &&
                at + static_cast<long long>(h.length) > containerEnd) {
                s.clear();
                s.seekg(static_cast<std::streamoff>(containerEnd));
                return this;
            }
            // Otherwise the parent handles the record and its return becomes the current object,
            // so a new shape header ends this shape.
            return m_parent != nullptr ? m_parent->__Handle(h, s) : this;
        }
    }
}

// ---------------------------------------------------------------- drawings

bool MsofbtDgContainer::is_that_type(const char* type) const {
    return type != nullptr && std::strcmp(type, "reader__escher__MsofbtDgContainer") == 0;
}

MsofbtSpContainer* MsofbtDgContainer::AddShape(IMsoObject* parent) {
    m_shapes.emplace_back(new MsofbtSpContainer(parent));
    return m_shapes.back().get();
}

IMsoObject* MsofbtDgContainer::__Handle(const MSOFBH& h, std::stringstream& s) {
    switch (h.type) {
        case 0xF003: {
            // Nesting is bounded by the records' own lengths; a group
            // container without one stays open to the end.
            const long long at = static_cast<long long>(tell(s));
            // end is the body's end, or -1 when the length is 0. Past 64 open groups, further ones
            // are not tracked.
            const long long end = h.length > 0 && at >= 0 ? at + static_cast<long long>(h.length) : -1;
            if (m_open.size() < 64) m_open.push_back(OpenGroup{end, nullptr});
            return this;
        }
        case 0xF004: {
            // at is the shape header's start; groups whose end is at or before it are closed.
            const long long at = static_cast<long long>(tell(s)) - 8;
            while (!m_open.empty() && m_open.back().end >= 0 && m_open.back().end <= at) m_open.pop_back();
            // Flattened groups: a shape after a group shape with a child
            // anchor belongs to that group.
            MsofbtSpContainer* previous = m_shapes.empty() ? nullptr : m_shapes.back().get();
            if (previous != nullptr && previous->isGroup()) m_lastGroup = previous;
            MsofbtSpContainer* shape = AddShape(this);
            // containerEnd is the header start plus 8 plus the body length, the bound the shape's
            // default case checks.
            if (h.length > 0 && at >= 0) shape->containerEnd = at + 8 + static_cast<long long>(h.length);
            // Outside any group container, a shape joins the last group shape seen. The first
            // shape of a container becomes that group's shape and belongs to the enclosing
            // container's group shape, or to none at the top level. Later shapes belong to the
            // innermost group shape.
            if (m_open.empty()) {
                shape->groupShape = m_lastGroup;
            } else if (m_open.back().shape == nullptr) {
                // The first shape of a group container is the group's own.
                m_open.back().shape = shape;
                shape->groupShape = m_open.size() > 1 ? m_open[m_open.size() - 2].shape : nullptr;
            } else {
                shape->groupShape = m_open.back().shape;
            }
            return shape;
        }
        case 0xF005:
        case 0xF008:
        case 0xF118:
        case 0xF120:
            skipBody(s, h);
            return this;
        case 0xF000:
        case 0xF002:
            // A new drawing group or drawing goes to the dispatcher, which ends this drawing.
            return m_parent != nullptr ? m_parent->__Handle(h, s) : this;
        // Containers are not skipped, so their children arrive here as records.
        default:
            // Unknown atoms are skipped here so the drawing stays current.
            if (!h.isContainer()) skipBody(s, h);
            return this;
    }
}

// ---------------------------------------------------------------- drawing group

bool MsofbtDggContainer::is_that_type(const char* type) const {
    return type != nullptr && std::strcmp(type, "reader__escher__MsofbtDggContainer") == 0;
}

BlipImage* MsofbtDggContainer::GetByStoreIndex(unsigned index) const {
    for (const std::unique_ptr<BlipImage>& b : m_pictures)
        if (b->storeIndex == index) return b.get();
    return nullptr;
}

std::unique_ptr<BlipImage> MsofbtDggContainer::ReadStoreEntry(const MSOFBH& h, std::stringstream& s, unsigned counter,
                                                              bool& dropped) {
    dropped = false;
    const std::streampos start = tell(s);
    const std::uint64_t bodyLength = std::min<std::uint64_t>(h.length, Remaining(s));
    std::unique_ptr<BlipImage> blip(new BlipImage);
    blip->storeIndex = counter;
    std::uint16_t tag = 0;
    std::uint32_t size = 0, delay = 0;
    unsigned char usage = 0, nameLength = 0, unused[2];
    // The fixed part is 36 bytes. A short body or any failed read skips the record and gives null.
    if (bodyLength < 36 || !readLE(s, blip->winType) || !readLE(s, blip->macType) ||
        !readBytes(s, blip->uid, 16) || !readLE(s, tag) || !readLE(s, size) || !readLE(s, blip->refCount) ||
        !readLE(s, delay) || !readLE(s, usage) || !readLE(s, nameLength) || !readBytes(s, unused, 2)) {
        s.clear();
        s.seekg(start);
        Skip(s, h.length);
        return nullptr;
    }
    auto finish = [&]() {
        s.clear();
        s.seekg(start);
        Skip(s, h.length);
    };
    if (size == 0) {
        finish();
        return nullptr;
    }
    // The entry's name, when it has one, precedes an embedded picture.
    if (nameLength > 0 && 36u + nameLength <= bodyLength) Skip(s, nameLength);
    // used counts the fixed part and the name, when the name fits the body.
    const std::uint64_t used = 36u + (nameLength > 0 && 36u + nameLength <= bodyLength ? nameLength : 0);
    if (bodyLength - used >= 8) {
        const std::streampos peek = tell(s);
        MSOFBH inner;
        readHeader(s, inner);
        // A picture record type here means the picture is embedded. An unknown extension drops it,
        // and sourceSize is clamped to what the body holds past the inner header.
        if (inner.type >= 0xF019 && inner.type <= 0xF117) {
            if (BlipImage::GetImgFileByType(inner.type).empty()) {
                finish();
                return nullptr;
            }
            blip->sourceSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(inner.length, bodyLength - used - 8));
            blip->__LoadImageBody(s, inner);
            finish();
            return blip;
        }
        s.clear();
        s.seekg(peek);
    }
    // The picture lives in a delay stream.
    static const int kTypes[19] = {0, 0, 0xF01A, 0xF01B, 0xF01C, 0xF01D, 0xF01E, 0xF01F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF029, 0xF02A};
    // winType indexes the record type of a picture held in a delay stream. An index beyond the
    // table or a 0 entry gives null.
    const int type = blip->winType < 19 ? kTypes[blip->winType] : 0;
    finish();
    if (type == 0) return nullptr;
    blip->recordType = type;
    // For winType 5 and 6 the size loses 8 bytes, or becomes 0 when it is under 8.
    blip->sourceSize = (blip->winType == 5 || blip->winType == 6) ? (size >= 8 ? size - 8 : 0) : size;
    // An unreferenced entry is reported as dropped and gives null.
    if (blip->refCount == 0) {
        dropped = true;
        return nullptr;
    }
    blip->delayOffset = delay;
    return blip;
}

void MsofbtDggContainer::LoadDelayedBodies(std::stringstream& delay) {
    for (std::unique_ptr<BlipImage>& b : m_pictures) {
        // Pictures with a delay offset and no bytes yet are loaded. An offset with fewer than 8
        // bytes after it, or an unreadable header, is passed over.
        if (b->delayOffset < 0 || b->hasBytes()) continue;
        delay.clear();
        delay.seekg(0, std::ios::end);
        const std::streamoff end = delay.tellg();
        if (b->delayOffset + 8 > end) continue;
        delay.seekg(static_cast<std::streamoff>(b->delayOffset));
        MSOFBH h;
        if (!readHeader(delay, h)) continue;
        // A size of 0, or one above the header's length, takes the header's length.
        if (b->sourceSize == 0 || b->sourceSize > h.length) b->sourceSize = h.length;
        b->__LoadImageBody(delay, h);
    }
}

IMsoObject* MsofbtDggContainer::__Handle(const MSOFBH& h, std::stringstream& s) {
    switch (h.type) {
        case 0xF001:
            // Returns this without skipping, so the records inside come here.
            return this;
        case 0xF007: {
            // Counted before the read, so store indexes start at 1, and every entry takes one,
            // even an entry that gives no picture. GetByStoreIndex finds pictures by that index.
            ++m_counter;
            bool dropped = false;
            std::unique_ptr<BlipImage> blip = ReadStoreEntry(h, s, m_counter, dropped);
            if (dropped) ++m_skipped;
            if (blip) m_pictures.push_back(std::move(blip));
            return this;
        }
        case 0xF00B: {
            PropertyMap properties;
            ReadPropertyTable(s, h.length, h.instance(), properties);
            // Store properties apply to the last picture read, as its crop values.
            if (!m_pictures.empty())
                for (const auto& p : properties) m_pictures.back()->setOption(p.second);
            return this;
        }
        case 0xF016: {
            const std::streampos start = tell(s);
            // Only the first 16 bytes are kept; the body is then skipped by its length.
            readBytes(s, m_classId, 16);
            s.clear();
            s.seekg(start);
            skipBody(s, h);
            return this;
        }
        case 0xF006:
        case 0xF11A:
        case 0xF11E:
            skipBody(s, h);
            return this;
        case 0xF000:
        case 0xF002:
        case 0xF004:
            // A new group, drawing or shape goes to the dispatcher, ending the drawing group.
            return m_parent != nullptr ? m_parent->__Handle(h, s) : this;
        default:
            if (!h.isContainer()) skipBody(s, h);
            return this;
    }
}

// ---------------------------------------------------------------- dispatcher

bool MsoDispatcher::is_that_type(const char* type) const {
    return type != nullptr && std::strcmp(type, "reader__escher__MsoDispatcher") == 0;
}

IMsoObject* MsoDispatcher::__Handle(const MSOFBH& h, std::stringstream& s) {
    try {
        switch (h.type) {
            case 0xF000:
                // Only one drawing group is kept. A second raises an error, and its records then
                // go to the dispatcher; a second stray shape is treated the same way.
                if (m_group) {
                    common::raise(eEx_BadException, "Corrupted drawing: a second drawing group.");
                    return this;
                }
                m_group.reset(new MsofbtDggContainer(this));
                return m_group.get();
            case 0xF002:
                m_drawings.emplace_back(new MsofbtDgContainer(this));
                return m_drawings.back().get();
            case 0xF004:
                if (m_shape) {
                    common::raise(eEx_BadException, "Corrupted drawing: a second stray shape.");
                    return this;
                }
                m_shape.reset(new MsofbtSpContainer(this));
                return m_shape.get();
            case 0xF119:
                // Skips 8 bytes fewer than the header's length, or none when the length is under
                // 8.
                Skip(s, h.length >= 8 ? h.length - 8 : 0);
                return this;
            default:
                if (!h.isContainer()) skipBody(s, h);
                return this;
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes a raised error instead of escaping the handler.
        common::raise(eEx_BadAlloc, "Out of memory while reading a drawing.");
        return this;
    }
}

void MsoDispatcher::__Dispatch(std::stringstream& s) {
    IMsoObject* current = this;
    for (;;) {
        // Stops with fewer than 8 bytes left for a header, a pending error or a failed header
        // read. A null return falls back to the dispatcher.
        if (Remaining(s) < 8 || common::errorPending()) break;
        MSOFBH h;
        if (!readHeader(s, h)) break;
        current = current->__Handle(h, s);
        if (current == nullptr) current = this;
    }
}

}  // namespace escher
}  // namespace reader
