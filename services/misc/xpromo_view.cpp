/*
 * Draws the promotion clips in code, plays them on an image and runs the card around them. A
 * clip's draw function paints a Canvas, whose destructor fills the texture; VideoPlayer itself
 * just notes clip and frame in a shared ShownFrame for the texture's draw callback to read.
 * XpromoView asks XpromoCard for an entry, hands the player its clip and, when the player reports
 * the end, moves to the next. Clips must be registered before the view's awake, which looks them
 * up once. BuildXpromoCard wires up the whole object tree.
 */
#include "services/misc/xpromo_view.h"

#include "entity/game/contexts.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_labels.h"
#include "frame/util/random_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/ease.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("XpromoView"); }

math::Quat FromEuler(const math::Vec3& degrees) { return math::Quat(glm::radians(degrees)); }

// --- drawing the clips -----------------------------------------------------------------------

using Point = math::Vec2;

// Pixels of a texture, y up, with "over" blending and 4x4 coverage sampling for smooth edges.
// The layers blend in full precision on the canvas; the picture goes into the texture when
// the canvas is done, each pixel rounded once.
class Canvas {
 public:
  // The buffer is shared by the thread, so two canvases must not be alive on it at once: the
  // second would wipe the first one's picture. assign resets each pixel but keeps the capacity.
  explicit Canvas(ui::Texture& texture) : t_(texture), pixels_(Buffer()) {
    pixels_.assign(static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height), math::Color{});
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // The texture gets its pixels here and nowhere else in this class, so it must outlive the
  // canvas, and a draw function has to let its canvas go out of scope before the picture is
  // complete.
  ~Canvas() {
    for (int y = 0; y < t_.height; ++y)
      for (int x = 0; x < t_.width; ++x) t_.set(x, y, pixels_[Index(x, y)]);
  }
  int width() const { return t_.width; }
  int height() const { return t_.height; }

  void VerticalGradient(const math::Color& bottom, const math::Color& top) {
    for (int y = 0; y < t_.height; ++y) {
      // f runs from 0 in the bottom row to 1 in the top row; a texture one row high takes the
      // bottom colour instead of dividing by zero.
      const float f = t_.height > 1 ? static_cast<float>(y) / static_cast<float>(t_.height - 1) : 0.f;
      const math::Color c{bottom.r + (top.r - bottom.r) * f, bottom.g + (top.g - bottom.g) * f,
                          bottom.b + (top.b - bottom.b) * f, 1.f};
      std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(Index(0, y)), t_.width, c);
    }
  }

  // A convex polygon, its points in either winding.
  void Polygon(std::initializer_list<Point> points, const math::Color& color) {
    Fill(points, color, [&points](float x, float y) { return InsideConvex(points, x, y); });
  }

  void Disc(Point centre, float radius, const math::Color& color) {
    // Two opposite corners of the enclosing square are enough for Fill, which uses the points just
    // for their minimum and maximum.
    Fill({centre - Point{radius, radius}, centre + Point{radius, radius}}, color, [centre, radius](float x, float y) {
      const float dx = x - centre.x;
      const float dy = y - centre.y;
      return dx * dx + dy * dy <= radius * radius;
    });
  }

 private:
  // Visits the pixels of the bounding box of `bounds`, which must hold at least one point, and
  // asks `inside` about 16 sample points in each. The share of hits scales the colour's alpha, so
  // edges come out soft.
  template <class Inside>
  void Fill(std::initializer_list<Point> bounds, const math::Color& color, Inside inside) {
    float minX = bounds.begin()->x, maxX = minX, minY = bounds.begin()->y, maxY = minY;
    for (const Point& p : bounds) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Clamping to the texture lets shapes hang over its edge; one wholly outside gives an empty
    // range and draws nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(t_.width - 1, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(t_.height - 1, static_cast<int>(std::ceil(maxY)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        int hits = 0;
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes, evenly spread
        // and never on its border.
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.f,
                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.f))
              ++hits;
        if (hits == 0) continue;
        // An opaque colour with 8 of 16 samples inside gets a = 0.5, halfway between the old pixel
        // and the new colour.
        const float a = color.a * static_cast<float>(hits) / 16.f;
        math::Color& d = pixels_[Index(x, y)];
        d = {d.r + (color.r - d.r) * a, d.g + (color.g - d.g) * a, d.b + (color.b - d.b) * a, 1.f};
      }
    }
  }

  // Takes the cross product of each edge with the point: its sign tells the side the point lies
  // on. Inside a convex polygon the signs agree whichever way the points wind, so one positive and
  // one negative settle it as outside. Zero counts as neither, which puts points on an edge
  // inside. A concave outline would lose parts of its area.
  static bool InsideConvex(std::initializer_list<Point> points, float x, float y) {
    bool positive = false, negative = false;
    for (const Point* p = points.begin(); p != points.end(); ++p) {
      const Point& a = *p;
      // The last point is joined to the first, which closes the outline.
      const Point& b = p + 1 != points.end() ? p[1] : *points.begin();
      const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
      positive |= cross > 0.f;
      negative |= cross < 0.f;
      if (positive && negative) return false;
    }
    return true;
  }

  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(t_.width) + static_cast<std::size_t>(x);
  }

  // One buffer for every canvas of the thread: a clip drawn frame after frame allocates once.
  static std::vector<math::Color>& Buffer() {
    static thread_local std::vector<math::Color> buffer;
    return buffer;
  }

  ui::Texture& t_;
  std::vector<math::Color>& pixels_;
};

math::Color Shade(const math::Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Four parabolic arcs, the first rising to 1 and the others dipping less and less below it. At t =
// 0.5 the second applies: 7.5625 * (0.5 - 0.5455)^2 + 0.75 is about 0.766. The clamp holds the
// result at 1 for any later t.
float OutBounce(float t) {
  t = std::clamp(t, 0.f, 1.f);
  const auto arc = [](float u, float offset, float base) { return 7.5625f * (u - offset) * (u - offset) + base; };
  if (t < 1.f / 2.75f) return arc(t, 0.f, 0.f);
  if (t < 2.f / 2.75f) return arc(t, 1.5f / 2.75f, 0.75f);
  if (t < 2.5f / 2.75f) return arc(t, 2.25f / 2.75f, 0.9375f);
  return arc(t, 2.625f / 2.75f, 0.984375f);
}

// Cubelore: four cubes drop one after another onto an isometric floor and settle.
void DrawCubelore(int frame, int frames, ui::Texture& texture) {
  Canvas canvas(texture);
  canvas.VerticalGradient({0.17f, 0.16f, 0.36f, 1.f}, {0.42f, 0.30f, 0.86f, 1.f});
  const float w = static_cast<float>(canvas.width());
  // Sizes and heights alike derive from the width, so the composition expects a square texture. At
  // 128 pixels an edge is 25.6.
  const float s = w * 0.2f;  // a cube's edge
  const Point origin{w * 0.5f, w * 0.24f};
  // Isometric projection: x runs up to the right, y up to the left and z straight up. At width 128
  // the origin is (64, 30.72), and project(1, 1, 0) gives (64, 56.32), one edge higher, as the
  // sideways parts cancel.
  auto project = [&](float x, float y, float z) {
    return Point{origin.x + (x - y) * s * 0.866f, origin.y + (x + y) * s * 0.5f + z * s};
  };
  // The floor: a 2 x 2 diamond.
  canvas.Polygon({project(-0.2f, -0.2f, 0), project(2.2f, -0.2f, 0), project(2.2f, 2.2f, 0), project(-0.2f, 2.2f, 0)},
                 {0.31f, 0.25f, 0.62f, 1.f});
  struct Cube {
    float x, y, z;
    math::Color color;
  };
  // The order serves twice: as the order of falling and as the painting order, from the far corner
  // (1, 1) to the near one (0, 0). Changing it affects both.
  const std::array<Cube, 4> cubes = {Cube{1, 1, 0, {1.f, 0.48f, 0.27f, 1.f}}, Cube{1, 0, 0, {0.3f, 0.72f, 0.66f, 1.f}},
                                     Cube{0, 1, 0, {1.f, 0.76f, 0.2f, 1.f}}, Cube{0, 0, 0, {0.9f, 0.3f, 0.45f, 1.f}}};
  // Dividing by frames - 1 makes the last frame reach t = 1 exactly; the max keeps a clip of one
  // frame from dividing by zero.
  const float t = static_cast<float>(frame) / static_cast<float>(std::max(1, frames - 1));
  // Back to front, so nearer cubes cover farther ones.
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    // Starts fall at 0.08, 0.25, 0.42 and 0.59 and each drop takes 0.2, so the last cube settles
    // at 0.79. With 36 frames the picture stands still from frame 28 on.
    const float start = 0.08f + 0.17f * static_cast<float>(i);
    if (t < start) continue;
    // drop goes from 1 at the start to 0 at rest, lifting the cube by up to three edges; on each
    // bounce it rises a little again.
    const float drop = 1.f - OutBounce((t - start) / 0.2f);
    const Cube& c = cubes[i];
    const float z = c.z + drop * 3.f;
    const auto p = [&](float dx, float dy, float dz) { return project(c.x + dx, c.y + dy, z + dz); };
    // Just the three faces turned to the viewer are drawn: the top brightest, then the right side,
    // then the left. They do not overlap, so their order among themselves is free.
    canvas.Polygon({p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)}, Shade(c.color, 1.1f));
    canvas.Polygon({p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, Shade(c.color, 0.85f));
    canvas.Polygon({p(0, 0, 0), p(0, 1, 0), p(0, 1, 1), p(0, 0, 1)}, Shade(c.color, 0.65f));
  }
}

// Driftway: a little boat drifts over rolling waves under a low sun.
void DrawDriftway(int frame, int frames, ui::Texture& texture) {
  Canvas canvas(texture);
  canvas.VerticalGradient({1.f, 0.74f, 0.52f, 1.f}, {0.36f, 0.66f, 0.9f, 1.f});
  const float w = static_cast<float>(canvas.width());
  // Divides by frames, not frames - 1: the last of 36 frames has t = 35/36, one step short of a
  // full turn, so the waves run on smoothly into frame 0. The boat does not loop; it jumps back to
  // the left.
  const float t = static_cast<float>(frame) / static_cast<float>(std::max(1, frames));
  canvas.Disc({w * 0.72f, w * 0.62f}, w * 0.13f, {1.f, 0.93f, 0.6f, 1.f});
  const float pi2 = 6.2831853f;
  // Height of a wave at x: one and a half periods across the width, moving one whole period
  // leftwards over the clip.
  auto wave = [&](float x, float level, float amplitude, float phase) {
    return level + amplitude * std::sin(x / w * pi2 * 1.5f + phase + t * pi2);
  };
  const std::array<math::Color, 3> colors = {math::Color{0.2f, 0.5f, 0.78f, 1.f}, math::Color{0.15f, 0.42f, 0.7f, 1.f},
                                             math::Color{0.1f, 0.33f, 0.6f, 1.f}};
  // Bands go from back to front, with mean levels at 0.42, 0.30 and 0.18 of the width. Each fills
  // down to the bottom edge, and the next one covers its lower part.
  for (int band = 0; band < 3; ++band) {
    const float level = w * (0.42f - 0.12f * static_cast<float>(band));
    const float phase = static_cast<float>(band) * 1.7f;
    // Columns of quads along the wave down to the bottom edge.
    for (int x = 0; x < canvas.width(); x += 4) {
      const float x0 = static_cast<float>(x), x1 = static_cast<float>(x + 4);
      canvas.Polygon(
          {{x0, 0.f}, {x1, 0.f}, {x1, wave(x1, level, w * 0.03f, phase)}, {x0, wave(x0, level, w * 0.03f, phase)}},
          colors[static_cast<std::size_t>(band)]);
    }
    if (band == 0) {
      // The boat rides the back wave, drifting from left to right.
      const float bx = w * (0.15f + 0.7f * t);
      const float by = wave(bx, level, w * 0.03f, phase);
      canvas.Polygon({{bx - w * 0.11f, by + w * 0.03f},
                      {bx + w * 0.11f, by + w * 0.03f},
                      {bx + w * 0.07f, by - w * 0.02f},
                      {bx - w * 0.07f, by - w * 0.02f}},
                     {0.45f, 0.25f, 0.2f, 1.f});
      canvas.Polygon({{bx, by + w * 0.04f}, {bx, by + w * 0.2f}, {bx + w * 0.09f, by + w * 0.05f}},
                     {1.f, 1.f, 1.f, 1.f});
    }
  }
}

// The closure keeps the frame count beside the function, because VideoClip::draw is passed just
// the frame index. 36 frames at 12 per second last 3 seconds.
std::shared_ptr<VideoClip> MakeClip(std::string name, int frames, void (*draw)(int, int, ui::Texture&)) {
  auto clip = std::make_shared<VideoClip>();
  clip->name = std::move(name);
  clip->width = 128;
  clip->height = 128;
  clip->frameCount = frames;
  clip->framesPerSecond = 12.f;
  clip->draw = [draw, frames](int frame, ui::Texture& into) { draw(frame, frames, into); };
  return clip;
}

}  // namespace

// --- VideoPlayer -----------------------------------------------------------------------------

void VideoPlayer::Clip(std::shared_ptr<const VideoClip> clip) {
  // Replaces the clip and rewinds, but leaves playing_ alone: a running player goes straight on
  // with the new clip.
  clip_ = std::move(clip);
  time_ = 0.f;
  // No real frame has index -1, so ShowFrame(0) below cannot return early. Without this, a new
  // clip set while frame 0 was showing would not mark the texture as changed.
  frame_ = -1;
  // A clip without frames or a draw function is treated like a missing one. So a non-null texture_
  // implies a usable clip_, which Advance and ShowFrame rely on.
  if (clip_ && clip_->frameCount > 0 && clip_->draw) {
    // The picture of the last clip is drawn over when the size fits: cycling allocates nothing.
    if (!texture_ || texture_->width != clip_->width || texture_->height != clip_->height) {
      texture_ = ui::Texture::make(clip_->name, clip_->width, clip_->height);
      sprite_ = std::make_shared<ui::Sprite>();
      // A frame is drawn when a renderer takes the texture up, not when the clip reaches it:
      // headless, or behind a screen that hides the card, nothing is drawn.
      shown_ = std::make_shared<ShownFrame>();
      // Captures the shared ShownFrame and not the player, so a texture that a renderer still
      // holds can be drawn after the player is gone.
      texture_->draw = [shown = shown_](ui::Texture& into) {
        if (shown->clip && shown->clip->draw) shown->clip->draw(shown->frame, into);
      };
    }
    shown_->clip = clip_;
    sprite_->name = clip_->name;
    sprite_->size = {static_cast<float>(texture_->width), static_cast<float>(texture_->height)};
    sprite_->pixelsPerUnit = 100.f;
    sprite_->pivot = sprite_->size * 0.5f;
    sprite_->sourceTexture = texture_;
    ShowFrame(0);
  } else {
    texture_.reset();
    sprite_.reset();
    shown_.reset();
  }
  if (Screen != nullptr) Screen->setSprite(sprite_);
}

void VideoPlayer::Play() { playing_ = true; }

void VideoPlayer::Stop() {
  playing_ = false;
  time_ = 0.f;
  // A missing clip has no texture and so no frame to rewind to.
  if (texture_) ShowFrame(0);
}

void VideoPlayer::update() {
  if (!playing_) return;
  engine::Engine* e = engine();
  // Unscaled time keeps the clip at its own speed when game time is slowed or halted.
  if (e != nullptr) Advance(e->time().unscaledDeltaTime());
}

void VideoPlayer::Advance(float seconds) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative steps.
  if (!playing_ || !(seconds > 0.f)) return;
  const bool drawable = texture_ != nullptr;
  const float length = drawable ? clip_->Length() : MissingClipSeconds;
  time_ += seconds;
  // Time beyond the end is dropped and one call ends at most one clip: a 10-second step on a
  // 3-second clip reports a single end, and the next starts from zero.
  if (time_ >= length) {
    // Ended: the listener usually sets the next clip; otherwise the same one plays again.
    time_ = 0.f;
    // Rewinds before the callback, since the listener may call Stop, Clip and Play on this same
    // player. Returning right after it keeps the old clip's length and frame from being applied to
    // the new one.
    if (drawable) ShowFrame(0);
    if (onEnd_) onEnd_();
    return;
  }
  // 0.5 seconds at 12 per second shows frame 6. The min guards against rounding up to frameCount
  // just before the end.
  if (drawable) ShowFrame(std::min(clip_->frameCount - 1, static_cast<int>(time_ * clip_->framesPerSecond)));
}

void VideoPlayer::ShowFrame(int frame) {
  // Calls within the same clip frame stop here: at 60 updates per second a 12-frame clip changes
  // about every fifth one, and the texture is marked as changed just then.
  if (frame == frame_ || !texture_) return;
  frame_ = frame;
  shown_->frame = frame;
  ++texture_->revision;
}

// --- XpromoView ------------------------------------------------------------------------------

void XpromoView::awake() {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  // The resting pose is read before any animation has moved the card. ShowAnimation and the press
  // effect both work from these values, not from the current ones.
  initialPosition_ = rect.anchoredPosition();
  initialRotation_ = glm::degrees(glm::eulerAngles(sceneObject().localRotation()));
  initialScale_ = sceneObject().localScale();
  // The layout element is looked for on the parent, the slot, and stays null when that has none.
  if (engine::SceneObject* parent = sceneObject().parent()) layoutElement_ = parent->getComponent<ui::LayoutElement>();

  Contexts& contexts = Contexts::sharedInstance();
  static const std::vector<XpromoEntry> none;
  const bool configured = contexts.config().hasServiceConfig();
  if (!configured) Log().Warn("No service configuration: the cross-promotion card has nothing to show");
  const std::string appId = engine() != nullptr ? engine()->device().info().appIdentifier : std::string();
  card_ = std::make_unique<XpromoCard>(configured ? contexts.config().service()->XpromoEntries() : none, appId,
                                       contexts.app().isUserAffectedByGdpr());
  // Each entry's clip, looked up once.
  for (const XpromoEntry& entry : card_->entries()) {
    std::shared_ptr<VideoClip> clip;
    if (engine() != nullptr)
      clip = engine()->resources().load<VideoClip>(entry.VideoClip, engine::Resources::Missing::Quiet);
    if (!clip) Log().Errorf("No video clip \"{}\" for the cross-promotion entry {}", entry.VideoClip, entry.Name);
    // A missing clip is stored as null, not skipped, to keep clips_ and entries() in step: one
    // index serves both.
    clips_.push_back(std::move(clip));
  }
  // The leading :: is needed because the member VideoPlayer hides the class of that name. The
  // callback captures this, so onDestroy has to clear it.
  if (::VideoPlayer* player = VideoPlayer) player->OnLoopPointReached([this] { OnClipEnded(); });
  sceneObject().setActive(false);
}

void XpromoView::onEnable() {
  // card_ is made in awake; before that there is nothing to decide.
  if (!card_) return;
  AppContext& app = Contexts::sharedInstance().app();
  const bool adsDisabled = app.areAdsDisabled();
  // With adverts disabled the slot also gives up its place in the layout; an empty list of entries
  // hides the card but keeps that place.
  if (layoutElement_ != nullptr) layoutElement_->ignoreLayout = adsDisabled;
  // Used when there is no View generator; being static, it carries its sequence on from one show
  // to the next.
  static RandomService fallback(0);
  RandomService& random = RandomService::View ? *RandomService::View : fallback;
  const XpromoCard::Show show = card_->OnShown(adsDisabled, app.isFirstSession(), random);
  if (!show.visible || !show.entry) {
    sceneObject().setActive(false);
    return;
  }
  ShowEntry(*show.entry);
  ShowAnimation(show.animate);
  UiAnimationExtensions::Play(Animations);
}

void XpromoView::onDisable() {
  if (VideoPlayer != nullptr) VideoPlayer->Stop();
  // Stops a fly-in that is still running; the next onEnable sets the starting pose afresh.
  showTween_.kill();
  showTween_ = tween::Sequence();
}

void XpromoView::onDestroy() {
  showTween_.kill();
  if (VideoPlayer != nullptr) VideoPlayer->OnLoopPointReached(nullptr);
}

void XpromoView::onApplicationPause(bool paused) {
  // Carries on from where the clip stood, as Play does not rewind. A hidden card stays stopped.
  if (!paused && VideoPlayer != nullptr && isActiveAndEnabled()) VideoPlayer->Play();
}

void XpromoView::ShowEntry(std::size_t index) {
  if (!card_ || index >= card_->entries().size()) return;
  const XpromoEntry& entry = card_->entries()[index];
  if (Title != nullptr) Title->Text(entry.Name);
  if (VideoPlayer == nullptr) return;
  // Stop and Clip both rewind, and Play is needed because Stop cleared the playing flag. A null
  // clip blanks the picture but still runs for MissingClipSeconds, so the title stays up and the
  // next entry gets its turn.
  VideoPlayer->Stop();
  VideoPlayer->Clip(index < clips_.size() ? clips_[index] : nullptr);
  VideoPlayer->Play();
}

void XpromoView::ShowAnimation(bool animate) {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  showTween_.kill();
  showTween_ = tween::Sequence();
  // The position offset is added to the resting place, whereas the rotation offset below replaces
  // the resting rotation. The offset's z is not used.
  rect.setAnchoredPosition(initialPosition_ + math::Vec2{ShowAnimationPositionOffset.x, ShowAnimationPositionOffset.y});
  sceneObject().setLocalRotation(FromEuler(ShowAnimationRotationOffset));
  if (Group != nullptr) Group->setAlpha(0.f);
  if (!animate) return;  // the first session: placed, transparent, still
  // Move and turn run from 0.15 to 0.95 seconds and the fade from 0.15 to 0.45, so the card is
  // opaque well before it lands. ShowDelay pushes all of it back.
  tween::Sequence sequence = tween::sequence();
  sequence.insert(0.15f, ui::tweenAnchoredPosition(rect, initialPosition_, 0.8f).setEase(tween::Ease::OutExpo));
  sequence.insert(0.15f, ui::tweenLocalRotation(rect, FromEuler(initialRotation_), 0.8f).setEase(tween::Ease::OutExpo));
  if (Group != nullptr) sequence.insert(0.15f, ui::tweenAlpha(*Group, 1.f, 0.3f));
  sequence.setDelay(ShowDelay);
  showTween_ = sequence;
}

void XpromoView::OnClipEnded() {
  if (!card_) return;
  if (auto next = card_->OnClipEnded()) ShowEntry(*next);
}

// Scales from the stored size, so repeated presses do not shrink the card step by step.
void XpromoView::onPointerDown(ui::PointerEventData&) { sceneObject().setLocalScale(initialScale_ * PressedScale); }

void XpromoView::onPointerUp(ui::PointerEventData&) { sceneObject().setLocalScale(initialScale_); }

void XpromoView::onPointerClick(ui::PointerEventData&) {
  if (!card_) return;
  // The callback captures the engine and not this, as the card may be gone when it runs. The
  // pointer is compared with the current engine before it is used, so a late ping does nothing
  // once that engine is no longer current.
  engine::Engine* e = engine();
  // The store page opens when the report's ping has ended, possibly frames later.
  card_->OnClick([e](const std::string& url) {
    if (e != nullptr && engine::Engine::current() == e) e->device().openUrl(url);
  });
}

// An inactive card cannot wake itself, so the slot, a separate object above it, does so.
void XpromoSlot::Show() {
  if (Card != nullptr) Card->sceneObject().setActive(true);
}

// --- clips and the card's template -----------------------------------------------------------

void RegisterXpromoClips(engine::Resources& resources) {
  // The names must equal the VideoClip strings of the configured entries, or awake finds no clip
  // for them.
  resources.registerAsset<VideoClip>("Xpromo/Cubelore", MakeClip("Xpromo/Cubelore", 36, DrawCubelore));
  resources.registerAsset<VideoClip>("Xpromo/Driftway", MakeClip("Xpromo/Driftway", 36, DrawDriftway));
}

XpromoView& BuildXpromoCard(engine::SceneObject& parent, math::Vec2 position) {
  engine::Scene& scene = parent.scene();
  engine::Engine* e = scene.engine();
  // Both anchors are set to the same point, so the size delta is the object's actual size and `at`
  // is its offset from that point.
  auto place = [&scene](engine::SceneObject& under, const char* name, math::Vec2 anchor, math::Vec2 at,
                        math::Vec2 size) -> ui::RectTransform& {
    ui::RectTransform& rect = ui::createUiObject(scene, name, &under);
    rect.setAnchors(anchor, anchor);
    rect.setAnchoredPosition(at);
    rect.setSizeDelta(size);
    return rect;
  };
  // Without a sprite name or an engine the image stays a plain area of `color`.
  auto image = [e](engine::SceneObject& object, const char* sprite, math::Color color, bool sliced) -> ui::Image& {
    auto& img = object.addComponent<ui::Image>();
    if (sliced) img.setType(ui::Image::Type::Sliced);
    if (e != nullptr && sprite != nullptr) img.setSprite(ui::loadSprite(e->resources(), sprite));
    img.setColor(color);
    return img;
  };
  constexpr math::Vec2 kSize{640.f, 210.f};
  ui::RectTransform& slotRect = place(parent, "XpromoSlot", {0.5f, 0.5f}, position, kSize);
  ui::RectTransform& card = place(slotRect.sceneObject(), "Xpromo", {0.5f, 0.5f}, {0.f, 0.f}, kSize);
  engine::SceneObject& root = card.sceneObject();
  auto& group = root.addComponent<ui::CanvasGroup>();
  // The white card catches the taps.
  image(root, "UI/Panel", {1.f, 1.f, 1.f, 1.f}, true);

  // With centred pivots the 182-pixel frame leaves 14 pixels of the 210-pixel card above, below
  // and to the left, and the 166-pixel clip leaves a border of 8 inside it.
  ui::RectTransform& frame = place(root, "ClipFrame", {0.f, 0.5f}, {105.f, 0.f}, {182.f, 182.f});
  // Pictures and text on top of the card take no raycasts; otherwise they would catch taps meant
  // for the card.
  image(frame.sceneObject(), "UI/Panel", {0.18f, 0.16f, 0.24f, 1.f}, true).setRaycastTarget(false);
  ui::RectTransform& screen = place(frame.sceneObject(), "Clip", {0.5f, 0.5f}, {0.f, 0.f}, {166.f, 166.f});
  ui::Image& screenImage = image(screen.sceneObject(), nullptr, {1.f, 1.f, 1.f, 1.f}, false);
  screenImage.setRaycastTarget(false);
  auto& player = screen.sceneObject().addComponent<VideoPlayer>();
  player.Screen = &screenImage;

  ui::RectTransform& titleRect = place(root, "Title", {0.f, 0.5f}, {420.f, 0.f}, {400.f, 150.f});
  titleRect.sceneObject().addComponent<UiElement>();
  auto& text = titleRect.sceneObject().addComponent<ui::Label>();
  text.setFontSize(64.f);
  // The title starts from size 64 and may shrink to 32 to fit a long name into its 400 x 150 box.
  text.setAutoSize(true);
  text.setFontSizeMin(32.f);
  text.setFontSizeMax(64.f);
  text.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  text.setRaycastTarget(false);
  auto& label = titleRect.sceneObject().addComponent<UiLabel>();
  label.Label = &text;
  label.Style = UiLabelStyle::PopupTitle;
  label.IsLocalizable = false;  // an app's name

  // A glint sweeps the card while it shows.
  ui::RectTransform& window = place(root, "Glint", {0.5f, 0.5f}, {0.f, 0.f}, kSize);
  // The tilted stripe is 700 tall, far more than the card, and the mask cuts it off at the card's
  // edges.
  window.sceneObject().addComponent<ui::RectMask>();
  ui::RectTransform& stripe = place(window.sceneObject(), "GlintStripe", {0.f, 1.f}, {0.f, 0.f}, {80.f, 700.f});
  stripe.setLocalRotation(glm::angleAxis(glm::radians(-30.f), math::Vec3(0.f, 0.f, 1.f)));
  image(stripe.sceneObject(), "UI/White", {1.f, 1.f, 1.f, 0.4f}, false).setRaycastTarget(false);
  stripe.sceneObject().setActive(false);
  auto& glint = window.sceneObject().addComponent<UiGlint>();
  glint.GlintStripe = &stripe;

  auto& view = root.addComponent<XpromoView>();
  // onEnable plays these, so the glint starts again with each show.
  view.Animations = {&glint};
  view.VideoPlayer = &player;
  view.Title = &label;
  view.Group = &group;
  // The slot component sits on the card's parent, which stays active while the card is hidden.
  slotRect.sceneObject().addComponent<XpromoSlot>().Card = &view;
  return view;
}
