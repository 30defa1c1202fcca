// Draws every picture of the image catalogue at the densities the application uses and writes the
// PNGs the application would keep into OUT, so that they ship beside the catalogue and no launch has
// to draw them (or open the drawing library) unless a picture changed.
//
//   velmora-draw-pictures OUT
//
// scripts/draw-pictures.sh runs it for resources/images/drawn.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/NamedImages.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    std::string pattern = (fs::temp_directory_path() / "velmora-draw-pictures-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path home = pattern;
    setenv("VELMORA_HOME", home.c_str(), 1);

    std::error_code error;
    // Drawn anew, so that a drawing of a picture that changed or left the catalogue does not stay.
    fs::remove_all(out, error);
    fs::create_directories(out, error);
    int missing = 0;
    for (const double scale : {2.0, 3.0}) {
        auto& images = plat::NamedImages::shared();
        images.setScale(scale);
        for (const auto& name : images.names())
            if (!images.image(name)) {
                std::fprintf(stderr, "cannot make %s at scale %g\n", name.c_str(), scale);
                ++missing;
            }
    }
    int written = 0;
    for (const auto& entry : fs::directory_iterator(plat::Paths::cachesDir() / "Pictures", error)) {
        if (entry.path().extension() != ".png") continue;
        fs::copy_file(entry.path(), out / entry.path().filename(), fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            std::fprintf(stderr, "cannot write %s: %s\n", (out / entry.path().filename()).c_str(),
                         error.message().c_str());
            return 1;
        }
        ++written;
    }
    fs::remove_all(home, error);
    std::printf("%d drawings in %s\n", written, out.c_str());
    return missing == 0 ? 0 : 1;
}
