#pragma once
// The button family of the UI kit: UiButton (sprite, colours and label style from the
// theme's button records), UiImageButton and UiRawImageButton (colours from the theme's
// UiImageButton record) and UiBottomUiButton (frame, icon and label colours and a group
// alpha from the theme's BottomUiButton record).
//
// A button responds only while it is interactable, has at least one click listener and its
// UiElement is enabled in the hierarchy. Then a press shows the pressed look (when themeable)
// and plays the record's sound; a release shows the normal look; a click plays the sound
// once more at the record's pitch when that pitch is not 0 (not the bottom button) and runs
// the click listeners in the order they were added.
//
// Main thread only.
#include "entity/app/theme_types.h"
#include "frame/ui/theme_config.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_widgets.h"
#include "platform/ui/events.h"

#include <string>
#include <vector>

class UiLabel;
namespace ui {
class CanvasGroup;
}

// What the four buttons share: the listeners, the responds rule and the pointer handling.
// Self is the type the listeners receive.
template <class Self>
class UiPressable : public engine::Behaviour,
                    public ui::IPointerDownHandler,
                    public ui::IPointerUpHandler,
                    public ui::IPointerClickHandler,
                    public IUiElementDelegate {
 public:
  using Listener = typename UiListeners<Self*>::Call;

  bool IsInteractable = true;

  void AddClickListener(const void* target, std::string method, Listener onClick) {
    onClick_.Add(target, std::move(method), std::move(onClick));
  }
  void RemoveClickListener(const void* target, std::string_view method) { onClick_.Remove(target, method); }
  void RemoveAllClickListeners() { onClick_.Clear(); }
  std::size_t ClickListenerCount() const { return onClick_.Count(); }

  bool RespondsToInteraction() {
    return IsInteractable && !onClick_.Empty() && uiElement_.Of(*this).IsEnabledInHierarchy();
  }
  UiElement& Element() { return uiElement_.Of(*this); }

  virtual void UpdateButtonUp() = 0;
  virtual void UpdateButtonDown() = 0;
  virtual void UpdateButtonDisabled() = 0;
  virtual void UpdateState() {
    UiElement& element = Element();
    if (!element.IsThemeable) return;
    if (element.IsEnabledInHierarchy()) {
      UpdateButtonUp();
    } else {
      UpdateButtonDisabled();
    }
  }

  void onPointerDown(ui::PointerEventData&) override {
    if (!RespondsToInteraction()) return;
    if (Element().IsThemeable) UpdateButtonDown();
    PlayPressSound();
  }
  void onPointerUp(ui::PointerEventData&) override {
    if (RespondsToInteraction() && Element().IsThemeable) UpdateButtonUp();
  }
  void onPointerClick(ui::PointerEventData&) override {
    if (!RespondsToInteraction()) return;
    PlayClickSound();
    onClick_.Invoke(static_cast<Self*>(this));
  }
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void onEnable() override { UpdateState(); }
  virtual void PlayPressSound() = 0;
  virtual void PlayClickSound() = 0;
  // The pitched second sound of a click, when the record's pitch is not 0.
  void PlayPitched(const ThemeSound& sound, float pitch);
  void PlayPlain(const ThemeSound& sound);
  // A hit area catches pointer events without being seen.
  static void HideHitArea(UiImage* hitArea) {
    if (hitArea != nullptr) hitArea->Color({0.f, 0.f, 0.f, 0.f});
  }

  UiListeners<Self*> onClick_;
  UiElementRef uiElement_;
};

class UiButtonBase : public UiPressable<UiButtonBase> {
 public:
  using UiButtonBaseDelegate = Listener;
  // Played while the button is enabled in the hierarchy, stopped otherwise.
  std::vector<UiAnimation*> Animations;

  void UpdateState() override;
};

class UiButton : public UiButtonBase {
 public:
  UiLabel* Label = nullptr;
  UiImage* Image = nullptr;
  UiButtonStyle Style = UiButtonStyle::Button;

  const UiButtonStyleContent& GetStyleContent(UiButtonStyle style);
  const std::string& LocalizeTextKey() const;
  void LocalizeTextKey(std::string key);
  std::string Text() const;
  void Text(const std::string& text);

  void UpdateButtonUp() override { ApplyLook(&UiButtonStyleContent::UpColor); }
  void UpdateButtonDown() override { ApplyLook(&UiButtonStyleContent::DownColor); }
  void UpdateButtonDisabled() override { ApplyLook(&UiButtonStyleContent::DisabledColor); }

 protected:
  void PlayPressSound() override { PlayPlain(GetStyleContent(Style).Sound); }
  void PlayClickSound() override { PlayPitched(GetStyleContent(Style).Sound, GetStyleContent(Style).Pitch); }

 private:
  void ApplyLook(math::Color UiButtonStyleContent::*color);
};

// A button tinted with the theme's UiImageButton colours; its hit area is made invisible
// when the object is created. ImageT is UiImage or UiRawImage.
template <class Base, class ImageT>
class UiTintedButton : public Base {
 public:
  ImageT* Image = nullptr;
  UiImage* HitArea = nullptr;
  UiImageButtonStyle Style = UiImageButtonStyle::Ui;

  // Always the theme's UiImageButton record.
  const UiImageButtonStyleContent& GetStyleContent(UiImageButtonStyle style) {
    return ImageButtonStyleOf(this->Element().Theme(), style);
  }
  void UpdateButtonUp() override { ApplyColor(&UiImageButtonStyleContent::UpColor); }
  void UpdateButtonDown() override { ApplyColor(&UiImageButtonStyleContent::DownColor); }
  void UpdateButtonDisabled() override { ApplyColor(&UiImageButtonStyleContent::DisabledColor); }

 protected:
  void awake() override { this->HideHitArea(HitArea); }
  void PlayPressSound() override { this->PlayPlain(GetStyleContent(Style).Sound); }
  void PlayClickSound() override { this->PlayPitched(GetStyleContent(Style).Sound, GetStyleContent(Style).Pitch); }

 private:
  void ApplyColor(math::Color UiImageButtonStyleContent::*color) {
    if (Image != nullptr) Image->Color(GetStyleContent(Style).*color);
  }
};

class UiImageButton : public UiTintedButton<UiButtonBase, UiImage> {};

class UiRawImageButton : public UiTintedButton<UiPressable<UiRawImageButton>, UiRawImage> {
 public:
  using UiButtonClickDelegate = Listener;
};

class UiBottomUiButton : public UiPressable<UiBottomUiButton> {
 public:
  using UiButtonClickDelegate = Listener;
  UiImage* Frame = nullptr;
  UiImage* Icon = nullptr;
  UiImage* HitArea = nullptr;
  UiLabel* Label = nullptr;
  ui::CanvasGroup* CanvasGroup = nullptr;
  UiBottomUiButtonStyle Style = UiBottomUiButtonStyle::BottomUiButton;

  const UiBottomUiButtonStyleContent& GetStyleContent(UiBottomUiButtonStyle style);
  const std::string& LocalizeTextKey() const;
  void LocalizeTextKey(std::string key);
  std::string Text() const;
  void Text(const std::string& text);

  void UpdateButtonUp() override { ApplyLook(1.f); }
  void UpdateButtonDown() override { ApplyLook(GetStyleContent(Style).AlphaOnPress); }
  void UpdateButtonDisabled() override { ApplyLook(GetStyleContent(Style).AlphaOnDisable); }

 protected:
  void awake() override { HideHitArea(HitArea); }
  void PlayPressSound() override { PlayPlain(GetStyleContent(Style).Sound); }
  // The bottom button sounds only on press.
  void PlayClickSound() override {}

 private:
  void ApplyLook(float alpha);
};
