/*
 * Lets the person choose one image file from the pictures folder and hands it to the delegate.
 * viewDidLoad reads the folder and installs the list screen; a tapped row goes to pickFile, which
 * decodes the file and either finishes at once or pushes the crop screen, whose button ends in the
 * same finish. Both screens refer back to the picker weakly, so they do not keep it alive, and do
 * nothing once it is gone.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <system_error>

#include "platform/core/Paths.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/AsciiText.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Compares the extension in lower case, so "A.JPG" passes. The content is not looked at here; a
// file that does not decode is dropped later by pickFile.
bool isPictureName(const fs::path& path) {
    const std::string ext = asciiLowercase(path.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp";
}

// The list of the folder's pictures.
class PictureListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    PictureListController(std::weak_ptr<ImagePickerController> picker, std::vector<fs::path> files)
        : picker_(std::move(picker)), files_(std::move(files)) {}

    void viewDidLoad() override {
        setTitle("照片");
        auto weakPicker = picker_;
        navigationItem()->setRightBarButtonItem(
            BarButtonItem::withTitle("取消", BarButtonItemStyle::Plain, [weakPicker](BarButtonItem&) {
                if (auto picker = weakPicker.lock()) picker->cancel();
            }));
        table = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Plain);
        table->autoresizingMask = FlexibleWidth | FlexibleHeight;
        // The identifier has to match the one cellForRowAtIndexPath dequeues with.
        table->registerClass<TableViewCell>("picture");
        auto self = sharedSelf(this);
        // The controller owns the table, so the table gets weak pointers back; strong ones would
        // form a cycle.
        table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
        view()->addSubview(table);
        // The file list is fixed at construction, so one check is enough. The label is added after
        // the table and lies over it.
        if (files_.empty()) {
            auto empty = std::make_shared<Label>(Rect{20, 120, view()->bounds().width() - 40, 60});
            empty->setNumberOfLines(0);
            empty->setTextAlignment(TextAlignment::Center);
            empty->setTextColor(Color::rgb(153, 153, 153));
            empty->setText("图片文件夹中没有图片");
            view()->addSubview(empty);
        }
    }
    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(files_.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                         const IndexPath& path) override {
        auto cell = tableView.dequeueReusableCell("picture", path);
        cell->textLabel()->setText(files_[path.row].filename().string());
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    // Uses the same files_ index as cellForRowAtIndexPath, so the row shown is the file picked.
    // Deselecting comes first because pickFile may push another screen, or leave this one in place
    // when the file does not decode.
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& path) override {
        tableView.deselectRowAtIndexPath(path, true);
        if (auto picker = picker_.lock()) picker->pickFile(files_[path.row]);
    }

    std::shared_ptr<TableView> table;

private:
    std::weak_ptr<ImagePickerController> picker_;
    std::vector<fs::path> files_;
};

// The picture with a square frame that a drag moves; "选取" takes the square.
class SquareCropController : public ViewController {
public:
    // The image must not be null: viewDidLoad and choose dereference it unchecked. pickFile
    // filters out null before it creates this screen.
    SquareCropController(std::weak_ptr<ImagePickerController> picker, ImagePtr image)
        : picker_(std::move(picker)), image_(std::move(image)) {}

    void viewDidLoad() override {
        setTitle("移动和缩放");
        view()->setBackgroundColor(Color::blackColor());
        const Rect b = view()->bounds();
        const Size size = image_->size();
        // The smaller ratio lets the whole picture fit below the top 64 points. A 640 x 480 image
        // in a 320 x 568 view gets min(0.5, 1.05) = 0.5, so it is shown 320 x 240 at y = 64 + (504
        // - 240) / 2 = 196.
        scale_ = std::min(b.width() / size.width, (b.height() - 64) / size.height);
        const double w = size.width * scale_, h = size.height * scale_;
        shown_ = {(b.width() - w) / 2, 64 + (b.height() - 64 - h) / 2, w, h};
        auto picture = std::make_shared<ImageView>(shown_);
        picture->setImage(image_);
        view()->addSubview(picture);
        // The frame is as large as the picture's shorter side, 240 in the example above, so a drag
        // can shift it only along the longer side.
        const double side = std::min(w, h);
        frame = std::make_shared<View>(
            Rect{shown_.origin.x + (w - side) / 2, shown_.origin.y + (h - side) / 2, side, side});
        frame->layer()->borderWidth = 2;
        frame->layer()->borderColor = Color::whiteColor();
        // The frame takes no touches itself; the pan recognizer sits on the whole view, so a drag
        // may begin anywhere.
        frame->userInteractionEnabled = false;
        view()->addSubview(frame);
        auto weak = weakSelf(this);
        view()->addGestureRecognizer(PanGestureRecognizer::make(
            [weak](GestureRecognizer& recognizer) {
                auto self = weak.lock();
                auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
                if (!self || !pan) return;
                self->moveFrame(pan->translationInView(self->view().get()));
                // Resetting the translation makes each callback deliver only the movement since
                // the last one. Without it, totals of 5 and then 8 would move the frame by 13
                // instead of 8.
                pan->setTranslation({0, 0}, self->view().get());
            },
            weak));
        navigationItem()->setRightBarButtonItem(
            BarButtonItem::withTitle("选取", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
                if (auto self = weak.lock()) self->choose();
            }));
    }
    // Keeps the frame inside the shown picture. With the picture from x = 0 to 320 and a side of
    // 240, x stays within 0 to 80, so a move of 60 from 40 stops at 80. The excess is not
    // remembered, so dragging back takes effect at once.
    void moveFrame(Point by) {
        Rect f = frame->frame();
        f.origin.x = std::clamp(f.origin.x + by.x, shown_.minX(), shown_.maxX() - f.width());
        f.origin.y = std::clamp(f.origin.y + by.y, shown_.minY(), shown_.maxY() - f.height());
        frame->setFrame(f);
    }
    // Converts the frame's corner from view points to image pixels: subtract the picture's corner,
    // divide by the display scale, multiply by the image's own scale. A frame 80 points into a
    // picture shown at 0.5, with image scale 2, gives 80 / 0.5 * 2 = 320 pixels.
    void choose() {
        const Rect f = frame->frame();
        const Point origin{(f.origin.x - shown_.origin.x) / scale_ * image_->scale(),
                           (f.origin.y - shown_.origin.y) / scale_ * image_->scale()};
        if (auto picker = picker_.lock())
            picker->finish(image_, ImagePickerController::squareCrop(*image_, origin));
    }

    std::shared_ptr<View> frame;

private:
    std::weak_ptr<ImagePickerController> picker_;
    ImagePtr image_;
    // The picture's place in view coordinates. viewDidLoad sets it together with scale_, before
    // moveFrame and choose rely on both.
    Rect shown_;
    // View points per image point.
    double scale_ = 1;
};

}  // namespace

// An unreadable folder sets the error and the loop does not start; an error while advancing ends
// it, keeping the files found so far.
std::vector<fs::path> ImagePickerController::pictureFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code per entry: a file whose type cannot be read is skipped, while the
        // loop goes on.
        std::error_code kind;
        if (it->is_regular_file(kind) && isPictureName(it->path())) files.push_back(it->path());
    }
    // Directory order is unspecified. The path comparison is case-sensitive, so "B.png" comes
    // before "a.png".
    std::sort(files.begin(), files.end());
    return files;
}

// The side is the image's shorter side in pixels, matching the frame on the crop screen. The
// origin is clamped so the square fits, then converted to points for cropped. For 1280 x 960
// pixels at scale 2, an origin of (500, 10) becomes (320, 0) and the crop {160, 0, 480, 480}.
ImagePtr ImagePickerController::squareCrop(const Image& image, Point origin) {
    const int side = std::min(image.pixelWidth(), image.pixelHeight());
    const double x = std::clamp(origin.x, 0.0, double(image.pixelWidth() - side));
    const double y = std::clamp(origin.y, 0.0, double(image.pixelHeight() - side));
    const double s = image.scale();
    return image.cropped({x / s, y / s, side / s, side / s});
}

ImagePickerController::ImagePickerController(ImagePickerSourceType sourceType) : sourceType_(sourceType) {}

void ImagePickerController::viewDidLoad() {
    NavigationController::viewDidLoad();
    std::vector<fs::path> files;
    // With an unavailable source the list stays empty and the list screen shows its message
    // instead. The folder is read once, so files added later do not appear.
    if (isSourceTypeAvailable(sourceType_)) files = pictureFiles(Paths::picturesDir());
    setViewControllers({std::make_shared<PictureListController>(weakSelf(this), std::move(files))}, false);
}

// A file that does not decode leaves the list on screen and the delegate is not told.
// allowsEditing is read at this moment, so it may be set until a row is tapped.
void ImagePickerController::pickFile(const fs::path& file) {
    auto image = Image::fromFile(file);
    if (!image) return;
    if (!allowsEditing) return finish(image, nullptr);
    pushViewController(std::make_shared<SquareCropController>(weakSelf(this), image), true);
}

// The result is a temporary that lives only for the call, so a delegate that wants the images
// later must copy the pointers. Without a delegate nothing happens.
void ImagePickerController::finish(ImagePtr original, ImagePtr edited) {
    if (auto d = delegate.lock()) d->didFinishPickingMedia(*this, {std::move(original), std::move(edited)});
}

void ImagePickerController::cancel() {
    if (auto d = delegate.lock()) d->didCancel(*this);
}

}  // namespace plat
