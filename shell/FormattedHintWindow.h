#pragma once
// The hint window of the program: hint texts carry a small mark-up (<b>, <i>, <u>, <s>, <c=name>,
// and their end tags) and are drawn word by word on our own canvas, on a fixed background and
// border. Installed into the window layer's hint manager by the main window.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Window.h"
#include "vg_types.h"

class TvgCanvas;

// Flags of DrawFormattedText.
inline constexpr unsigned kHintCalcRect = 1, kHintWordBreak = 2, kHintNoPrefix = 4, kHintCenter = 8, kHintRight = 16,
                          kHintExpandTabs = 32;

// The colours of the hint window: background, border and the window-text colour that "/c" returns to.
inline constexpr uint32_t kHintBackground = 0xFFFFFFFF, kHintBorder = 0xFF8A97A6, kHintText = 0xFF1C2733;

// One word as drawn: where, and with which style and colour.
struct THintWord {
    std::string Text;
    float X = 0, Y = 0, Width = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    uint32_t Color = kHintText;
};

// The colour of a mark-up colour name (22 names, any case); false for any other name.
bool HintColorOf(std::string_view name, uint32_t& color);

class TFormattedHintWindow final : public IWindowClient {
public:
    TFormattedHintWindow();
    ~TFormattedHintWindow() override;

    // Measures (kHintCalcRect: rect's right and bottom become the text's extent) or draws the text
    // into the canvas; the vertical offset of the last line. Drawn words are appended to words when given.
    static float DrawFormattedText(TvgCanvas& canvas, const std::string& text, TvgRect& rect, unsigned flags,
                                   std::vector<THintWord>* words = nullptr);
    // The window's size for a hint: the measured text plus 6 pixels of width and 2 of height.
    static TvgRect CalcHintRect(TvgCanvas& canvas, int maxWidth, const std::string& hint);

    // Shows the hint at the screen point (below the cursor), replacing one that is shown.
    void ShowHint(const std::string& hint, int screenX, int screenY);
    void HideHint();
    bool Showing() const { return window_ && window_->Visible(); }
    TWindow* Window() const { return window_.get(); }
    const std::string& Caption() const { return caption_; }
    // The words of the last paint (for tests).
    const std::vector<THintWord>& PaintedWords() const { return painted_; }

    // Draws the background and the caption into the canvas (of the window's size).
    void PaintTo(TvgCanvas& canvas);
    // A presenter for the window layer's hint manager that shows hints in this window.
    THintPresenter Presenter();

    void Paint(const TWinRect& rect) override;

private:
    std::unique_ptr<TWindow> window_;
    std::unique_ptr<TvgCanvas> canvas_;
    std::string caption_;
    std::vector<THintWord> painted_;
};

// The font of hint texts.
void SetHintFont(TvgCanvas& canvas);
