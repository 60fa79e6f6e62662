/*
 * Defines the one table of page-to-page calls, empty until pages fill it.
 */
#include "PageCalls.h"

TPageCalls PageCalls;
