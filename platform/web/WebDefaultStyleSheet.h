#pragma once

namespace litehtml {
class context;
}  // namespace litehtml

namespace plat {

// The litehtml context every page is built in, holding the browser's default style sheet.
litehtml::context& sharedContext();

}  // namespace plat
