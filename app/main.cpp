#include <iostream>

#include "platform/BuildInfo.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/Paths.h"

int main() {
    plat::log::configure();
    auto& settings = plat::BuildSettings::shared();
    std::cout << "Velmora " << plat::buildinfo::shortVersion() << " (" << plat::buildinfo::buildNumber() << ")\n"
              << "caches:    " << plat::Paths::cachesDir().string() << "\n"
              << "logs:      " << plat::Paths::logsDir().string() << "\n"
              << "config:    " << plat::Paths::configDir().string() << "\n"
              << "data:      " << plat::Paths::dataDir().string() << "\n"
              << "resources: " << plat::Paths::resourcesDir().string() << "\n"
              << "operator:  " << settings.string("operatorHost") << "\n";
    if (!settings.loadProblem().empty()) std::cout << "settings:  " << settings.loadProblem() << "\n";
    LOG_INFO("platform started");
    return 0;
}
