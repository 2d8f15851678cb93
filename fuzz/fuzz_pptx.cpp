// Builds a PowerPoint 2007 package around the fuzzer's bytes and reads it
// into the presentation model. The bytes are split at NUL into a slide, its
// layout, the master, the theme, the presentation part and a diagram
// drawing, so each part's reader sees mutated XML rather than a ZIP
// directory that is almost always broken.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "Reader/PowerPoint/2007/PptxBuilder.h"
#include "support/PresentationLines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzzsupport::splitAtNul(data, size, 6);
    typedef testsupport::PptxBuilder B;
    B b;
    b.slide("", "",
            B::rel("img", "image", "../media/image1.png") + B::rel("far", "image", "http://x.example/p.png", true) +
                B::rel("web", "hyperlink", "http://x.example/", true) + B::rel("ch", "chart", "../charts/chart1.xml") +
                B::rel("dm", "diagramData", "../diagrams/data1.xml") + B::rel("dd", "diagramDrawing", "../diagrams/drawing1.xml"));
    b.slide("");
    b.part("ppt/slides/slide1.xml", parts[0]);
    if (!parts[1].empty()) b.part("ppt/slideLayouts/slideLayout1.xml", parts[1]);
    if (!parts[2].empty()) b.part("ppt/slideMasters/slideMaster1.xml", parts[2]);
    if (!parts[3].empty()) b.part("ppt/theme/theme1.xml", parts[3]);
    if (!parts[4].empty()) b.part("ppt/presentation.xml", parts[4]);
    b.part("ppt/diagrams/drawing1.xml", parts[5]);
    b.part("ppt/diagrams/data1.xml", "<dgm:dataModel xmlns:dgm=\"d\"><dgm:ptLst><dgm:pt><dgm:t><a:p xmlns:a=\"a\"><a:r><a:t>x</a:t>"
                                     "</a:r></a:p></dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>");
    b.part("ppt/charts/chart1.xml", "<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:barChart/></c:plotArea></c:chart></c:chartSpace>");
    b.part("ppt/media/image1.png", "\x89PNG\r\n\x1a\n");
    const std::vector<unsigned char> bytes = b.build();
    common::clearError();
    auto deck = reader::PowerPoint::ReadPresentation2007(bytes.data(), bytes.size());
    if (deck) {
        const std::wstring text = testsupport::pptx::PresentationText(*deck);
        // Every character of the model came from the parts' bytes (the
        // master's and layout's text repeats on both slides).
        if (text.size() > (size + bytes.size()) * 8 + 4096) std::abort();
    }
    common::clearError();
    return 0;
}
