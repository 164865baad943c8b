/*
 * Keeps the state of a titled panel, loads it from a layout and paints it. The setters store a
 * value and invalidate, and Paint later derives all positions from the measured title and passes
 * both texts to DrawPanelText. During loading, SetProperty can only note the names of the image
 * lists, and Loaded turns them into pointers. The enabled state selects the image list and the
 * text colours, so CMEnabledChanged has to invalidate too.
 */
#include "BVPanel.h"

#include "Layout.h"
#include "SysUtils.h"

namespace qex {

TBVPanel::TBVPanel(TComponent* owner) : TPanel(owner)
{
    // Paint draws an image only for an index of 0 or more, so -1 stands for no image.
    FImageIndex = -1;
    FDisableAllControls = false;
    SetBevelOuter(TBevelCut::None);
}

void TBVPanel::Register() { RegisterComponentClass<TBVPanel>("TBVPanel"); }

void TBVPanel::SetDisabledImages(TCustomImageList* value)
{
    // Pointers are compared, so assigning the same list again after changing its pictures causes
    // no repaint here.
    if (value == FDisabledImages) return;
    FDisabledImages = value;
    Invalidate();
}

void TBVPanel::SetDescription(const std::string& value)
{
    if (value == FDescription) return;
    FDescription = value;
    Invalidate();
}

void TBVPanel::SetImages(TCustomImageList* value)
{
    if (value == FImages) return;
    FImages = value;
    Invalidate();
}

void TBVPanel::SetImageIndex(TImageIndex value)
{
    if (value == FImageIndex) return;
    FImageIndex = value;
    Invalidate();
}

void TBVPanel::SetTitle(const std::string& value)
{
    if (value == FTitle) return;
    FTitle = value;
    Invalidate();
}

// Unknown names go to TPanel, whose answer is returned. Images and DisabledImages change nothing
// visible until Loaded has run.
bool TBVPanel::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Title")) SetTitle(value.AsAnsiText(name));
    else if (SameTextAscii(name, "Description")) SetDescription(value.AsAnsiText(name));
    else if (SameTextAscii(name, "ImageIndex")) SetImageIndex(value.AsInteger(name));
    else if (SameTextAscii(name, "DisableAllControls")) SetDisableAllControls(value.AsBoolean(name));
    else if (SameTextAscii(name, "Images")) imagesName_ = value.AsIdentifier(name);
    else if (SameTextAscii(name, "DisabledImages")) disabledImagesName_ = value.AsIdentifier(name);
    else return TPanel::SetProperty(name, value);
    return true;
}

bool TBVPanel::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (SameTextAscii(name, "Title")) value = AnsiToWide(FTitle);
    else if (SameTextAscii(name, "Description")) value = AnsiToWide(FDescription);
    else return TPanel::GetTextProperty(name, value);
    return true;
}

void TBVPanel::Loaded()
{
    TPanel::Loaded();
    // An empty name yields null, and the setter is then skipped, so a list assigned in code
    // survives. A name that leads to no component, or to one of another type, raises an error that
    // starts like "BVPanel1.Images: no image list".
    const auto resolve = [this](const std::string& listName, const char* property) -> TCustomImageList* {
        if (listName.empty()) return nullptr;
        auto* list = Owner() ? dynamic_cast<TCustomImageList*>(Owner()->FindComponent(listName)) : nullptr;
        if (!list)
            throw EPropertyError(Format("%s.%s: no image list %s", {Name(), property, listName}));
        return list;
    };
    if (TCustomImageList* list = resolve(imagesName_, "Images")) SetImages(list);
    if (TCustomImageList* list = resolve(disabledImagesName_, "DisabledImages")) SetDisabledImages(list);
}

void TBVPanel::CMEnabledChanged(TMessage& message)
{
    TPanel::CMEnabledChanged(message);
    Invalidate();
    // This works in one direction: the direct children are disabled with the panel, but enabling
    // the panel leaves them as they are.
    if (!Enabled() && FDisableAllControls)
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
}

void TBVPanel::Paint()
{
    // The inherited painting comes first, because everything below is drawn on top of it.
    TPanel::Paint();
    TCanvas& canvas = Canvas();
    const int titleWidth = canvas.TextWidth(FTitle);
    const int titleHeight = canvas.TextHeight(FTitle);
    const int width = Width();
    const int height = Height();

    DrawPanelText(FTitle, RECT{8, 8, 8 + titleWidth, 8 + titleHeight}, DT_SINGLELINE);

    // The etched line runs from the title (or the left margin) to the right margin.
    const int lineX = FTitle.empty() ? 8 : titleWidth + 16;
    // The line sits at half the title's height and starts 8 pixels after its end: a title 50 wide
    // and 16 high ends at x 58, and the line starts at x 66, y 16.
    const int lineY = FTitle.empty() ? 8 : 8 + titleHeight / 2;
    canvas.SetPenColor(clBtnShadow);
    canvas.MoveTo(lineX, lineY);
    canvas.LineTo(width - 8, lineY);
    canvas.SetPenColor(clBtnHighlight);
    canvas.MoveTo(lineX, lineY + 1);
    canvas.LineTo(width - 8, lineY + 1);

    RECT description{16, titleHeight + 16, width - 8, height - 8};
    // The index is checked against the list actually chosen, since the two lists may differ in
    // length. Without a usable image the description keeps its left edge at 16; with one 32 wide
    // it moves to 60.
    TCustomImageList* list = Enabled() ? FImages : FDisabledImages;
    if (list && FImageIndex >= 0 && FImageIndex < list->Count()) {
        list->Draw(canvas, 12, titleHeight + 16, FImageIndex);
        description.left += 12 + list->Width();
    }
    DrawPanelText(FDescription, description, DT_WORDBREAK);
}

void TBVPanel::DrawPanelText(const std::string& text, RECT rect, UINT flags)
{
    // A mirrored form mirrors the device context already, so only the reading order is added.
    if (RightToLeft()) flags |= DT_RTLREADING;
    TCanvas& canvas = Canvas();
    // RequireFont runs before each pass, because the font colour changes between the two passes of
    // the disabled look.
    const auto draw = [&] {
        canvas.RequireFont();
        ::DrawTextA(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &rect, flags);
    };
    if (Enabled()) {
        draw();
        return;
    }
    ::OffsetRect(&rect, 1, 1);
    // The highlight goes one pixel down and right, and the shadow is then drawn over it at the
    // true position. In the opposite order the highlight would cover parts of the text.
    canvas.Font().SetColor(clBtnHighlight);
    draw();
    ::OffsetRect(&rect, -1, -1);
    canvas.Font().SetColor(clBtnShadow);
    draw();
}

}  // namespace qex
