#pragma once
// How the monitoring pages read the states of a set (breaker, draw-out position, spring, contacts,
// generic inputs, command check boxes) and the live view's rows: one set of rules for the live
// view's State tab and the grid view's callout lines.
#include <cstdint>
#include <string>
#include <vector>

class TModuleSet;
class TFormatArg;

// A text of section "View" formatted printf-style; a translation whose conversions differ from the
// English text is not used.
std::string ViewFormat(const char* Key, const char* English, const std::vector<TFormatArg>& Args);

// A state read from three boolean variables: index -1 (none true or none available), 0, 1 or 2;
// a later true variable wins over an earlier one.
struct TThreeWayState {
    const char* Variables[3];
    const char* Keys[3];  // live view texts, section "View"
    const char* Defaults[3];
    const char* GridKeys[3];  // grid view texts
    const char* GridDefaults[3];
};
extern const TThreeWayState kBreakerState;   // word 0 bit 0x1
extern const TThreeWayState kPositionState;  // word 0 bit 0x2
extern const TThreeWayState kSpringState;    // word 0 bit 0x4

int ReadThreeWayState(const TModuleSet& Set, const TThreeWayState& State);
// The state's text for the index; the not-available text for -1.
std::string ThreeWayText(const TThreeWayState& State, int Index, bool Grid);

// A two-way row: -1 missing or not available, else 0 (OFF) or 1 (ON).
int ReadTwoWay(const TModuleSet& Set, const std::string& Variable);
enum class TTwoWayKind : uint8_t { Contactor, Generic };
std::string TwoWayText(TTwoWayKind Kind, int Value, bool Grid);

// 1, or the value of "Contacts" when available and above 1.
int ContactCount(const TModuleSet& Set);
// The label "<Variable> Tag" of the module that owns the variable; the row number when the label
// is empty or the set has no such variable.
std::string RowTag(const TModuleSet& Set, const std::string& Variable, int Row);

// The breaker icon of a set's row: style and hint; both empty without an icon.
struct TBreakerIcon {
    std::string Style;
    std::string Hint;
};
TBreakerIcon SetBreakerIcon(const TModuleSet& Set);
// The icon style of a breaker index (-1: "PanelTransparentStyle").
const char* BreakerIconStyle(int Index);

// A set's row on the live view or tile on the grid view (ViewSetRows.cpp): its communication and
// breaker icons (the "commstatus" and "breakerstate" parts) from the set's variables, and its place
// in the list, before the first other row of the same or a higher address, so the list stays sorted.
class TvgListBox;
class TvgListBoxItem;
void ShowSetRowIcons(TvgListBoxItem& Row, const TModuleSet& Set);
void PlaceSetRow(TvgListBox& List, TvgListBoxItem& Row, const TModuleSet& Set);

// The live view's filter items: text (section "View") and filter bits, by index.
struct TViewFilter {
    const char* Key;
    const char* Default;
    uint32_t Bits;
};
extern const TViewFilter kViewFilters[4];
// The set has a function word behind one of the filter bits (0x1 word 0, 0x2 word 1, 0x4 word 2,
// 0x8 word 3).
bool SetMatchesFilter(const TModuleSet& Set, uint32_t Bits);

// One line of the grid view's callout: column 1 or 2, row 1 to 8.
struct TGridLine {
    int Column;
    int Row;
    std::string Text;
};
// Appends lines at the cursor; a column holds eight lines and the ones beyond are dropped, so no
// label outside the sixteen is addressed.
class TGridLineWriter {
public:
    explicit TGridLineWriter(int FirstColumn) : FColumn(FirstColumn) {}
    void Write(std::string Text);
    void NextColumn();
    std::vector<TGridLine> Lines;

private:
    int FColumn;
    int FRow = 1;
};

// The state lines of the grid callout for a set (the breaker, contacts, inputs, position and spring
// lines), starting at row 1 of FirstColumn; Columns is 1 or 2. BreakerIndex receives the breaker
// state (-1 without the breaker state function), which picks the callout's toggle button.
std::vector<TGridLine> GridStateLines(const TModuleSet& Set, int FirstColumn, int Columns, int* BreakerIndex = nullptr);
// The grid's breaker toggle button: "Open" with Tag 0 when closed or unknown, else "Close" with Tag 1.
struct TGridBreakerButton {
    std::string Text;
    int Tag;
};
TGridBreakerButton GridBreakerButton(int BreakerIndex);
// A command check box: -1 missing or not available (disabled), 0 or 1.
int CheckBoxValue(const TModuleSet& Set, const std::string& Variable);
