/*
 * Builds the widget trees for the progress skin, the won-skin icon and the tile background, and
 * connects the first to its rules. Build lays out the parts and stores pointers to them in the
 * view's public fields. Setup then creates a controller and hands it a Look, a set of functions
 * that change those parts, while button clicks travel the other way, from the view into the
 * controller. Build must come before Setup, and Setup before Show has anything to play. Running
 * tweens are held by the view so that they can be stopped with it.
 */
#include "meta/skins/skin_views.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/audio/audio_requests.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_palette.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_tiles.h"
#include "meta/skins/skin_ui_parts.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <algorithm>
#include <cmath>

namespace {

// The boxes placed through here share the middle point {0.5, 0.5}, so positions count from the
// centre: the choice buttons at x -210 and 210 mirror each other.
ui::RectTransform& Child(engine::SceneObject& parent, const char* name, math::Vec2 position, math::Vec2 size) {
  return UiBuild::Place(parent, name, {0.5f, 0.5f}, position, size);
}

// Raycasts are off, so these pictures do not catch taps. The sprite starts as null and may be set
// later, as the icons do.
ui::Image& ImageOn(ui::RectTransform& rt, math::Color color) {
  return UiBuild::Picture(rt, nullptr, color, /*sliced=*/false, /*raycast=*/false);
}

// A caption centred over `parent`, `inset` in from its left and right edges (and moved by
// `shift`), on one line that shrinks (to half its size) where a language's text is longer.
ui::Label& CaptionOn(engine::SceneObject& parent, const char* name, float inset, float size, math::Color color,
                     math::Vec2 shift = {0.f, 0.f}) {
  ui::RectTransform& rt = UiBuild::Stretch(parent, name);
  // The shift goes into both offsets, so the box moves without changing width: inset 26 and shift
  // 3 give 29 on the left and -23 on the right, still 52 in total.
  rt.setOffsetMin({inset + shift.x, shift.y});
  rt.setOffsetMax({-inset + shift.x, shift.y});
  ui::Label& label = UiBuild::Text(rt, size, color);
  label.setAutoSize(true);
  label.setFontSizeMax(size);
  label.setFontSizeMin(size * 0.5f);
  label.setWordWrap(false);
  return label;
}

// Writes the caption's address through `label` without a check, so the caller must pass a valid
// pointer. The caption has 400 - 2 * 16 = 368 units before it starts to shrink.
ui::Button& ButtonAt(engine::SceneObject& parent, const char* name, math::Vec2 position, math::Color color,
                     ui::Label** label) {
  ui::RectTransform& rt = Child(parent, name, position, {400.f, 110.f});
  auto& image = rt.sceneObject().addComponent<ui::Image>();
  image.setColor(color);
  auto& button = rt.sceneObject().addComponent<ui::Button>();
  *label = &CaptionOn(rt.sceneObject(), "Label", 16.f, 40.f, math::Color::white());
  return button;
}

void SetActive(engine::SceneObject* object, bool active) {
  if (object) object->setActive(active);
}

// Null when there are no contexts or no localization is set yet. Callers must handle that: the
// percentage falls back to plain digits, and the lose button keeps the text it had.
const Localization* ViewTexts(Contexts* contexts) {
  if (!contexts || !contexts->app().hasLocalization()) return nullptr;
  return contexts->app().localization().value.get();
}

}  // namespace

// --- SkinProgressView ------------------------------------------------------------------------

SkinProgressView& SkinProgressView::Build(engine::SceneObject& parent) {
  ui::RectTransform& root = Child(parent, TemplateName, {0.f, 0.f}, {640.f, 520.f});
  auto& view = root.sceneObject().addComponent<SkinProgressView>();

  ui::RectTransform& group = Child(root.sceneObject(), "ImageGroup", {0.f, 130.f}, {240.f, 240.f});
  view.ImageGroup = &group;
  // The flare is 300 wide against the icon's 240, so it reaches 30 units past the icon on each
  // side. Both sit in ImageGroup and therefore scale together when the group does.
  ui::RectTransform& flare = Child(group.sceneObject(), "Flare", {0.f, 0.f}, {300.f, 300.f});
  ImageOn(flare, {1.f, 0.92f, 0.55f, 0.45f});
  view.Flare = &flare.sceneObject();
  ui::RectTransform& icon = Child(group.sceneObject(), "Icon", {0.f, 0.f}, {240.f, 240.f});
  view.Icon = &ImageOn(icon, math::Color::white());
  view.Icon->setPreserveAspect(true);

  // A rounded track with a rounded fill a little inside it, like the rest of the popup's
  // controls; the fill keeps its rounded ends at every amount.
  ui::RectTransform& frame = Child(root.sceneObject(), "Frame", {0.f, -40.f}, {520.f, 64.f});
  view.Frame = &UiBuild::Picture(frame, SkinUiParts::Sprite(root.sceneObject(), "UI/RoundedRect"),
                                 {0.18f, 0.2f, 0.3f, 1.f}, /*sliced=*/true, /*raycast=*/false);
  ui::RectTransform& fill = UiBuild::Stretch(frame.sceneObject(), "Fill", 6.f);
  view.Fill = &UiBuild::Picture(fill, SkinUiParts::Sprite(root.sceneObject(), "UI/RoundedRect"),
                                {1.f, 0.72f, 0.2f, 1.f}, /*sliced=*/false, /*raycast=*/false);
  // Filled mode makes the amount, 0 to 1, decide how much of the picture's width is shown;
  // showProgress relies on this instead of resizing the rectangle.
  view.Fill->setType(ui::Image::Type::Filled);
  view.Fill->setFillMethod(ui::Image::FillMethod::Horizontal);
  view.Fill->setFillAmount(0.f);
  // The label, scaled and faded as one with its dark outline (eight copies around it), so the
  // white text reads on the dark track and on the bright fill alike. Inset by a twentieth of
  // the bar on each side: the unlocked label's punch to 1.1 stays on it.
  ui::RectTransform& caption = UiBuild::Stretch(frame.sceneObject(), "ProgressCaption");
  view.ProgressCaption = &caption;
  view.ProgressTextCanvasGroup = &caption.sceneObject().addComponent<ui::CanvasGroup>();
  constexpr float kOutline = 3.f;
  for (int i = 0; i < 8; ++i) {
    // For i = 1 the shift is about {2.12, 2.12} and for i = 2 about {0, 3}, so the copies lie on a
    // circle of radius 3 around the label.
    const float angle = static_cast<float>(i) * 0.785398f;  // every 45 degrees
    view.ProgressOutline.push_back(&CaptionOn(caption.sceneObject(), "Outline", 26.f, 40.f, UiPalette::kInk,
                                              {kOutline * std::cos(angle), kOutline * std::sin(angle)}));
  }
  // Added after its copies so that the white text lies over them. The box is 520 - 2 * 26 = 468
  // wide, and 468 * 1.1 = 514.8 still fits the bar's 520.
  view.ProgressText = &CaptionOn(caption.sceneObject(), "ProgressText", 26.f, 40.f, math::Color::white());

  // Two wide buttons side by side, as wide as the popup allows: a skin's name in the longer
  // languages keeps its caption large.
  ui::RectTransform& choice = Child(root.sceneObject(), "ShowOnComplete", {0.f, -180.f}, {820.f, 120.f});
  view.ShowOnComplete = &choice.sceneObject().addComponent<ui::CanvasGroup>();
  view.GetSkinButton =
      &ButtonAt(choice.sceneObject(), "GetSkinButton", {-210.f, 0.f}, {0.3f, 0.75f, 0.35f, 1.f}, &view.ButtonLabel);
  ui::Label* loseLabel = nullptr;
  view.LoseSkinButton =
      &ButtonAt(choice.sceneObject(), "LoseSkinButton", {210.f, 0.f}, {0.55f, 0.58f, 0.66f, 1.f}, &loseLabel);
  // The text key stands in as the caption until Setup has a localization to replace it with.
  loseLabel->setText(std::string(Localization::KeySkinProgressLoseButton));
  view.LoseButtonLabel = loseLabel;
  // These two effects run as a pair; setButtonsInteractable switches them together with the
  // buttons.
  view.GetSkinAnimations = {&view.GetSkinButton->sceneObject().addComponent<UiPulse>(),
                            &SkinUiParts::Glint(view.GetSkinButton->sceneObject())};
  SetActive(&choice.sceneObject(), false);
  SetActive(view.Flare, false);
  return view;
}

// Can be called again on the same view. Old tweens are stopped before the controller is replaced,
// because the bar's tween holds functions which the previous controller passed in. The
// controller's own Setup comes last, when the contexts, the look and the buttons are all in place.
void SkinProgressView::Setup(Contexts& contexts) {
  contexts_ = &contexts;
  KillTweens();
  controller_ = std::make_unique<SkinProgressController>(contexts, MakeLook());
  if (GetSkinButton) {
    // Without the clear, a second Setup would leave two handlers on the button and one tap would
    // call GetSkin twice.
    GetSkinButton->onClick().clear();
    GetSkinButton->onClick().add([this] { controller_->GetSkin(); });
  }
  if (LoseSkinButton) {
    LoseSkinButton->onClick().clear();
    LoseSkinButton->onClick().add([this] { controller_->LoseSkin(); });
    // Set here, while the choice is hidden: a search of its children would find nothing.
    if (const Localization* texts = ViewTexts(contexts_); texts != nullptr && LoseButtonLabel != nullptr)
      LoseButtonLabel->setText(texts->SkinProgressLoseButton());
  }
  controller_->Setup();
}

// Before Setup there is no controller, so onComplete runs at once; a caller that waits for it is
// not left hanging.
void SkinProgressView::Show(float delay, std::function<void()> onComplete) {
  if (!controller_) {
    if (onComplete) onComplete();
    return;
  }
  controller_->Show(delay, std::move(onComplete));
}

// The label and its outline copies must always carry the same text, so change the caption through
// here and not through ProgressText alone.
void SkinProgressView::SetProgressText(const std::string& text) {
  if (ProgressText) ProgressText->setText(text);
  for (ui::Label* outline : ProgressOutline) outline->setText(text);
}

// Effects are only appended elsewhere, so finished ones stay in the list until this runs; that is
// why each handle is tested before it is killed.
void SkinProgressView::KillTweens() {
  if (_progressTween) _progressTween.kill();
  for (auto& t : effects_)
    if (t) t.kill();
  effects_.clear();
}

// The tween callbacks hold a plain pointer to this view, so none of them may run after it is gone.
// The controller is stopped first, while the parts its look refers to still exist.
void SkinProgressView::onDestroy() {
  if (controller_) controller_->Stop();
  KillTweens();
}

// The functions capture `this`, which holds because the view owns the controller that receives
// them. Parts left null are skipped, so a tree without, say, a Flare still works.
SkinProgressController::Look SkinProgressView::MakeLook() {
  SkinProgressController::Look look;
  look.setVisible = [this](bool visible) { sceneObject().setActive(visible); };
  look.setIcon = [this](const std::shared_ptr<const ui::Sprite>& sprite,
                        const std::shared_ptr<const SkinIconMaterial>& material) {
    if (!Icon) return;
    Icon->setSprite(sprite);
    Icon->setColor(material ? material->tint : math::Color::white());
    // showUnlocked grows the icon to 1.1, so a new icon has to start again from 1.
    Icon->rectTransform()->setLocalScale({1.f, 1.f, 1.f});
  };
  look.iconPixels = [this] { return Icon ? IconPixels(*Icon) : 0; };
  look.resetLook = [this] {
    SetActive(Frame ? &Frame->sceneObject() : nullptr, true);
    SetActive(Icon ? &Icon->sceneObject() : nullptr, true);
    SetActive(Fill ? &Fill->sceneObject() : nullptr, true);
    SetActive(Flare, false);
    // Alpha 0 and inactive is the state from which showChoice fades in; hiding the object alone
    // would make the next choice appear at its old opacity.
    if (ShowOnComplete) {
      ShowOnComplete->setAlpha(0.f);
      ShowOnComplete->sceneObject().setActive(false);
    }
    if (ImageGroup) ImageGroup->setLocalScale({1.f, 1.f, 1.f});
  };
  // Progress is a whole percentage: 35 sets the label to the text for 35 and the fill amount to
  // 0.35. With no localization the label reads "35%".
  look.showProgress = [this](int progress) {
    const Localization* texts = ViewTexts(contexts_);
    SetProgressText(texts ? texts->SkinProgressProgressLabel(std::to_string(progress))
                          : std::to_string(progress) + "%");
    if (Fill) Fill->setFillAmount(static_cast<float>(progress) / 100.f);
  };
  look.animateBar = [this](int from, int to, float delay, std::function<void(float)> update,
                           std::function<void()> done) {
    // The tween reads its starting point from barValue_, so this must be set before the tween is
    // made. From 20 to 45, `update` receives the values in between as floats, and `done` follows
    // when the tween completes. The handle is kept so that stopBar can end it early.
    barValue_ = static_cast<float>(from);
    _progressTween = tween::defaultManager()
                         .to<float>([this] { return barValue_; },
                                    [this, update](const float& v) {
                                      barValue_ = v;
                                      update(v);
                                    },
                                    static_cast<float>(to), SkinProgressController::BarDuration)
                         .setDelay(delay)
                         .onComplete(std::move(done));
  };
  look.stopBar = [this](bool complete) {
    if (_progressTween) _progressTween.kill(complete);
  };
  look.playFull = [this] {
    // The full bar stays silent when there is no skin configuration or when it gives no clip.
    if (!contexts_ || !contexts_->config().hasSkinConfig()) return;
    if (auto clip = contexts_->config().skinConfig().value->SkinFull())
      GameAudioContextExtenstion::CreateGameAudio(contexts_->audio(), clip);
  };
  look.setButtonsInteractable = [this](bool interactable) {
    if (GetSkinButton) GetSkinButton->setInteractable(interactable);
    if (LoseSkinButton) LoseSkinButton->setInteractable(interactable);
    UiAnimationExtensions::Toggle(GetSkinAnimations, interactable);
  };
  look.showChoice = [this](const std::string& label) {
    if (ButtonLabel) ButtonLabel->setText(label);
    if (ShowOnComplete) {
      // Switched on before the fade, since resetLook and hideChoice leave it inactive.
      ShowOnComplete->sceneObject().setActive(true);
      effects_.push_back(ui::tweenAlpha(*ShowOnComplete, 1.f, 0.5f));
    }
    // The elastic ease swings past 1.1 before it settles there.
    if (ImageGroup)
      effects_.push_back(ui::tweenLocalScale(*ImageGroup, {1.1f, 1.1f, 1.1f}, 1.f).setEase(tween::Ease::OutElastic));
  };
  // `hidden` may be empty. With no choice group it runs immediately, otherwise after the
  // half-second fade, once the group is inactive.
  look.hideChoice = [this](std::function<void()> hidden) {
    if (!ShowOnComplete) {
      if (hidden) hidden();
      return;
    }
    effects_.push_back(ui::tweenAlpha(*ShowOnComplete, 0.f, 0.5f).onComplete([this, hidden] {
      ShowOnComplete->sceneObject().setActive(false);
      if (hidden) hidden();
    }));
  };
  look.showUnlocked = [this](const std::string& label) {
    SetProgressText(label);
    if (ProgressCaption)
      effects_.push_back(
          ui::tweenLocalScale(*ProgressCaption, {1.1f, 1.1f, 1.1f}, 1.f).setEase(tween::Ease::OutElastic));
    // The icon is scaled inside ImageGroup, so the factors multiply: after showChoice has taken
    // the group to 1.1, the icon ends at 1.1 * 1.1 = 1.21 of its size.
    if (Icon)
      effects_.push_back(
          ui::tweenLocalScale(*Icon->rectTransform(), {1.1f, 1.1f, 1.1f}, 1.f).setEase(tween::Ease::OutElastic));
    SetActive(Flare, true);
  };
  // The text is swapped at the moment when the caption is invisible: half a second out, then half
  // a second in. The second tween is also stored in effects_, so KillTweens reaches whichever half
  // is running. `label` is captured by value because the callback runs after this function has
  // returned.
  look.showLost = [this](const std::string& label) {
    if (!ProgressTextCanvasGroup) return;
    effects_.push_back(ui::tweenAlpha(*ProgressTextCanvasGroup, 0.f, 0.5f).onComplete([this, label] {
      SetProgressText(label);
      effects_.push_back(ui::tweenAlpha(*ProgressTextCanvasGroup, 1.f, 0.5f));
    }));
  };
  return look;
}

// --- SkinRewardView and BackgroundView -----------------------------------------------------------

SkinRewardView& SkinRewardView::Build(engine::SceneObject& parent) {
  ui::RectTransform& root = Child(parent, TemplateName, {0.f, 0.f}, {200.f, 200.f});
  auto& view = root.sceneObject().addComponent<SkinRewardView>();
  // The picture sits on the root itself, so the icon's box is the view's 200 by 200 and the aspect
  // setting keeps other sprite shapes undistorted in it.
  view.Icon = &ImageOn(root, math::Color::white());
  view.Icon->setPreserveAspect(true);
  return view;
}

// Inside this class the name hides the two-argument SetActive helper above.
void SkinRewardView::SetActive(bool active) { sceneObject().setActive(active); }

void SkinRewardView::SetIcon(std::shared_ptr<const ui::Sprite> sprite) {
  if (Icon) Icon->setSprite(std::move(sprite));
}

BackgroundView& BackgroundView::AddTo(ui::Image& image) {
  auto& view = image.sceneObject().addComponent<BackgroundView>();
  view.Image = &image;
  return view;
}

void BackgroundView::start() {
  // No contexts are passed to this view, so it takes the shared ones. If the configuration is not
  // there when start runs, the image keeps its own colour.
  ConfigContext& config = Contexts::sharedInstance().config();
  if (Image && config.hasSkinConfig() && config.skinConfig().value)
    Image->setColor(config.skinConfig().value->TileBackgroundColor());
}

// The object given to each function is the parent: Build adds a child named after the template
// beneath it. Call this before a template is requested by name.
void RegisterSkinViewTemplates(engine::Resources& resources) {
  resources.registerTemplate(SkinProgressView::TemplateName,
                             [](engine::SceneObject& root) { SkinProgressView::Build(root); });
  resources.registerTemplate(SkinRewardView::TemplateName,
                             [](engine::SceneObject& root) { SkinRewardView::Build(root); });
}
