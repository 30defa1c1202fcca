#pragma once

#include "platform/core/Callback.h"

// The car parks of the city. The operator offers no car-park data and nothing asks for it: a plain
// object with no state.
class VLMCarParkDataGetter {
public:
    using Callback = plat::OnceCallback<void()>;

    // Does nothing; the callback is never called.
    void update(Callback callback);
};
