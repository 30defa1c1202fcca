#pragma once

#include "module/statistics/TLEventInfo.h"

// One page view: the page's name and when it was shown and left.
struct TLViewAccessTime : TLEventInfo {
    // {"view_name", "view_start", "view_stop"}.
    plat::Json dictionary() const;
};
