/*
 * Copies a platform location into four numbers and writes them as JSON.
 */
#include "module/statistics/VLMLocationObject.h"

VLMLocationObject VLMLocationObject::initWithLocation(const plat::Location& location) {
    // Aggregate initialisation follows the member order, so longitude comes first.
    return {location.coordinate.longitude, location.coordinate.latitude, location.altitude,
            location.horizontalAccuracy};
}

plat::Json VLMLocationObject::toDictionary() const {
    return {{"longitude", longitude}, {"latitude", latitude}, {"altitude", altitude}, {"accuracy", accuracy}};
}
