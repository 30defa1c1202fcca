#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/fm/VLMCollectionItemFM.h"

class VLMFMRootViewController;

// "%0.1f万" of a count read as a 64-bit integer: 12345 gives 1.2万, none gives 0.0万.
std::string vlm_fmTenThousands(const std::optional<std::string>& count);

// The banner at the top of the FM home; its look is its own, it shows no catalogue data.
class VLMReZezBannerCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMReZezBannerCollectionViewCell";
    void buildInterface() override;
    void layoutSubviews() override;

    std::shared_ptr<plat::View> gradient;
    std::shared_ptr<plat::ImageView> icon;
    std::shared_ptr<plat::Label> label;
};

// The three dialect radios side by side, each with its cover, title and user.
class VLMFMBlockCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMBlockCollectionViewCell";
    void buildInterface() override;
    void layoutSubviews() override;
    void updateWithItem(const VLMCollectionItemFM& item);
    // Hands the tapped area's slot (tag - 100) to the FM home.
    void touchViewTag(long tag);

    struct Slot {
        std::shared_ptr<plat::View> touchView;
        std::shared_ptr<plat::ImageView> image;
        std::shared_ptr<plat::Label> title, name;
    };
    Slot slots[3];
    std::weak_ptr<VLMFMRootViewController> rootViewController;
};

// One radio in a row: cover, tag, title, user picture and name, episode and audience counts.
class VLMFMNormalCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMNormalCollectionViewCell";
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void updateWithItem(const VLMCollectionItemFM& item);
    void updateImage(const std::optional<std::string>& address, plat::ImageView& view);

    std::shared_ptr<plat::ImageView> image, head, countIcon, audienceIcon;
    std::shared_ptr<plat::Label> tagLabel, titleLabel, nameLabel, listCount, audienceCount;
    double titleLabel_leading = 8;  // after the tag label; -38 takes the tag's place
};

// The titled head of a section of the FM home, with a "more" button for the hot and selected lists.
class VLMFMHeadCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMHeadCollectionReusableView";
    static std::shared_ptr<VLMFMHeadCollectionReusableView> make();
    void layoutSubviews() override;
    void onMoreButtonPressed();

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::View> line;
    std::shared_ptr<plat::Button> moreButton;
    bool isHot = false;
    std::weak_ptr<VLMFMRootViewController> containerViewController;
};

class VLMFMFootCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMFootCollectionReusableView";
    static std::shared_ptr<VLMFMFootCollectionReusableView> make();
};

// A radio cell with one cover; no screen shows it, and an item changes nothing in it.
class VLMFMBroadcastCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMBroadcastCollectionViewCell";
    void buildInterface() override;
    void updateWithItem(const VLMCollectionItemFM& item);

    std::shared_ptr<plat::ImageView> image;
};

// A reusable view without behaviour; no screen shows it.
class VLMFMScrollViewCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMScrollViewCollectionReusableView";
};
