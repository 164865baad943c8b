// Drawing: colours, fonts, the canvas of custom-painted controls and image lists.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Component.h"
#include "Handles.h"

namespace qex {

// An RGB colour (0x00BBGGRR), or a system colour: SystemColorFlag | COLOR_xxx index.
using TColor = int32_t;
constexpr TColor SystemColorFlag = static_cast<TColor>(0x80000000);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = SystemColorFlag | COLOR_BTNFACE;
constexpr TColor clBtnShadow = SystemColorFlag | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = SystemColorFlag | COLOR_BTNHIGHLIGHT;
constexpr TColor clBtnText = SystemColorFlag | COLOR_BTNTEXT;
constexpr TColor clWindowText = SystemColorFlag | COLOR_WINDOWTEXT;
COLORREF ColorToRGB(TColor color);

// The screen's pixels per inch (LOGPIXELSY of the screen), and a length given at the layouts'
// 120 pixels per inch scaled to it.
int ScreenPixelsPerInch();
constexpr int LayoutPixelsPerInch = 120;
int ScaleFromLayout(int value);

// A font description; Handle() makes (and caches) the GDI font. Height is in screen pixels:
// negative for the character height, as LOGFONT has it. Size is in points.
class TFont {
public:
    TFont();
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;            // -Height * 72 / pixels per inch, rounded
    void SetSize(int points);    // Height = -points * pixels per inch / 72, rounded
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    bool Bold() const { return bold_; }
    void SetBold(bool bold);
    void Assign(const TFont& other);
    HFONT Handle() const;
    // Called after each change of name, height or style.
    std::function<void()> OnChange;

private:
    void Changed();
    std::string name_;
    int height_;
    TColor color_;
    bool bold_ = false;
    mutable unique_hgdiobj handle_;
};

enum class TBrushStyle { Solid, Clear };

// Drawing on a device context: valid inside a control's Paint, where Handle() is the paint DC.
class TCanvas {
public:
    HDC Handle() const { return dc_; }
    void SetHandle(HDC dc);  // selects nothing yet; the drawing calls apply font, pen and brush
    TFont& Font() { return font_; }
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color) { penColor_ = color; }
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color) { brushColor_ = color; }
    TBrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushStyle(TBrushStyle style) { brushStyle_ = style; }

    // Text in the system code page, measured and drawn in Font.
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    void TextOut(int x, int y, const std::string& text);
    void FillRect(const RECT& rect);  // in BrushColor, unless the brush is clear
    void MoveTo(int x, int y);
    void LineTo(int x, int y);        // in PenColor, one pixel wide
    // Selects Font (colour, transparent background when the brush is clear) into Handle(),
    // for direct calls such as DrawTextA.
    void RequireFont();

private:
    HDC dc_ = nullptr;
    TFont font_;
    TColor penColor_ = clBlack;
    TColor brushColor_ = clBtnFace;
    TBrushStyle brushStyle_ = TBrushStyle::Solid;
    unique_hgdiobj pen_;
};

// Images of one size drawn by index. Backed by a common-controls image list.
class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;
    const char* ClassName() const override { return "TCustomImageList"; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);  // clears the list
    int Count() const;
    // Adds the bitmap's images (its width divided by Width); pixels of MaskColor are transparent.
    // Returns the index of the first image added.
    int AddMasked(HBITMAP bitmap, TColor maskColor);
    // Draws image Index at (X, Y) of the canvas, in its normal appearance.
    void Draw(TCanvas& canvas, int x, int y, int index);
    HIMAGELIST Handle() const { return list_; }

private:
    int width_ = 16;
    int height_ = 16;
    HIMAGELIST list_ = nullptr;
};

}  // namespace qex
