/*
 * Takes the callback by value and lets it go unrun.
 */
#include "module/city/VLMCarParkDataGetter.h"

void VLMCarParkDataGetter::update(Callback) {}
