/*
 * Converts a touch's stored window points on demand, with a null source view standing for the
 * root's coordinates.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace plat {

Point Touch::locationInView(const View* view) const {
    return view ? view->convertPointFromView(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFromView(previousWindowLocation, nullptr) : previousWindowLocation;
}

}  // namespace plat
