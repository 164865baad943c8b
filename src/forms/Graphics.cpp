/*
 * Wraps GDI colours, fonts, drawing and image lists, and converts sizes between points, layout
 * pixels and screen pixels. TFont creates its HFONT on first use and drops it when a property that
 * shapes it changes. TCanvas draws on a device context it is given and selects font and colours
 * just before writing text. Measuring also works without a context, through MeasureDC.
 */
#include "Graphics.h"

#include <cstdlib>

#include "SysUtils.h"

namespace qex {

COLORREF ColorToRGB(TColor color)
{
    // A system colour carries its index in the low byte and is looked up on each call, so theme
    // changes show. Other values already have the COLORREF layout, red lowest: 0x0000FF is red.
    if (color & SystemColorFlag) return ::GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

int ScreenPixelsPerInch()
{
    // Read once per process; a later change of the screen's density is not seen.
    static const int ppi = [] {
        HDC screen = ::GetDC(nullptr);
        const int value = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ::ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

// MulDiv rounds to the nearest integer: at a screen-to-layout ratio of 5 to 4, 10 becomes 13.
int ScaleFromLayout(int value) { return ::MulDiv(value, ScreenPixelsPerInch(), LayoutPixelsPerInch); }

// ---- TFont ----

TFont::TFont() : name_("MS Sans Serif"), height_(-::MulDiv(8, ScreenPixelsPerInch(), 72)), color_(clWindowText) {}

void TFont::SetName(const std::string& name)
{
    if (name == name_) return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == height_) return;
    height_ = height;
    Changed();
}

int TFont::Size() const { return -::MulDiv(height_, 72, ScreenPixelsPerInch()); }

// A negative height means character height without internal leading. At 96 pixels per inch, 8
// points give 10.67, stored as -11; Size turns that into 8.25 and returns 8.
void TFont::SetSize(int points) { SetHeight(-::MulDiv(points, ScreenPixelsPerInch(), 72)); }

void TFont::SetBold(bool bold)
{
    if (bold == bold_) return;
    bold_ = bold;
    Changed();
}

void TFont::Assign(const TFont& other)
{
    if (&other == this) return;
    // Colour is left out because an HFONT has none; RequireFont sets it when drawing. A change of
    // colour alone keeps the handle and raises no OnChange.
    const bool changed = name_ != other.name_ || height_ != other.height_ || bold_ != other.bold_;
    name_ = other.name_;
    height_ = other.height_;
    bold_ = other.bold_;
    color_ = other.color_;
    if (changed) Changed();
}

void TFont::Changed()
{
    // Dropped before the notification, so a listener that asks for Handle gets the new font.
    // Handles obtained earlier must not be used after this.
    handle_.reset();
    if (OnChange) OnChange();
}

HFONT TFont::Handle() const
{
    if (!handle_) {
        LOGFONTW font{};
        font.lfHeight = height_;
        font.lfWeight = bold_ ? FW_BOLD : FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfQuality = DEFAULT_QUALITY;
        const std::wstring face = AnsiToWide(name_);
        // Copies at most 31 characters; the zeroed structure supplies the terminator.
        face.copy(font.lfFaceName, LF_FACESIZE - 1);
        handle_.reset(::CreateFontIndirectW(&font));
    }
    return static_cast<HFONT>(handle_.get());
}

// ---- TCanvas ----

void TCanvas::SetHandle(HDC dc)
{
    if (dc_ && dc_ != dc) {
        // Leave the DC with its own objects, so that ours can go.
        ::SelectObject(dc_, ::GetStockObject(SYSTEM_FONT));
        ::SelectObject(dc_, ::GetStockObject(BLACK_PEN));
    }
    dc_ = dc;
}

void TCanvas::RequireFont()
{
    if (!dc_) return;
    ::SelectObject(dc_, font_.Handle());
    ::SetTextColor(dc_, ColorToRGB(font_.Color()));
    if (brushStyle_ == TBrushStyle::Clear) {
        ::SetBkMode(dc_, TRANSPARENT);
    } else {
        ::SetBkMode(dc_, OPAQUE);
        ::SetBkColor(dc_, ColorToRGB(brushColor_));
    }
}

namespace {
// A DC to measure with: the canvas's own, or the screen's for the length of the call.
class MeasureDC {
public:
    explicit MeasureDC(HDC dc) : dc_(dc)
    {
        if (!dc_) {
            dc_ = ::GetDC(nullptr);
            owned_ = true;
        }
    }
    ~MeasureDC()
    {
        // The stock font goes back in first, since GDI does not delete a font that is still
        // selected into a context.
        if (owned_) {
            ::SelectObject(dc_, ::GetStockObject(SYSTEM_FONT));
            ::ReleaseDC(nullptr, dc_);
        }
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
    bool owned_ = false;
};

SIZE TextExtent(HDC dc, HFONT font, const std::string& text)
{
    MeasureDC measure(dc);
    ::SelectObject(measure.get(), font);
    SIZE size{};
    ::GetTextExtentPoint32A(measure.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}
}  // namespace

int TCanvas::TextWidth(const std::string& text) { return TextExtent(dc_, font_.Handle(), text).cx; }

int TCanvas::TextHeight(const std::string& text) { return TextExtent(dc_, font_.Handle(), text).cy; }

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    RequireFont();
    ::TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
}

void TCanvas::FillRect(const RECT& rect)
{
    if (brushStyle_ == TBrushStyle::Clear || !dc_) return;
    unique_hgdiobj brush(::CreateSolidBrush(ColorToRGB(brushColor_)));
    ::FillRect(dc_, &rect, static_cast<HBRUSH>(brush.get()));
}

void TCanvas::MoveTo(int x, int y) { ::MoveToEx(dc_, x, y, nullptr); }

void TCanvas::LineTo(int x, int y)
{
    unique_hgdiobj pen(::CreatePen(PS_SOLID, 1, ColorToRGB(penColor_)));
    // The old pen must return before the new one is deleted at the end of the method. GDI leaves
    // out the end point: 0 to 5 draws pixels 0 to 4.
    HGDIOBJ old = ::SelectObject(dc_, pen.get());
    ::LineTo(dc_, x, y);
    ::SelectObject(dc_, old);
}

// ---- TCustomImageList ----

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) { SetSize(16, 16); }

TCustomImageList::~TCustomImageList()
{
    if (list_) ::ImageList_Destroy(list_);
}

void TCustomImageList::SetSize(int width, int height)
{
    // Changing the size discards all images, so they have to be added again.
    if (list_) ::ImageList_Destroy(list_);
    width_ = width;
    height_ = height;
    list_ = ::ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 4, 4);
}

int TCustomImageList::Count() const { return list_ ? ::ImageList_GetImageCount(list_) : 0; }

int TCustomImageList::AddMasked(HBITMAP bitmap, TColor maskColor)
{
    // A bitmap wider than one image is cut into several: 64 pixels at width 16 add four. The
    // result is the first new index, or -1 on failure.
    return ::ImageList_AddMasked(list_, bitmap, ColorToRGB(maskColor));
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index)
{
    ::ImageList_Draw(list_, index, canvas.Handle(), x, y, ILD_NORMAL);
}

}  // namespace qex
