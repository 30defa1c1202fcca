#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"

namespace plat {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1 };

// What the person picked: the picture, and with editing allowed the square they framed in it.
struct ImagePickerResult {
    ImagePtr originalImage;
    ImagePtr editedImage;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMedia(ImagePickerController& picker, const ImagePickerResult& result) = 0;
    virtual void didCancel(ImagePickerController& picker) = 0;
};

// Picks a picture: this platform has no photo library and SDL2 no file dialog, so the library is the
// list of the pictures folder (Paths::picturesDir(), PNG, JPEG, GIF and BMP by name); with editing
// allowed, a square frame is then moved over the picture and the square inside it becomes the edited
// image. There is no camera. Presented modally; the delegate dismisses it. Main loop only.
class ImagePickerController : public NavigationController {
public:
    static bool isSourceTypeAvailable(ImagePickerSourceType type) {
        return type == ImagePickerSourceType::PhotoLibrary;
    }
    // The picture files of `folder`, sorted by name; unreadable folders give none.
    static std::vector<std::filesystem::path> pictureFiles(const std::filesystem::path& folder);
    // The largest square of `image` whose top left corner is `origin` (pixels), moved inside the image.
    static ImagePtr squareCrop(const Image& image, Point origin);

    explicit ImagePickerController(ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary);
    void viewDidLoad() override;

    ImagePickerSourceType sourceType() const { return sourceType_; }
    bool allowsEditing = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate;

    // Steps of the picker's own screens.
    void pickFile(const std::filesystem::path& file);
    void finish(ImagePtr original, ImagePtr edited);
    void cancel();

private:
    ImagePickerSourceType sourceType_;
};

}  // namespace plat
