#pragma once

#include <string>

#include "platform/core/Json.h"

namespace sim {

class Simulator;

// The outside finance-content service on the host of the build setting "financeServiceHost": index
// quotes, stock and industry rankings, one industry's companies, stock search, each user's own stocks
// (signed requests), strategy news on port 888, and the provider's pages for stocks and news. Requests
// without the build's access key and source are refused; the feeds of "/portalmobile/api/" answer in
// GBK, as the provider does.
void installFinanceEndpoints(Simulator& simulator);

// How one feed misbehaves, for the tests.
enum class FinanceFault {
    ErrorStatus,   // HTTP 500 with a page
    Refused,       // the envelope's "code" 500
    WrongShape,    // accepted, but the payload has another kind (for the own stocks: an object)
    EmptyList,     // accepted, no rows
    WrongCharset,  // declares GBK and sends bytes that are no GBK
    Held,          // the usual answer, held back until the test releases the simulator's waits
};

// From now on `path` (a feed's path, as "/portalmobile/api/index.json") answers with the fault.
void serveFinanceFault(Simulator& simulator, const std::string& path, FinanceFault fault);
// From now on `path` answers `body` as UTF-8 JSON, whatever the query.
void serveFinanceAnswer(Simulator& simulator, const std::string& path, const plat::Json& body);
// Searches for exactly `key` are answered only once the test releases the simulator's waits.
void holdFinanceSearch(Simulator& simulator, const std::string& key);

// The phone number whose own stocks the service keeps by hand (others get two of the market's).
inline constexpr const char* kFinanceDemoUser = "13800138000";

}  // namespace sim
