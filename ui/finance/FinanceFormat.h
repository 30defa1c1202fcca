#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

class VLMViewController;
class VLMWebContentViewController;

// What the finance screens share: figures as the market writes them, the colour of a change, and
// the provider's pages.

// printf-style text of one figure ("%.2f", "%+.2f%%").
std::string financeFigure(const char* format, double value);
// Red for a rise, green for a fall or no change.
plat::Color financeChangeColor(double change);
// "yyyy-MM-dd HH:mm:ss" shown as "MM-dd HH:mm"; empty when the text does not follow the pattern.
std::string financeNewsTime(const std::optional<std::string>& pdt);
// The page of a news entry of this type, up to its identity.
std::string urlStringPrefix(std::int64_t type);
// A web page screen on the provider's page (the service's address followed by `pathAndQuery`),
// titled when a title is given; nothing when the address does not parse.
std::shared_ptr<VLMWebContentViewController> financeWebPage(const std::string& pathAndQuery,
                                                            const std::optional<std::string>& title);
// Pushes `screen` on the stack that holds `holder`; nothing when either is gone.
void pushOnStackOf(const std::shared_ptr<VLMViewController>& holder,
                   const std::shared_ptr<VLMViewController>& screen);
