/*
 * Paints a view tree and its layers into a GraphicsContext, using animated values where a layer
 * has them. drawViewTree walks views and drawLayerTree walks layers; both pass a lambda to
 * drawLayerFrame, which sets up place, opacity and clip, calls it for the inner drawing and then
 * restores the context. Renderer keeps one bitmap between frames. Drawing a view clears its
 * display flag, which writeSnapshotPNG checks to decide whether another frame is needed.
 */
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace plat {
namespace {

// T comes from the fallback, and a presentation value counts just when it holds exactly that type.
// A missing value, another type or a misspelt key quietly gives the fallback.
template <class T>
T present(const Layer& layer, const char* key, T fallback) {
    if (auto v = layer.presentationValue(key))
        if (auto* p = std::get_if<T>(&*v)) return *p;
    return fallback;
}

struct Geometry {
    Rect bounds;
    Point position;
    AffineTransform transform;
    double opacity;
};

Geometry geometryOf(const Layer& layer) {
    return {present(layer, "bounds", layer.bounds()), present(layer, "position", layer.position()),
            present(layer, "transform", layer.transform()), present(layer, "opacity", layer.opacity)};
}

// Moves the context into the layer's frame (top-left of its bounds at 0,0); returns the opacity to
// composite with, after the running transition.
double enter(GraphicsContext& ctx, const Layer& layer, const Geometry& g, bool isRoot) {
    double opacity = g.opacity;
    if (!isRoot) {
        // The position is the centre of the bounds and the transform pivots there, so the order of
        // these steps matters. With position (100, 50), bounds of 40 by 20 and no transform, the
        // top-left lands at (80, 40).
        ctx.translate(g.position.x, g.position.y);
        ctx.concat(g.transform);
        ctx.translate(-g.bounds.width() / 2, -g.bounds.height() / 2);
    }
    if (auto t = layer.activeTransition()) {
        // The share of the way still to go. A push from the right at progress 0.25 in a layer 320
        // wide is drawn 240 to the right, and reaches its own place at progress 1.
        double rest = 1 - t->progress;
        double w = g.bounds.width(), h = g.bounds.height();
        switch (t->transition->type) {
            case TransitionType::Fade:
                opacity *= t->progress;
                break;
            case TransitionType::MoveIn:
            case TransitionType::Push:
                switch (t->transition->subtype) {
                    case TransitionSubtype::FromRight:
                        ctx.translate(rest * w, 0);
                        break;
                    case TransitionSubtype::FromLeft:
                        ctx.translate(-rest * w, 0);
                        break;
                    case TransitionSubtype::FromTop:
                        ctx.translate(0, -rest * h);
                        break;
                    case TransitionSubtype::FromBottom:
                        ctx.translate(0, rest * h);
                        break;
                }
                break;
            case TransitionType::Reveal:
                break;  // the new content lies beneath what leaves
        }
    }
    return opacity;
}

// Runs before drawLayerFrame sets the clip, so a shadow can reach outside a layer that masks to
// its bounds. The background is filled last and covers the shadow beneath it.
void drawDecorationBelow(GraphicsContext& ctx, const Layer& layer, const Rect& local) {
    double radius = std::max(0.0, present(layer, "cornerRadius", layer.cornerRadius));
    double shadowOpacity = present(layer, "shadowOpacity", layer.shadowOpacity);
    auto bg = layer.backgroundColor
                  ? std::optional<Color>(present(layer, "backgroundColor", *layer.backgroundColor))
                  : std::nullopt;
    if (!layer.backgroundColor) {
        // A background animated from nothing still shows while it runs.
        if (auto v = layer.presentationValue("backgroundColor"))
            if (auto* c = std::get_if<Color>(&*v); c && c->alpha > 0 && !layer.animationKeys().empty())
                bg = *c;
    }
    if (shadowOpacity > 0 && layer.shadowColor.alpha > 0) {
        std::optional<BezierPath> shape = layer.shadowPath;
        // An explicit shadow path wins; otherwise a visible background lends its rounded outline.
        // A layer with neither casts no shadow, whatever its shadow opacity.
        if (!shape && bg && bg->alpha > 0) shape = BezierPath::roundedRect(local, radius);
        if (shape) {
            Layer::ShadowKey key{.shape = std::move(*shape),
                                 .radius = layer.shadowRadius,
                                 .color = layer.shadowColor,
                                 .opacity = shadowOpacity,
                                 .offset = layer.shadowOffset,
                                 .scale = ctx.deviceScale()};
            const auto& shadow = layer.shadowFor(key, [&] {
                return ctx.makeShadow(key.shape,
                                      key.color.withAlpha(key.color.alpha * std::min(1.0, key.opacity)),
                                      key.offset, key.radius);
            });
            if (shadow) ctx.drawShadow(*shadow);
        }
    }
    if (bg && bg->alpha > 0) {
        ctx.setFillColor(*bg);
        ctx.fillPath(BezierPath::roundedRect(local, radius));
    }
}

// A stroke is centred on its path, so the path is pulled in by half the width to keep the line
// inside the bounds. Width 4 with corner radius 10 strokes a path inset by 2 with radius 8.
void drawBorder(GraphicsContext& ctx, const Layer& layer, const Rect& local) {
    double width = present(layer, "borderWidth", layer.borderWidth);
    if (width <= 0) return;
    double radius = std::max(0.0, present(layer, "cornerRadius", layer.cornerRadius) - width / 2);
    BezierPath border = BezierPath::roundedRect(local.insetBy(width / 2, width / 2), radius);
    border.lineWidth = width;
    ctx.setStrokeColor(present(layer, "borderColor", layer.borderColor));
    ctx.strokePath(border);
}

void drawLayerTree(GraphicsContext& ctx, const Layer& layer);

void drawShape(GraphicsContext& ctx, const ShapeLayer& shape) {
    if (!shape.path) return;
    const BezierPath& path = *shape.path;
    if (shape.fillColor) {
        Color fill = present(shape, "fillColor", *shape.fillColor);
        if (fill.alpha > 0) {
            BezierPath p = path;
            p.usesEvenOddFillRule = shape.evenOddFill;
            ctx.setFillColor(fill);
            ctx.fillPath(p);
        }
    }
    if (!shape.strokeColor) return;
    Color stroke = present(shape, "strokeColor", *shape.strokeColor);
    double start = std::clamp(present(shape, "strokeStart", shape.strokeStart), 0.0, 1.0);
    double end = std::clamp(present(shape, "strokeEnd", shape.strokeEnd), 0.0, 1.0);
    double width = present(shape, "lineWidth", shape.lineWidth);
    if (stroke.alpha <= 0 || width <= 0 || end <= start) return;
    BezierPath p = path;
    p.lineWidth = width;
    p.lineCapStyle = shape.lineCap;
    p.lineJoinStyle = shape.lineJoin;
    p.miterLimit = shape.miterLimit;
    p.dashPattern = shape.lineDashPattern;
    p.dashPhase = shape.lineDashPhase;
    if (start > 0 || end < 1) {
        // Part of the outline: one dash that starts at `start` of the length and ends at `end`.
        double length = path.length();
        // Length 100 from 0.25 to 0.75 gives a dash of 50, a gap of 201 and a phase of 226. The
        // pattern repeats after 251, so 25 of gap remain at the start of the path, then the dash
        // covers 25 to 75. The gap exceeds the path's length, so no second dash appears.
        double on = length * (end - start), off = 2 * length + 1;
        p.dashPattern = {on, off};
        p.dashPhase = on + off - length * start;
    }
    ctx.setStrokeColor(stroke);
    ctx.strokePath(p);
}

// Draws what every layer has (its place and opacity, what lies below it, clipping, its contents image,
// its border) around `inside`, which draws the rest in the layer's bounds coordinates. False when the
// layer is fully transparent and nothing was drawn.
template <class Inside>
bool drawLayerFrame(GraphicsContext& ctx, const Layer& layer, bool isRoot, Inside&& inside) {
    Geometry g = geometryOf(layer);
    // Tested before the transition is applied: a fade at progress 0 still counts as drawn, while
    // zero opacity skips the layer with its subtree.
    if (g.opacity <= 0) return false;
    ctx.save();
    double opacity = enter(ctx, layer, g, isRoot);
    Rect local{0, 0, g.bounds.width(), g.bounds.height()};
    // Outside the layer's own group: its opacity sets how much of the blur shows.
    if (layer.backdropBlurRadius > 0)
        ctx.blurBeneath(local, layer.backdropBlurRadius, std::min(1.0, opacity));
    // The inner save and restore limit the clip to the contents and children. The border comes
    // after it, so it lies over the children and is not cut by this clip.
    auto draw = [&] {
        drawDecorationBelow(ctx, layer, local);
        ctx.save();
        if (layer.masksToBounds)
            ctx.clipToPath(BezierPath::roundedRect(
                local, std::max(0.0, present(layer, "cornerRadius", layer.cornerRadius))));
        if (layer.contents) ctx.drawImage(*layer.contents, local);
        inside(local, g.bounds);
        ctx.restore();
        drawBorder(ctx, layer, local);
    };
    // Children are drawn inside this call without being told of the parent's opacity, so a layer
    // fades together with its subtree.
    if (opacity < 1)
        ctx.drawTransparent(opacity, draw);
    else
        draw();
    ctx.restore();
    return true;
}

void drawLayerTree(GraphicsContext& ctx, const Layer& layer) {
    if (layer.hidden) return;
    drawLayerFrame(ctx, layer, false, [&](const Rect& local, const Rect& bounds) {
        if (auto drawn = layer.drawnContents()) ctx.drawImage(*drawn, local);
        if (auto* gradient = dynamic_cast<const GradientLayer*>(&layer);
            gradient && !gradient->colors.empty()) {
            ctx.save();
            ctx.clipToRect(local);
            ctx.drawLinearGradient(
                gradient->colors, gradient->locations,
                {gradient->startPoint.x * local.width(), gradient->startPoint.y * local.height()},
                {gradient->endPoint.x * local.width(), gradient->endPoint.y * local.height()});
            ctx.restore();
        }
        // Drawn contents and gradient use coordinates from 0,0, but paths and sublayers use the
        // bounds' own. With a bounds origin of (0, 100), a point at y 120 appears at 20.
        ctx.translate(-bounds.x(), -bounds.y());
        if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) drawShape(ctx, *shape);
        for (auto& sub : layer.sublayers()) drawLayerTree(ctx, *sub);
    });
}

void drawViewTree(GraphicsContext& ctx, View& view, bool isRoot) {
    if (view.isHidden()) return;
    const Layer& layer = *view.layer();
    bool drawn = drawLayerFrame(ctx, layer, isRoot, [&](const Rect&, const Rect& bounds) {
        ctx.translate(-bounds.x(), -bounds.y());
        {
            GraphicsContext::Scope scope(ctx);
            // Keeps clips and transforms set by the view's own drawing from leaking into its
            // sublayers and subviews.
            ctx.save();
            view.draw(ctx, bounds);
            ctx.restore();
        }
        for (auto& sub : layer.sublayers())
            if (sub->drawsBelowSubviews()) drawLayerTree(ctx, *sub);
        auto subviews = view.subviews();
        for (auto& sub : subviews) drawViewTree(ctx, *sub, false);
        for (auto& sub : layer.sublayers())
            if (!sub->drawsBelowSubviews()) drawLayerTree(ctx, *sub);
    });
    // A skipped view keeps its request. One made inside the view's own draw is cleared here too,
    // so a request for a further frame has to come later, as from the run loop.
    if (drawn) view.clearNeedsDisplay();
}

}  // namespace

void renderView(View& view, GraphicsContext& context) {
    drawViewTree(context, view, true);
}

Renderer::Renderer(double scale) : scale_(scale > 0 ? scale : 1) {}
Renderer::~Renderer() = default;

const GraphicsContext& Renderer::render(View& view) {
    Size size = view.bounds().size;
    // Rounded up so a partial pixel at the edge is kept, and at least 1 for an empty view: 33.3
    // points at scale 2 make 67 pixels.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale_)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale_)));
    // The size in points is compared too: 33.3 and 33.4 both make 67 pixels at scale 2, but the
    // context was built for one of them.
    if (context_ && context_->pixelWidth() == w && context_->pixelHeight() == h && context_->size() == size) {
        context_->reset();
    } else {
        context_ = std::make_unique<GraphicsContext>(size, scale_);
        ++surfacesMade_;
    }
    drawViewTree(*context_, view, true);
    return *context_;
}

void renderView(View& view, std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow,
                double scale) {
    GraphicsContext ctx(pixels, pixelWidth, pixelHeight, bytesPerRow, scale);
    ctx.reset();
    drawViewTree(ctx, view, true);
}

ImagePtr renderView(View& view, double scale) {
    // The temporary Renderer lives until the end of the statement, so its bitmap still exists
    // while makeImage runs.
    return Renderer(scale).render(view).makeImage();
}

bool treeNeedsDisplay(const View& view) {
    if (view.needsDisplay()) return true;
    for (const auto& sub : view.subviews())
        if (treeNeedsDisplay(*sub)) return true;
    return false;
}

bool writeSnapshotPNG(View& view, const std::filesystem::path& path, double scale) {
    view.layoutIfNeeded();
    // A view may finish its drawing over a few frames (a page's text shaped within a bound a frame) and
    // ask for the next: frames are drawn as the window would until none is asked for, a few at most.
    constexpr int kMaxFrames = 16;
    Renderer renderer(scale);
    for (int frame = 1;; ++frame) {
        const GraphicsContext& drawn = renderer.render(view);
        // Runs after the frame because drawing clears the flags: what queued work asks for here is
        // then seen by the check below.
        RunLoop::main().runPending();
        // Hidden views are searched as well and keep their flags, so the cap may be what ends the
        // loop. The last frame drawn is the one saved.
        if (frame == kMaxFrames || !treeNeedsDisplay(view)) {
            auto image = drawn.makeImage();
            return image && image->writePNG(path);
        }
    }
}

}  // namespace plat
