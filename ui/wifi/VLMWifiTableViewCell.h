#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace plat {
class Label;
}

// A row of the nearest-hotspot list: name and address on the left, the distance on the right.
class VLMWifiTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMWifiTableViewCell";
    explicit VLMWifiTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;

    std::weak_ptr<plat::Label> nameLabel, addressLabel, distanceLabel;
};
