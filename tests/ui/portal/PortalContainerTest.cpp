// The portal tab: the rear menu built from the navigation list, the pager and its strip, and the
// wiring between them, against the simulator.
#include <gtest/gtest.h>

#include "tests/support/CaseName.h"
#include "tests/ui/portal/PortalFixture.h"

namespace {

using namespace vtest;
using plat::Json;
using plat::Rect;

class PortalContainerTest : public PortalFixture {};

TEST_F(PortalContainerTest, WithAListHeldTheMenuIsBuiltAndTheMainPageLoads) {
    fetchList();
    openTab();
    EXPECT_FALSE(menu().coverView);
    ASSERT_TRUE(menu().homeButton);
    EXPECT_EQ(menu().currentButton, menu().homeButton);
    EXPECT_TRUE(menu().homeButton->isSelected());
    ASSERT_EQ(menu().menus.size(), 3u);
    EXPECT_EQ(menu().menus[0]->menuLabel->text(), "城市生活");
    EXPECT_EQ(menu().menus[0]->subMenuButtons.size(), 7u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"门户"}));
    auto page = shownWebPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString, sim::portalAddress("/"));
    settle(page);
    EXPECT_NE(page->webView->laidOutText().find("今日看点"), std::string::npos);
    EXPECT_FALSE(page->header()->isRefreshing());
    EXPECT_FALSE(page->reloadView);
}

}  // namespace
