#pragma once
// The release notes of a downloaded update: a local HTML page laid out with litehtml and drawn on
// the scene's canvas inside the layout that hosts it. Nothing is fetched: no scripts, no images, no
// style sheets from elsewhere; links do not navigate. A page that does not parse as HTML, or that
// nests deeper than the layout can follow, is shown as its plain text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_layouts.h"

class TvgCanvas;

class TReleaseNotesView : public TvgHostedView {
public:
    TReleaseNotesView();
    ~TReleaseNotesView() override;

    // Opens a local file; an empty or unreadable path shows an empty page. Fires OnDocumentComplete.
    void Navigate(const std::string& Path);
    // Shows the page text; fires OnDocumentComplete.
    void LoadHtml(const std::string& Html);
    // Adds a style sheet after the page's own ones and lays the page out again.
    void AddStyleSheet(const std::string& Css);
    std::function<void()> OnDocumentComplete;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void PaintView(TvgCanvas* Canvas, const TvgRect& ARect) override;

    // The laid-out height of the page at the view's width (0 without a page).
    int ContentHeight() const;
    // Scrolls the page up by Dy pixels (negative: down), kept within the page.
    void ScrollBy(int Dy);
    int ScrollTop() const { return FScrollTop; }
    // True when the page text was shown as plain text because it could not be laid out as HTML.
    bool PlainTextFallback() const { return FPlainText; }
    // The text the page shows, in document order (for tests and for the fallback).
    std::string VisibleText() const;

    // Deepest element nesting laid out as HTML; deeper pages are shown as plain text.
    static constexpr int kMaxDepth = 256;
    // Larger pages are cut to this many bytes.
    static constexpr size_t kMaxBytes = 1 << 20;

private:
    class Container;
    void Build();
    void Layout();
    std::unique_ptr<Container> FContainer;
    std::string FHtml;
    std::vector<std::string> FStyleSheets;
    bool FPlainText = false;
    int FScrollTop = 0;
    int FLaidOutWidth = -1;
};
