#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

#include "platform/core/Log.h"

namespace plat {

void* LazyLibrary::handle() {
    std::call_once(once_, [this] {
        // Functions bound at their first call, as for a linked library: binding all of them (and those
        // of what the library pulls in) at once made opening a large library a third slower.
        handle_ = dlopen(soname_.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            LOG_ERROR("cannot open {}: {}", soname_, why ? why : "no reason given");
        }
    });
    return handle_;
}

void* LazyLibrary::address(const char* name) {
    void* library = handle();
    if (!library) return nullptr;  // logged when it was opened
    void* found = dlsym(library, name);
    if (!found) LOG_ERROR("{} has no {}", soname_, name);
    return found;
}

bool LazySymbols::load() {
    std::call_once(once_, [this] {
        if (!library_.handle()) return;
        bool complete = true;
        for (auto& [name, address] : slots_) {
            *address = library_.address(name);
            complete = complete && *address;
        }
        loaded_ = complete && ready();
        if (complete && !loaded_) LOG_ERROR("{} could not be started", library_.soname());
    });
    return loaded_;
}

}  // namespace plat
