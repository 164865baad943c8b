// The titled panel: where it paints title, etched line, image and description, enabled and
// disabled; which property changes repaint; and how disabling reaches the child controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BVPanel.h"
#include "Handles.h"
#include "StdCtrls.h"

namespace {

using qex::TBVPanel;

// Paints the panel into a bitmap and compares the resulting pixels and text calls with positions
// computed from the measured title size. ProbePanel overrides the panel's text drawing and repaint
// request to record them before passing them on. PaintOffscreen has to run before Pixel,
// CountColor and the fixture's Title and Description have data to read, and a further run replaces
// that data. The fixture supplies a titled panel of 300 x 120; the image, repaint and
// child-control tests start from it. Rgb turns system colours into the values that GetPixel
// returns.
COLORREF Rgb(qex::TColor color) { return qex::ColorToRGB(color); }

// A panel that paints into a bitmap of its own size, as WM_PAINT would, and records what it
// draws as text and how often it asks for a repaint.
class ProbePanel : public TBVPanel {
public:
    using TBVPanel::TBVPanel;

    // The arguments as they arrive in DrawPanelText, so an offset that the base class applies
    // while drawing does not show in rect.
    struct TextCall {
        std::string text;
        RECT rect;
        UINT flags;
    };
    // In drawing order: the title at 0, the description at 1. An empty title still takes its
    // entry, so the indexes hold for it too.
    std::vector<TextCall> texts;
    int invalidations = 0;
    // Measured with the panel's font just before painting, so the expected positions follow the
    // font the machine really supplies instead of fixed numbers.
    int titleWidth = 0;
    int titleHeight = 0;

    void Invalidate() override
    {
        ++invalidations;
        TBVPanel::Invalidate();
    }

    // Paints onto a fresh bitmap and keeps it for Pixel.
    void PaintOffscreen()
    {
        texts.clear();
        screen_ = ::GetDC(nullptr);
        memory_ = ::CreateCompatibleDC(screen_);
        // Made compatible with the screen and not with memory_: a new memory DC holds a monochrome
        // bitmap, and a bitmap compatible with that would lose the colours the tests compare.
        bitmap_.reset(::CreateCompatibleBitmap(screen_, Width(), Height()));
        HGDIOBJ old = ::SelectObject(memory_, bitmap_.get());
        qex::TCanvas& canvas = Canvas();
        // The canvas borrows the DC only for this painting; SetHandle(nullptr) below detaches it
        // before the DC is deleted.
        canvas.SetHandle(memory_);
        canvas.Font().Assign(Font());
        canvas.SetBrushColor(Color());
        canvas.SetBrushStyle(qex::TBrushStyle::Solid);
        // Has to follow the font assignment, or the size would belong to another font than the one
        // Paint uses.
        titleWidth = canvas.TextWidth(Title());
        titleHeight = canvas.TextHeight(Title());
        Paint();
        canvas.SetHandle(nullptr);
        // The pixels are copied row by row because the DC is gone when this method returns. On a
        // panel 300 wide, pixel (16, 2) is stored at 2 * 300 + 16 = 616.
        pixels_.assign(static_cast<size_t>(Width()) * Height(), 0);
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) pixels_[static_cast<size_t>(y) * Width() + x] = ::GetPixel(memory_, x, y);
        ::SelectObject(memory_, old);
        ::DeleteDC(memory_);
        ::ReleaseDC(nullptr, screen_);
    }

    // x has to stay below Width(): at() catches only an index past the whole bitmap, and x = 300
    // in row 0 would read the first pixel of row 1.
    COLORREF Pixel(int x, int y) const { return pixels_.at(static_cast<size_t>(y) * Width() + x); }

    // How many pixels of the rectangle have exactly that colour.
    int CountColor(const RECT& rect, COLORREF color) const
    {
        int count = 0;
        // Right and bottom are exclusive, as in Win32 rectangles, and are clipped to the panel.
        // Left and top are not clipped, so they must not be negative.
        for (int y = rect.top; y < rect.bottom && y < Height(); ++y)
            for (int x = rect.left; x < rect.right && x < Width(); ++x)
                if (Pixel(x, y) == color) ++count;
        return count;
    }

protected:
    void DrawPanelText(const std::string& text, RECT rect, UINT flags) override
    {
        // Recorded first, then drawn as usual, so the same painting serves both the rectangle
        // checks and the pixel checks.
        texts.push_back(TextCall{text, rect, flags});
        TBVPanel::DrawPanelText(text, rect, flags);
    }

private:
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    qex::unique_hgdiobj bitmap_;
    std::vector<COLORREF> pixels_;
};

// An image list of 10 x 10 images in one solid colour.
std::unique_ptr<qex::TCustomImageList> SolidImages(COLORREF color, int count)
{
    auto list = std::make_unique<qex::TCustomImageList>(nullptr);
    // The image size has to be set before the strip is added, since it decides how the strip is
    // divided: with count 2, a 20 x 10 bitmap gives two images.
    list->SetSize(10, 10);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    qex::unique_hgdiobj bitmap(::CreateCompatibleBitmap(screen, 10 * count, 10));
    HGDIOBJ old = ::SelectObject(memory, bitmap.get());
    qex::unique_hgdiobj brush(::CreateSolidBrush(color));
    RECT all{0, 0, 10 * count, 10};
    ::FillRect(memory, &all, static_cast<HBRUSH>(brush.get()));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // White is the transparent colour. The strip is filled with kImageColor alone, so no pixel is
    // masked out and a drawn image shows all 10 * 10 = 100 pixels.
    list->AddMasked(static_cast<HBITMAP>(bitmap.get()), qex::clWhite);
    return list;
}

// Neither the white of the mask nor the black of the font, so pixels of this colour can be counted
// as image pixels.
constexpr COLORREF kImageColor = RGB(200, 0, 0);

class BVPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No owner and no parent: the fixture holds the panel, and the tests paint it through
        // PaintOffscreen without a visible window.
        panel_.reset(new ProbePanel(nullptr));
        panel_->SetBounds(0, 0, 300, 120);
        panel_->Font().SetName("Tahoma");
        panel_->Font().SetHeight(-14);
        // The tests count RGB(0, 0, 0) as title or description text, so they depend on this
        // colour.
        panel_->Font().SetColor(qex::clBlack);
        panel_->SetTitle("Select print system");
        panel_->SetDescription("Words that wrap");
    }

    // Throws when nothing has been painted yet. The reference points into texts and ends with the
    // next PaintOffscreen.
    const ProbePanel::TextCall& Title() const { return panel_->texts.at(0); }
    const ProbePanel::TextCall& Description() const { return panel_->texts.at(1); }

    qex::Owned<ProbePanel> panel_;
};

TEST_F(BVPanelTest, StartsWithoutBevelImageOrChildDisabling)
{
    qex::Owned<TBVPanel> fresh(new TBVPanel(nullptr));
    EXPECT_EQ(fresh->BevelOuter(), qex::TBevelCut::None);
    EXPECT_EQ(fresh->ImageIndex(), -1);
    EXPECT_FALSE(fresh->DisableAllControls());
    EXPECT_EQ(fresh->Images(), nullptr);
    EXPECT_EQ(fresh->DisabledImages(), nullptr);
}

TEST_F(BVPanelTest, TitleAtEightEightAndLineFromTitleToRightMargin)
{
    panel_->PaintOffscreen();
    const int tw = panel_->titleWidth;
    const int th = panel_->titleHeight;
    // A title of no width would follow the other rule for the line, and the positions below would
    // not apply.
    ASSERT_GT(tw, 0);
    ASSERT_EQ(panel_->texts.size(), 2u);

    EXPECT_EQ(Title().text, "Select print system");
    EXPECT_EQ(Title().rect.left, 8);
    EXPECT_EQ(Title().rect.top, 8);
    EXPECT_EQ(Title().rect.right, 8 + tw);
    EXPECT_EQ(Title().rect.bottom, 8 + th);
    EXPECT_EQ(Title().flags, static_cast<UINT>(DT_SINGLELINE));
    EXPECT_GT(panel_->CountColor(Title().rect, RGB(0, 0, 0)), 0) << "title text in the font colour";

    // The line lies at half the title's height, rounded down, and starts 8 pixels after the title,
    // which itself starts at 8. With tw = 120 and th = 17 that is y = 8 + 8 = 16 and x = 136.
    const int y = 8 + th / 2;
    const int x = tw + 16;
    EXPECT_EQ(panel_->Pixel(x, y), Rgb(qex::clBtnShadow));
    EXPECT_EQ(panel_->Pixel(x, y + 1), Rgb(qex::clBtnHighlight));
    // The line's right end, 300 - 8 = 292, is exclusive, so 291 is its last pixel. The checks
    // below look one pixel outside each side of the two-row line.
    EXPECT_EQ(panel_->Pixel(300 - 9, y), Rgb(qex::clBtnShadow));
    EXPECT_EQ(panel_->Pixel(300 - 9, y + 1), Rgb(qex::clBtnHighlight));
    EXPECT_EQ(panel_->Pixel(x - 1, y), Rgb(qex::clBtnFace)) << "the line starts at the title's end + 8";
    EXPECT_EQ(panel_->Pixel(300 - 8, y), Rgb(qex::clBtnFace)) << "the line ends 8 pixels before the edge";
    EXPECT_EQ(panel_->Pixel(x, y - 1), Rgb(qex::clBtnFace));
    EXPECT_EQ(panel_->Pixel(x, y + 2), Rgb(qex::clBtnFace));

    EXPECT_EQ(Description().text, "Words that wrap");
    EXPECT_EQ(Description().rect.left, 16);
    // The title's top margin of 8, its height, and a gap of 8 below it.
    EXPECT_EQ(Description().rect.top, th + 16);
    EXPECT_EQ(Description().rect.right, 300 - 8);
    EXPECT_EQ(Description().rect.bottom, 120 - 8);
    EXPECT_EQ(Description().flags, static_cast<UINT>(DT_WORDBREAK));
}

TEST_F(BVPanelTest, EmptyTitleDrawsNoTextAndTheLineStartsAtEight)
{
    panel_->SetTitle("");
    panel_->PaintOffscreen();
    EXPECT_TRUE(Title().text.empty());
    EXPECT_EQ(Title().rect.right, 8) << "a title of no width";
    EXPECT_EQ(panel_->CountColor(RECT{0, 0, 8, 8}, RGB(0, 0, 0)), 0);
    // Without a title the gap after it is dropped as well: the line starts at 8, not at the 0 + 16
    // = 16 that the rule for a titled panel would give.
    EXPECT_EQ(panel_->Pixel(8, 8), Rgb(qex::clBtnShadow));
    EXPECT_EQ(panel_->Pixel(8, 9), Rgb(qex::clBtnHighlight));
    EXPECT_EQ(panel_->Pixel(7, 8), Rgb(qex::clBtnFace));
    EXPECT_EQ(panel_->Pixel(300 - 9, 8), Rgb(qex::clBtnShadow));
    EXPECT_EQ(Description().rect.top, panel_->titleHeight + 16) << "the empty title's height still counts";
}

// Which list is drawn where, by enabled state, assigned lists and index.
struct ImageCase {
    const char* name;
    bool enabled;
    bool images;
    bool disabledImages;
    // Checked against two images in the normal list and one in the disabled list, so index 1 is
    // valid in the first and too high for the second.
    int imageIndex;
    bool drawn;
};

class BVPanelImageTest : public BVPanelTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(BVPanelImageTest, ImageAndDescriptionOffset)
{
    const ImageCase& c = GetParam();
    auto images = SolidImages(kImageColor, 2);
    // Both lists have the same colour, so a pixel cannot tell which was drawn. The cases that
    // expect an image therefore assign only one list.
    auto disabledImages = SolidImages(kImageColor, 1);
    if (c.images) panel_->SetImages(images.get());
    if (c.disabledImages) panel_->SetDisabledImages(disabledImages.get());
    panel_->SetImageIndex(c.imageIndex);
    panel_->SetEnabled(c.enabled);
    panel_->PaintOffscreen();
    const int th = panel_->titleHeight;

    const RECT imageRect{12, th + 16, 22, th + 26};
    if (c.drawn) {
        EXPECT_EQ(panel_->CountColor(imageRect, kImageColor), 100) << "image at (12, TH + 16)";
        // The image starts at 12 and is 10 wide, so it ends at 22; another 16 pixels give 38.
        // Without an image the text moves back to 16, while its top stays the same.
        EXPECT_EQ(Description().rect.left, 28 + 10);
    } else {
        EXPECT_EQ(panel_->CountColor(RECT{0, 0, 300, 120}, kImageColor), 0) << "no image";
        EXPECT_EQ(Description().rect.left, 16);
    }
    EXPECT_EQ(Description().rect.top, th + 16);
}

// An enabled panel uses only the normal list, a disabled one only the disabled list, and neither
// falls back to the other. The index must lie from 0 to count - 1: with two images, 1 is drawn,
// while 2 and -1 draw nothing.
const ImageCase kImageCases[] = {
    {"NoListAtAll", true, false, false, 0, false},
    {"DefaultIndexNone", true, true, false, -1, false},
    {"IndexAtCount", true, true, false, 2, false},
    {"EnabledInsideList", true, true, false, 1, true},
    {"EnabledIgnoresDisabledList", true, false, true, 0, false},
    {"DisabledWithoutDisabledList", false, true, false, 0, false},
    {"DisabledWithOnlyDisabledList", false, false, true, 0, true},
    {"DisabledIndexBeyondDisabledList", false, true, true, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, BVPanelImageTest, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BVPanelTest, DisabledPanelDrawsTextsEmbossed)
{
    panel_->SetEnabled(false);
    panel_->PaintOffscreen();
    const RECT title = Title().rect;
    EXPECT_EQ(title.left, 8) << "recorded at its place; the highlight goes one pixel lower right";
    EXPECT_EQ(panel_->CountColor(title, RGB(0, 0, 0)), 0) << "no text in the font colour";
    EXPECT_GT(panel_->CountColor(title, Rgb(qex::clBtnShadow)), 0);
    // The etched line starts at the title's width + 16, outside both this rectangle and the
    // title's, so the highlight and shadow pixels counted here come from the text.
    const RECT shifted{title.left + 1, title.top + 1, title.right + 1, title.bottom + 1};
    EXPECT_GT(panel_->CountColor(shifted, Rgb(qex::clBtnHighlight)), 0);
    EXPECT_GT(panel_->CountColor(Description().rect, Rgb(qex::clBtnShadow)), 0);
    EXPECT_EQ(panel_->CountColor(Description().rect, RGB(0, 0, 0)), 0);

    // The etched line is the same either way.
    const int y = 8 + panel_->titleHeight / 2;
    EXPECT_EQ(panel_->Pixel(panel_->titleWidth + 16, y), Rgb(qex::clBtnShadow));
    EXPECT_EQ(panel_->Pixel(panel_->titleWidth + 16, y + 1), Rgb(qex::clBtnHighlight));
}

// Each setter repaints when the value changes, and only then.
TEST_F(BVPanelTest, SettersRepaintOnlyOnChange)
{
    auto one = SolidImages(kImageColor, 1);
    auto other = SolidImages(kImageColor, 1);
    // The steps run in order on one panel, each starting from the state the last one left: "same
    // images" needs the step before it. Both lists are taken off the panel again before they are
    // destroyed.
    struct Step {
        const char* what;
        std::function<void()> apply;
        int repaints;
    };
    const Step steps[] = {
        {"same title", [&] { panel_->SetTitle("Select print system"); }, 0},
        {"title in other letter case", [&] { panel_->SetTitle("select print system"); }, 1},
        {"same description", [&] { panel_->SetDescription("Words that wrap"); }, 0},
        {"other description", [&] { panel_->SetDescription("Other words"); }, 1},
        {"same index -1", [&] { panel_->SetImageIndex(-1); }, 0},
        {"index 5", [&] { panel_->SetImageIndex(5); }, 1},
        {"images nil to list", [&] { panel_->SetImages(one.get()); }, 1},
        {"same images", [&] { panel_->SetImages(one.get()); }, 0},
        {"other images", [&] { panel_->SetImages(other.get()); }, 1},
        {"images to nil", [&] { panel_->SetImages(nullptr); }, 1},
        {"disabled images nil to list", [&] { panel_->SetDisabledImages(one.get()); }, 1},
        {"same disabled images", [&] { panel_->SetDisabledImages(one.get()); }, 0},
        {"disabled images to nil", [&] { panel_->SetDisabledImages(nullptr); }, 1},
        {"DisableAllControls never repaints", [&] { panel_->SetDisableAllControls(true); }, 0},
        {"disabling repaints", [&] { panel_->SetEnabled(false); }, 1},
        {"enabling repaints", [&] { panel_->SetEnabled(true); }, 1},
    };
    for (const Step& step : steps) {
        panel_->invalidations = 0;
        step.apply();
        EXPECT_EQ(panel_->invalidations, step.repaints) << step.what;
    }
    EXPECT_EQ(panel_->Title(), "select print system");
    // Kept as set, although the lists held one image each: the setter does not limit the index to
    // the list.
    EXPECT_EQ(panel_->ImageIndex(), 5);
}

// Gives the panel four direct children, three buttons and an inner panel, and a fourth button
// inside that inner panel.
class BVPanelChildrenTest : public BVPanelTest {
protected:
    void SetUp() override
    {
        BVPanelTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            auto* child = new qex::TButton(panel_.get());
            child->SetParent(panel_.get());
            children_.push_back(child);
        }
        // Owned by the outer panel but parented to the inner one, so the tests show that disabling
        // follows the parent and not the owner.
        grandchild_ = new qex::TButton(panel_.get());
        auto* inner = new qex::TPanel(panel_.get());
        inner->SetParent(panel_.get());
        grandchild_->SetParent(inner);
        children_.push_back(inner);
    }
    int EnabledChildren() const
    {
        int count = 0;
        for (auto* child : children_) count += child->Enabled() ? 1 : 0;
        return count;
    }
    std::vector<qex::TControl*> children_;
    qex::TButton* grandchild_ = nullptr;
};

TEST_F(BVPanelChildrenTest, DisablingWithDisableAllControlsDisablesDirectChildrenForGood)
{
    panel_->SetDisableAllControls(true);
    panel_->SetEnabled(false);
    EXPECT_EQ(EnabledChildren(), 0);
    EXPECT_TRUE(grandchild_->Enabled()) << "only direct children";
    panel_->SetEnabled(true);
    EXPECT_EQ(EnabledChildren(), 0) << "enabling leaves them disabled";
}

TEST_F(BVPanelChildrenTest, DisablingWithoutDisableAllControlsLeavesChildren)
{
    panel_->SetEnabled(false);
    EXPECT_EQ(EnabledChildren(), 4);
}

TEST_F(BVPanelChildrenTest, DisableAllControlsSetWhileDisabledWaitsForTheNextDisabling)
{
    panel_->SetEnabled(false);
    // The flag acts only at the change from enabled to disabled. Setting it here is too late for
    // the change above, and enabling does not use it, so the second disabling is the first to
    // reach the children.
    panel_->SetDisableAllControls(true);
    EXPECT_EQ(EnabledChildren(), 4);
    panel_->SetEnabled(true);
    EXPECT_EQ(EnabledChildren(), 4);
    panel_->SetEnabled(false);
    EXPECT_EQ(EnabledChildren(), 0);
}

// Title and Description are what a layout sets and the translator reads and replaces.
TEST_F(BVPanelTest, TitleAndDescriptionAreTextProperties)
{
    EXPECT_TRUE(panel_->SetProperty("Title", qex::TPropertyValue::FromText(L"Druckersystem w\u00e4hlen")));
    // Property names are found in any letter case: "description" here and "TITLE" below.
    EXPECT_TRUE(panel_->SetProperty("description", qex::TPropertyValue::FromText(L"Text")));
    EXPECT_TRUE(panel_->SetProperty("DisableAllControls", qex::TPropertyValue::FromBoolean(true)));
    EXPECT_TRUE(panel_->SetProperty("ImageIndex", qex::TPropertyValue::FromNumber(3)));
    std::wstring title, description;
    ASSERT_TRUE(panel_->GetTextProperty("TITLE", title));
    ASSERT_TRUE(panel_->GetTextProperty("Description", description));
    EXPECT_EQ(title, L"Druckersystem w\u00e4hlen");
    EXPECT_EQ(description, L"Text");
    // 0xE4 is the letter in the Western European code page. The h after it is no hex digit and so
    // ends the escape.
    EXPECT_EQ(panel_->Title(), "Druckersystem w\xe4hlen") << "stored in the system code page";
    EXPECT_TRUE(panel_->DisableAllControls());
    EXPECT_EQ(panel_->ImageIndex(), 3);
}

}  // namespace
