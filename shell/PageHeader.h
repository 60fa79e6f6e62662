#pragma once
// The header every page shows: Back and Home with their icons, the title and the icon group (the
// update button, the online icon where the page has one). Its look is built here for every page, the
// menu and the settings page included, so a layout names the header's objects and nothing of how they
// look: copies of a look in every layout drifted apart.
class TvgPathButton;
class TvgPathPanel;
class TvgLabel;
class TvgVisualObject;

struct TPageHeader {
    TvgPathButton* BackButton = nullptr;
    TvgPathButton* HomeButton = nullptr;
    TvgLabel* HeaderTitleLabel = nullptr;
    // TopIconsLayout (a grid of 20 x 20 cells) or HeaderIconsLayout (with the online icon).
    TvgVisualObject* IconsLayout = nullptr;
    TvgPathButton* AppUpdateButton = nullptr;
    TvgPathPanel* OnlineIconPanel = nullptr;  // none on a page that never works online
};

// Places and styles the header's objects; the update button starts hidden. Texts are the page's to set.
void BuildPageHeader(const TPageHeader& Header);
