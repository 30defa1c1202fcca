#pragma once

#include <string>

namespace sim {

class Simulator;

// Pictures that take few bytes on the wire and many once decoded, on kWebPagesHost:
// "/pictures/<width>x<height>.png" (any "-<name>" before ".png" makes another address of the same
// picture) is a grey PNG of that size, at most 8192 either way; "/pictures/wall.html" is a page of
// eight such pictures of 8192 x 8192.
void installHugePictures(Simulator& simulator);
// The grey PNG the route serves; empty for a size out of range.
std::string greyPicture(int width, int height);

}  // namespace sim
