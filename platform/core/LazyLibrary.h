#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// A shared library opened with dlopen at its first use instead of linked, so that the dynamic loader
// neither loads it nor what it pulls in before main. Opened once from whichever thread asks first and
// never closed (such libraries keep state of their own for the life of the process). A library or a
// symbol that cannot be found gives null and is logged, never a crash.
class LazyLibrary {
public:
    explicit LazyLibrary(std::string soname) : soname_(std::move(soname)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's handle, opened at the first call; null when it cannot be opened (logged once).
    void* handle();
    // The address of `name`; null when the library or the symbol is missing.
    void* address(const char* name);
    template <class T>
    T* symbol(const char* name) {
        return reinterpret_cast<T*>(address(name));
    }
    const std::string& soname() const { return soname_; }

private:
    std::string soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
};

// A library's functions, each declared once as a member of a struct derived from this, typed from the
// library's own header so that the compiler checks every call:
//
//     struct Zlib : plat::LazySymbols {
//         Zlib() : LazySymbols("libz.so.1") {}
//         Function<decltype(&zlibVersion)> version{this, "zlibVersion"};
//     };
//
// load() opens the library and resolves every member together, once. The table must stay where it
// was made (a function-local static), as its members register with it.
class LazySymbols {
public:
    template <class Pointer>
    class Function {
    public:
        Function(LazySymbols* table, const char* name) { table->slots_.emplace_back(name, &address_); }
        Function(const Function&) = delete;
        Function& operator=(const Function&) = delete;

        // Arguments go through unchanged, so a C variadic function gets exactly the types it is given.
        template <class... Args>
        decltype(auto) operator()(Args&&... args) const {
            return reinterpret_cast<Pointer>(address_)(std::forward<Args>(args)...);
        }
        explicit operator bool() const { return address_ != nullptr; }

    private:
        void* address_ = nullptr;
    };

    LazySymbols(const LazySymbols&) = delete;
    LazySymbols& operator=(const LazySymbols&) = delete;

    // Whether the library and every symbol were found and ready() agreed; the work is done by the first
    // call only, any thread, and the others wait for it.
    bool load();
    const std::string& soname() const { return library_.soname(); }

protected:
    explicit LazySymbols(std::string soname) : library_(std::move(soname)) {}
    ~LazySymbols() = default;
    // Runs once, when every symbol is found, before any other caller of load() goes on: the library's
    // own initialisation goes here. False refuses the library.
    virtual bool ready() { return true; }

private:
    LazyLibrary library_;
    std::vector<std::pair<const char*, void**>> slots_;
    std::once_flag once_;
    bool loaded_ = false;
};

}  // namespace plat
