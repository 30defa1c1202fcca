#pragma once

#include <nlohmann/json.hpp>

namespace plat {

// JSON values keep their members in the order the server sent them: some readers take the first.
using Json = nlohmann::ordered_json;

}  // namespace plat
