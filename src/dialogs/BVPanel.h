// The titled panel: a heading with an etched line to the right edge, below it an optional image
// and a word-wrapped description; drawn embossed while disabled.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Graphics.h"
#include "StdCtrls.h"

namespace qex {

using TImageIndex = int32_t;

class TBVPanel : public TPanel {
public:
    explicit TBVPanel(TComponent* owner);
    const char* ClassName() const override { return "TBVPanel"; }

    // Published properties. Each setter repaints only when the value changes.
    bool DisableAllControls() const { return FDisableAllControls; }
    void SetDisableAllControls(bool value) { FDisableAllControls = value; }  // no repaint
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value);

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;
    void Loaded() override;

    // Makes the class known to layouts under "TBVPanel"; the forms that use it call this first.
    static void Register();

protected:
    void Paint() override;
    // Draws Text (system code page) with DrawTextA, embossed while the panel is disabled.
    virtual void DrawPanelText(const std::string& text, RECT rect, UINT flags);
    void CMEnabledChanged(TMessage& message) override;

private:
    // The image lists are borrowed: they must outlive their assignment to the panel.
    TCustomImageList* FImages = nullptr;
    TImageIndex FImageIndex = -1;
    bool FDisableAllControls = false;
    TCustomImageList* FDisabledImages = nullptr;
    std::string FTitle;
    std::string FDescription;

    // Image list names from a layout, resolved among the owner's components once all exist.
    std::string imagesName_;
    std::string disabledImagesName_;
};

}  // namespace qex
