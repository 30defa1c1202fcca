#include "module/city/VLMCarParkDataGetter.h"

#include "module/webservice/VLMWebserviceErrors.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"

void VLMCarParkDataGetter::update(Callback callback) {
    ASSERT_MAIN_THREAD();
    LOG_WARN("VLMCarParkDataGetter update: no car-park data source");
    plat::dispatchMain(plat::bindOnce(
        std::move(callback),
        plat::Error{kVLMWebserviceOtherErrorDomain, static_cast<long>(VLMCarParkFailure::NoDataSource),
                    "no car-park data source"}));
}
