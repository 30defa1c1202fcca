#pragma once

#include "platform/core/Callback.h"
#include "platform/core/Error.h"

// Codes of the failures the car-park getter hands over, in the web service's "other" domain.
enum class VLMCarParkFailure : long {
    NoDataSource = 1,  // the operator offers no car-park data
};

// The car parks of the city. The operator offers no car-park data, so there is nothing to ask for: the
// getter sends nothing and reports that. A plain object with no state; main loop only.
class VLMCarParkDataGetter {
public:
    using Callback = plat::OnceCallback<void(plat::Error error)>;

    // Calls back once, later on the main loop, with the failure.
    void update(Callback callback);
};
