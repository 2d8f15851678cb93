/*
 * Scans a shared corpus of binary and zipped office documents for metafile pictures, converts each
 * one to PNG and checks that the image is not one flat colour. Binary files are opened as compound
 * storages, and every stream is searched byte by byte for picture record headers, which scanStream
 * loads into a BlipImage; zipped packages contribute their .wmf and .emf entries directly. Both
 * paths feed one Tally, which names the output files, counts found, converted and visible
 * pictures, and collects problem lines. The test fails if nothing is found or if any problem is
 * not on its known list.
 */
#include <dirent.h>
#include <gd.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/images/MetafileConverters.h"
#include "Common/zip/UnZipStorage.h"
#include "Reader/common/Mso/Escher.h"
#include "support/TempDir.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;
typedef std::vector<unsigned char> Bytes;

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> out;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(path + "/" + e->d_name);
    closedir(d);
    return out;
}

// Reports whether a PNG has at least two pixel colours: each pixel is compared with the top-left
// one, and the loops stop at the first difference. A file that cannot be opened or decoded counts
// as blank, so it is reported as a problem rather than passing.
bool nonBlank(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    gdImagePtr im = gdImageCreateFromPng(f);
    std::fclose(f);
    if (im == nullptr) return false;
    const int first = gdImageGetTrueColorPixel(im, 0, 0);
    bool differs = false;
    for (int y = 0; y < gdImageSY(im) && !differs; ++y)
        for (int x = 0; x < gdImageSX(im) && !differs; ++x) differs = gdImageGetTrueColorPixel(im, x, y) != first;
    gdImageDestroy(im);
    return differs;
}

struct Tally {
    int found = 0, converted = 0, shown = 0;
    std::vector<std::string> problems;
    std::string folder;

    // The running found count names the output file, so each picture gets a distinct name such as
    // 3_emf.png even when several come from one document. A failed save or a blank result adds a
    // problem line that starts with the source name.
    void convert(const std::string& name, const reader::escher::BlipImage& b) {
        ++found;
        const std::string out = folder + "/" + std::to_string(found) + (b.isWMF() ? "_wmf.png" : "_emf.png");
        if (!b.Save(std::wstring(out.begin(), out.end()))) {
            problems.push_back(name + ": not converted");
            return;
        }
        ++converted;
        if (nonBlank(out)) ++shown;
        else problems.push_back(name + ": blank (" + out + ")");
    }
};

// Little-endian reads. p[3] is widened before the shift so that a top byte of 0x80 or more does
// not land in the sign bit of int.
std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Metafile picture records wherever they sit in a stream.
void scanStream(const std::string& name, const Bytes& data, Tally& t) {
    // Every offset is tried as a header: 16 bits of version and instance, 16 bits of type, then a
    // 32-bit body length. Only a version nibble of 0, the two picture types and the listed
    // instances get past the next checks.
    for (std::size_t i = 0; i + 8 <= data.size(); ++i) {
        const unsigned verInstance = le16(&data[i]), type = le16(&data[i + 2]);
        const std::uint32_t length = le32(&data[i + 4]);
        if ((type != 0xF01A && type != 0xF01B) || (verInstance & 0xF) != 0) continue;
        const unsigned instance = verInstance >> 4;
        if (instance != 0x3D4 && instance != 0x3D5 && instance != 0x216 && instance != 0x217) continue;
        // data.size() - i - 8 cannot wrap, because the loop keeps i + 8 <= size. A body that would
        // run past the end of the stream is rejected here.
        if (length < 50 || length > data.size() - i - 8) continue;
        std::stringstream s(std::string(data.begin() + static_cast<long>(i) + 8, data.begin() + static_cast<long>(i) + 8 + length));
        reader::escher::MSOFBH h;
        h.verInstance = static_cast<std::uint16_t>(verInstance);
        h.type = static_cast<std::uint16_t>(type);
        h.length = length;
        reader::escher::BlipImage b;
        // The header is rebuilt from the scanned fields because the loader takes it separately
        // from the body. A body that yields no bytes is skipped without being counted.
        b.__LoadImageBody(s, h);
        if (!b.hasBytes()) continue;
        t.convert(name, b);
        // Together with the loop's ++i, this resumes just past the record. For example, a record
        // at 100 with length 60 resumes at 168, so its body is not rescanned for headers.
        i += 8 + length - 1;
    }
}

TEST(PictureCorpusTest, MetafilesBecomeVisiblePictures) {
    // The test is skipped, not failed, when the ppt corpus folder is missing or empty.
    if (listDir(kShared + "/corpus/ppt").empty()) GTEST_SKIP() << "no corpus at " << kShared;
    testsupport::TempDir scratch;
    // Setting TESSARO_KEEP_PICTURES sends the PNGs to that folder so they can be inspected;
    // otherwise they go to the scratch folder.
    const char* keep = getenv("TESSARO_KEEP_PICTURES");
    Tally t;
    t.folder = keep != nullptr ? keep : scratch.path();
    ::testing::internal::CaptureStdout();
    for (const char* ext : {"doc", "xls", "ppt"}) {
        for (const std::string& file : listDir(kShared + "/corpus/" + ext)) {
            CCompoundStorage storage;
            if (!storage.OpenStorage(file.c_str())) continue;
            // Entry 0 is skipped. Only entries that open, have type 2 and are at most 64 MiB (64
            // << 20 bytes) are read, and the buffer is cut to the bytes actually read.
            for (unsigned i = 1; i < storage.entryCount(); ++i) {
                std::unique_ptr<CCompoundStream> st(storage.OpenStreamByIndex(i));
                if (!st || storage.entry(i)->type != 2 || st->size() > (64u << 20)) continue;
                Bytes data(st->size());
                unsigned long got = 0;
                st->Read(data.data(), static_cast<unsigned long>(data.size()), &got);
                data.resize(got);
                // Problems are keyed by the file's base name, the text after its last slash.
                scanStream(file.substr(file.rfind('/') + 1), data, t);
            }
        }
    }
    for (const char* ext : {"docx", "xlsx", "pptx"}) {
        for (const std::string& file : listDir(kShared + "/corpus/" + ext)) {
            common::tools::UnZipStorage zip(std::wstring(file.begin(), file.end()), false);
            for (const std::wstring& entry : zip.getFiles()) {
                std::wstring lower = common::tools::toLower(entry);
                // The extension test runs on a lowered copy so that .WMF also matches, and it
                // needs at least one character before the dot.
                const bool wmf = lower.size() > 4 && lower.compare(lower.size() - 4, 4, L".wmf") == 0;
                const bool emf = lower.size() > 4 && lower.compare(lower.size() - 4, 4, L".emf") == 0;
                if (!wmf && !emf) continue;
                _UzpBuffer* buffer = zip.unzip2Memory(entry);
                if (buffer == nullptr) continue;
                reader::escher::BlipImage b;
                // The record type is set from the extension to match what the stream scan accepts:
                // 0xF01B for WMF, 0xF01A for EMF. The buffer is copied before it is freed.
                b.recordType = wmf ? 0xF01B : 0xF01A;
                b.bytes.assign(buffer->strptr, buffer->strptr + buffer->strlength);
                common::tools::UnZipStorage::freeMemBuffer(buffer);
                t.convert(file.substr(file.rfind('/') + 1) + " " + std::string(entry.begin(), entry.end()), b);
            }
        }
    }
    ::testing::internal::GetCapturedStdout();
    std::printf("metafile corpus: %d found, %d converted, %d not blank\n", t.found, t.converted, t.shown);
    for (const std::string& p : t.problems) std::printf("  %s\n", p.c_str());
    // Known: pictures that draw nothing. That EMF is a header and an end
    // record with empty bounds; the two of that document only set up the
    // window.
    const char* const known[] = {"slideshow__bug65551.pptx ppt/media/image1.emf: not converted",
                                 "document__Bug47731.doc: blank"};
    // A problem is explained when it starts with a known entry. Prefix matching lets a blank entry
    // match even though its line also carries the output path in parentheses.
    std::size_t unexplained = 0;
    for (const std::string& p : t.problems) {
        bool explained = false;
        for (const char* k : known) explained = explained || p.rfind(k, 0) == 0;
        if (!explained) ++unexplained;
    }
    EXPECT_GT(t.found, 0);
    EXPECT_EQ(0u, unexplained);
}

}  // namespace
