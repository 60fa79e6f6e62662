#pragma once
// Long lists: a parent holding thousands of rows of which one page shows. Two passes over a
// parent's children would otherwise visit every row on each scroll: marking their places stale
// when the parent moves, and painting. These let a list's content visit only the rows that
// matter. What they keep lives outside the objects, so only the lists that ask pay for it.
class TvgVisualObject;

// While on, Parent remembers which of its children worked out their place since it last moved,
// and its next move marks only those stale (every other child's place is stale already). Off
// again when asked or when Parent is destroyed.
void vgTrackPlacedChildren(TvgVisualObject* Parent, bool On);
bool vgTracksPlacedChildren(const TvgVisualObject* Parent);

// The next pass that paints Parent's children visits only the children From .. To - 1: the caller
// knows the others lie outside what can be painted. The very next pass over any object's children
// takes the limit, so one that is not Parent's drops it.
void vgLimitNextChildPaint(const TvgVisualObject* Parent, int From, int To);
