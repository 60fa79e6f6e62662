/*
 * Builds one list of the class descriptors of the scrolling and range controls and passes each to
 * RegisterClass, so a control added to the list is registered with no further change here.
 */
#include "vg_scrollclasses.h"

#include "vg_indicators.h"
#include "vg_scrollbox.h"
#include "vg_splitter.h"
#include "vg_track.h"

const std::vector<const TClassInfo*>& vgScrollControlClasses() {
    // A function-local static is built on the first call, so the list depends on no start-up order
    // between source files.
    static const std::vector<const TClassInfo*> classes = {
        &TvgThumb::StaticClassInfo(),
        &TvgTrack::StaticClassInfo(),
        &TvgTrackBar::StaticClassInfo(),
        &TvgScrollBar::StaticClassInfo(),
        &TvgSmallScrollBar::StaticClassInfo(),
        &TvgHudTrack::StaticClassInfo(),
        &TvgHudTrackBar::StaticClassInfo(),
        &TvgHudScrollBar::StaticClassInfo(),
        &TvgScrollContent::StaticClassInfo(),
        &TvgScrollBox::StaticClassInfo(),
        &TvgVertScrollBox::StaticClassInfo(),
        &TvgFramedScrollBox::StaticClassInfo(),
        &TvgFramedVertScrollBox::StaticClassInfo(),
        &TvgProgressBar::StaticClassInfo(),
        &TvgAniIndicator::StaticClassInfo(),
        &TvgAngleButton::StaticClassInfo(),
        &TvgHudAngleButton::StaticClassInfo(),
        &TvgSplitter::StaticClassInfo(),
    };
    return classes;
}

void vgRegisterScrollControlClasses() {
    // The common controls are registered before this family, whose classes the loop then adds one
    // by one.
    vgRegisterControlClasses();
    for (const TClassInfo* c : vgScrollControlClasses()) RegisterClass(*c);
}
