#pragma once

#include <string>

namespace plat {

// Plain bytes. A std::string holds any byte values, is cheap to move and is what libcurl, libzip,
// OpenSSL and the file helpers take, so bytes never need a copy to cross those boundaries.
using Data = std::string;

}  // namespace plat
