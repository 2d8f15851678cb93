#pragma once

#include <cstddef>
#include <string>

#include "Common/drawing/ShapeLook.h"

namespace common {

class IRenderable {
public:
    virtual int GetZIndex() const = 0;
    virtual ~IRenderable() {}
};

// Anchored to cells: anchor columns and rows plus offsets inside them.
class IDrawObject : public IRenderable {
public:
    virtual unsigned int GetLeft() const = 0;
    virtual unsigned int GetTop() const = 0;
    virtual unsigned int GetRight() const = 0;
    virtual unsigned int GetBottom() const = 0;
    virtual int GetClipLeft() const = 0;
    virtual int GetClipRight() const = 0;
    virtual int GetClipTop() const = 0;
    virtual int GetClipBottom() const = 0;
    virtual double GetLeftDx() const = 0;
    virtual double GetTopDy() const = 0;
    virtual double GetRightDx() const = 0;
    virtual double GetBottomDy() const = 0;
};

// Buttons, check boxes, group boxes.
class ITableTextDrawObject : public IDrawObject {
public:
    virtual std::wstring GetText() const = 0;
};

// Combo boxes and list boxes.
class ITableContentDrawObject : public IDrawObject {
public:
    virtual unsigned int GetSourceCol() const = 0;
    virtual unsigned int GetSourceRowStart() const = 0;
    virtual unsigned int GetSourceRowEnd() const = 0;
    virtual unsigned int GetSize() const = 0;
    virtual unsigned int GetSelType() const = 0;
    virtual unsigned int GetSingleSelected() const = 0;
    virtual const unsigned int* BeginSelected() const = 0;
    virtual const unsigned int* EndSelected() const = 0;
    virtual unsigned int GetSizeSelected() const = 0;
};

// A picture's bytes as the document holds them, alive as long as the
// image; pictures placed more than once share one buffer where they can.
struct PictureBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

class IImage : public IDrawObject {
public:
    virtual bool Save(const std::wstring& path) = 0;
    virtual PictureBytes GetBytes() const = 0;
    virtual int GetType() const = 0;
    virtual bool SaveToStream(void* stream) = 0;
    // What the document says the picture shows (its alt text), empty when nothing.
    virtual std::wstring GetDescription() const { return std::wstring(); }
    // Its colours changed (grey, a transparent colour...); null for none.
    virtual const ::common::drawing::PictureLook* GetPictureLook() const { return nullptr; }
};

// One formatting run of a text box.
struct TextBoxRun {
    unsigned int firstChar;
    unsigned int fontIndex;
};

// Text boxes and cell notes; "Row" goes with left/right, "Col" with
// top/bottom, yet the values are anchor columns and rows as usual.
class ITextBox {
public:
    virtual ~ITextBox() {}
    virtual std::wstring GetText() const = 0;
    virtual unsigned int GetRowLeft() const = 0;
    virtual unsigned int GetColTop() const = 0;
    virtual unsigned int GetRowRight() const = 0;
    virtual unsigned int GetColBottom() const = 0;
    virtual double GetRowLeftDx() const = 0;
    virtual double GetColTopDy() const = 0;
    virtual double GetRowRightDx() const = 0;
    virtual double GetColBottomDy() const = 0;
    virtual int GetRotationStatus() const = 0;
    virtual unsigned int GetFormatCount() const = 0;
    virtual TextBoxRun operator[](unsigned int index) const = 0;
    // The drawn look (outline, fill, geometry); null: a plain framed box.
    virtual const ::common::drawing::ShapeLook* GetLook() const { return nullptr; }
};

}  // namespace common
