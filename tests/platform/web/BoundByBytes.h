#pragma once

#include "platform/web/WebDocument.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {

// Frames bounded by the text they shape, not by the processor time it took, so that what a frame draws
// does not depend on the machine's speed.
class BoundByBytes : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        plat::WebDocument::boundFreshTextByTime(false);
    }
    void TearDown() override {
        plat::WebDocument::boundFreshTextByTime(true);
        PlatformFixture::TearDown();
    }
};

}  // namespace vtest
