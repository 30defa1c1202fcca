#pragma once

#include <memory>
#include <string>

namespace plat {
class Label;
class ViewController;
}  // namespace plat

// A page whose real screen comes later shows its name in the middle of a plain background, so that
// the application around it can be used and looked at meanwhile.
std::shared_ptr<plat::Label> showStandInTitle(plat::ViewController& controller, const std::string& title);
