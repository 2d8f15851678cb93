#include "Intermediate/src/presentation/PresentationModel.h"

#include "Common/images/MetafileConverters.h"

namespace intermediate {
namespace presentation {

std::wstring PPTextStream::plainText() const {
    std::wstring out;
    bool pendingBreak = false;
    for (const auto& object : m_objects) {
        switch (object->GetType()) {
            case PP_TEXT: {
                const auto* run = static_cast<const IPPText*>(object.get());
                if (pendingBreak && !out.empty()) out += L'\r';
                pendingBreak = false;
                out.append(run->GetText(), run->GetLengthText());
                break;
            }
            case PP_LIST_ITEM:
            case PP_EMPTY_LINE:
                pendingBreak = true;
                break;
            default:
                break;
        }
    }
    return out;
}

bool PPImageData::Save(const std::wstring& path) {
    if (!bytes) return false;
    return ::common::images::SavePictureBytes(bytes->data(), bytes->size(), path);
}

std::wstring SlideData::getTitle() const {
    for (const auto& box : textBoxes) {
        if (!box->IsTitle()) continue;
        std::wstring title;
        for (unsigned i = 0; i < box->GetTextObjCount(); ++i) {
            const IPPTextObject* object = box->GetTextObjAt(i);
            if (object->GetType() != PP_TEXT) continue;
            const auto* run = static_cast<const IPPText*>(object);
            for (unsigned k = 0; k < run->GetLengthText(); ++k) {
                wchar_t c = run->GetText()[k];
                // Line breaks and tabs inside a title read as spaces.
                title += (c == L'\r' || c == L'\n' || c == L'\v' || c == L'\t') ? L' ' : c;
            }
        }
        while (!title.empty() && title.back() == L' ') title.pop_back();
        if (!title.empty()) return title;
    }
    return std::wstring();
}

}  // namespace presentation
}  // namespace intermediate
