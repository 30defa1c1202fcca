#pragma once

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/CollectionView.h"
#include "ui/common/VLMCollectionItem.h"

// The one detail card a card grid opens after a tapped tile's row. The screen keeps `items` (its grid's
// sections), `collectionView`, `insertedItem` (the open card, set once its insertion has finished),
// `selectedItem` (the tile whose card is open) and `updating` (a card is moving: taps wait), and opens
// a tile's card in collectionViewSelectedIndexPath.

// Inserts `card` `offset` places after `tile` in its section, animated; when the insertion has finished
// the card is the screen's insertedItem, scrolled into view, and updating ends. Returns the card's path.
template <class Screen>
plat::IndexPath vlm_insertCard(Screen& screen, plat::CollectionView& view, const plat::IndexPath& tile,
                               std::shared_ptr<VLMCollectionItem> card, int offset) {
    auto& section = screen.items[static_cast<std::size_t>(tile.section)];
    const int at = std::min(tile.item() + offset, static_cast<int>(section.size()));
    section.insert(section.begin() + at, std::move(card));
    const plat::IndexPath inserted = plat::IndexPath::forItem(at, tile.section);
    screen.selectedItem = tile;
    auto self = plat::sharedSelf(&screen);
    view.performBatchUpdates(
        [&] {
            screen.updating = true;
            view.insertItemsAtIndexPaths({inserted});
        },
        [self, inserted](bool) {
            self->insertedItem = inserted;
            if (auto frame = self->collectionView->layoutAttributesForItemAtIndexPath(inserted))
                self->collectionView->scrollRectToVisible(frame->frame, true);
            self->updating = false;
            LOG_INFO("card grid: card open at item {}", inserted.item());
        });
    return inserted;
}

// Removes the open card, animated. When that has finished, a tap on the card's own tile leaves every
// card closed; a tap on another tile opens that tile's card, its path one less when it stood after the
// card in the card's section.
template <class Screen>
void vlm_closeCardThenSelect(Screen& screen, plat::CollectionView& view, const plat::IndexPath& tapped) {
    screen.updating = true;
    const plat::IndexPath card = *screen.insertedItem;
    auto& section = screen.items[static_cast<std::size_t>(card.section)];
    if (card.item() >= 0 && card.item() < static_cast<int>(section.size()))
        section.erase(section.begin() + card.item());
    auto self = plat::sharedSelf(&screen);
    view.performBatchUpdates(
        [&] { view.deleteItemsAtIndexPaths({card}); },
        [self, tapped, card](bool) {
            self->insertedItem.reset();
            if (self->selectedItem == tapped) {
                self->selectedItem.reset();
                self->updating = false;
                return;
            }
            const bool after = tapped.section == card.section && tapped.item() > card.item();
            const plat::IndexPath tile =
                after ? plat::IndexPath::forItem(tapped.item() - 1, tapped.section) : tapped;
            self->collectionViewSelectedIndexPath(*self->collectionView, tile);
        });
}
