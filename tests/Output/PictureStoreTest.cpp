/*
 * Tests how pictures are recognised and stored. SniffPicture judges kind only by leading bytes.
 * PictureStore::place hashes a picture's bytes, writes each distinct raster picture once under a
 * name from the caller's namer, and gets metafiles drawn through the image's own Save. It also
 * reports how many pictures it hashed and how many files it wrote. Each test uses a fresh
 * temporary folder, and FakeImage stands in for pictures from a document.
 */
#include <gtest/gtest.h>
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/images/PictureKind.h"
#include "Output/PictureStore.h"
#include "support/TempDir.h"

namespace {

// Owned by each test and outliving every FakeImage that points at it.
typedef std::vector<unsigned char> Bytes;

// A picture over bytes it does not own; Save (the reader's drawing of a
// metafile) writes a tiny PNG and is counted.
class FakeImage : public ::common::IImage {
public:
    explicit FakeImage(const Bytes* bytes) : m_bytes(bytes) {}
    int GetZIndex() const override { return 0; }
    unsigned GetLeft() const override { return 0; }
    unsigned GetTop() const override { return 0; }
    unsigned GetRight() const override { return 1; }
    unsigned GetBottom() const override { return 1; }
    int GetClipLeft() const override { return 0; }
    int GetClipRight() const override { return 0; }
    int GetClipTop() const override { return 0; }
    int GetClipBottom() const override { return 0; }
    double GetLeftDx() const override { return 0; }
    double GetTopDy() const override { return 0; }
    double GetRightDx() const override { return 0; }
    double GetBottomDy() const override { return 0; }
    int GetType() const override { return 0; }
    bool SaveToStream(void*) override { return true; }
    ::common::PictureBytes GetBytes() const override {
        ::common::PictureBytes b;
        // Hands out a pointer into the shared vector, so images over the same vector report the
        // same address.
        b.data = m_bytes->data();
        b.size = m_bytes->size();
        return b;
    }
    // Counts each call. It writes a 12-byte file that starts with the PNG signature, or SVG markup
    // when drawsPng is false.
    bool Save(const std::wstring& path) override {
        ++saves;
        std::ofstream f(std::string(path.begin(), path.end()), std::ios::binary);
        f << (drawsPng ? std::string("\x89PNG\r\n\x1A\n....", 12) : std::string("<svg onload=alert(1)>"));
        return true;
    }
    int saves = 0;
    bool drawsPng = true;

private:
    const Bytes* m_bytes;
};

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Lists the entries of a folder other than "." and "..". An unopenable folder gives an empty list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

struct KindCase {
    const char* bytes;
    std::size_t size;
    common::images::PictureKind kind;
};

TEST(PictureKindTest, BySignatureOnly) {
    using common::images::PictureKind;
    // A file kind is recognised only from its full leading signature. "BM" followed by markup, a
    // cut-off PNG signature, empty input, SVG and HTML are all unknown.
    const KindCase cases[] = {
        {"\x89PNG\r\n\x1A\n", 8, PictureKind::ePng},
        {"\xFF\xD8\xFF\xE0", 4, PictureKind::eJpeg},
        {"GIF89a", 6, PictureKind::eGif},
        {"BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18, PictureKind::eBmp},
        {"BM<html><script>x</script>", 26, PictureKind::eUnknown},
        {"\xD7\xCD\xC6\x9A", 4, PictureKind::eWmf},
        {"\x01\0\x09\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0", 18, PictureKind::eWmf},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", 41, PictureKind::eUnknown},
        {"<html><body>x</body></html>", 27, PictureKind::eUnknown},
        {"\x89PNG", 4, PictureKind::eUnknown},
        {"", 0, PictureKind::eUnknown},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(static_cast<int>(c.kind),
                  static_cast<int>(common::images::SniffPicture(reinterpret_cast<const unsigned char*>(c.bytes), c.size)))
            << c.bytes;
}

// One picture placed by forty anchors is read and written once; equal bytes
// in another buffer are found by content; what is no picture is never
// written, whatever it would be called.
TEST(PictureStoreTest, EachDistinctPictureOnceAndNothingElse) {
    common::clearError();
    testsupport::TempDir dir;
    // The folder is passed with a trailing "/".
    output::PictureStore store(std::wstring(dir.path().begin(), dir.path().end()) + L"/");
    unsigned names = 0;
    // Each name taken advances the counter, so "p1.jpg" for the photo proves that the duplicate
    // copy took no name.
    auto namer = [&names](const wchar_t* extension) { return L"p" + std::to_wstring(names++) + L"." + extension; };

    const Bytes png = bytesOf(std::string("\x89PNG\r\n\x1A\n", 8) + std::string(4096, 'x'));
    const Bytes pngCopy = png;
    const Bytes jpeg = bytesOf("\xFF\xD8\xFF\xE0 jpeg body");
    const Bytes svg = bytesOf("<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>");
    const Bytes html = bytesOf("<html><script>alert(1)</script></html>");
    std::vector<std::wstring> placed;
    // Forty separate images over one buffer stand for one picture anchored forty times.
    for (int i = 0; i < 40; ++i) {
        FakeImage image(&png);
        placed.push_back(store.place(image, namer));
    }
    FakeImage copy(&pngCopy), photo(&jpeg), drawing(&svg), page(&html);
    // pngCopy holds the same bytes at another address, so it is matched by content and gets the
    // first name.
    EXPECT_EQ(L"p0.png", store.place(copy, namer));
    EXPECT_EQ(L"p1.jpg", store.place(photo, namer));
    // The SVG and HTML buffers are refused and get an empty name.
    EXPECT_EQ(L"", store.place(drawing, namer));
    EXPECT_EQ(L"", store.place(page, namer));
    for (const std::wstring& p : placed) EXPECT_EQ(L"p0.png", p);
    EXPECT_FALSE(common::errorPending());
    EXPECT_EQ(2u, store.filesWritten());
    // One hash covers the forty anchors' buffer. The copy, the photo, the SVG and the HTML are
    // hashed one each, so the count is 5 even though two of them are refused.
    EXPECT_EQ(5u, store.picturesHashed());  // the forty anchors' buffer once, then one each
    // Only the PNG and the JPEG reach the folder.
    EXPECT_EQ(2u, filesIn(dir.path()).size());
    std::ifstream written(dir.file("p0.png"), std::ios::binary);
    std::stringstream ss;
    ss << written.rdbuf();
    // The stored file matches the source bytes exactly.
    EXPECT_EQ(std::string(png.begin(), png.end()), ss.str());
    EXPECT_EQ(0, copy.saves + photo.saves + drawing.saves + page.saves);  // raster bytes are written as they are
}

// A metafile is drawn once by its reader, and kept only when a PNG came of it.
TEST(PictureStoreTest, MetafilesAreDrawnOnceAndOnlyAsPng) {
    common::clearError();
    testsupport::TempDir dir;
    output::PictureStore store(std::wstring(dir.path().begin(), dir.path().end()) + L"/");
    auto namer = [](const wchar_t* extension) { return std::wstring(L"m.") + extension; };
    // A metafile signature padded with zeros, shared by both images.
    const Bytes wmf = bytesOf(std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'));
    FakeImage first(&wmf), again(&wmf);
    EXPECT_EQ(L"m.png", store.place(first, namer));
    EXPECT_EQ(L"m.png", store.place(again, namer));
    // The second image has the same bytes, so it gets the stored name without a second drawing.
    EXPECT_EQ(1, first.saves + again.saves);

    testsupport::TempDir other;
    // A separate store and folder, so the PNG kept above cannot answer for this picture.
    output::PictureStore refusing(std::wstring(other.path().begin(), other.path().end()) + L"/");
    FakeImage liar(&wmf);
    liar.drawsPng = false;
    // The drawing is not a PNG, so nothing is returned and nothing is left in the folder.
    EXPECT_EQ(L"", refusing.place(liar, namer));
    EXPECT_TRUE(filesIn(other.path()).empty());
}

}  // namespace
