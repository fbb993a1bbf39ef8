/*
 * Applies theme records to buttons and plays their sounds. Pointer events and state changes come
 * in through UiPressable, which picks the up, down or disabled look; ApplyLook then reads the
 * record for the current Style and writes it to the parts that are set. Parts are optional: a null
 * one is skipped, and without a label the text setters do nothing and the getters return an empty
 * string.
 */
#include "frame/ui/ui_buttons.h"

#include "frame/ui/theme_config.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_sound.h"
#include "platform/ui/canvas.h"

template <class Self>
void UiPressable<Self>::PlayPlain(const ThemeSound& sound) {
  UiFeedback::PlaySound(engine(), sound);
}

template <class Self>
void UiPressable<Self>::PlayPitched(const ThemeSound& sound, float pitch) {
  if (pitch != 0.f) UiFeedback::PlaySound(engine(), sound, pitch);
}

// The two sound methods are defined in this source file, so a new Self needs its own instantiation
// here or linking fails. UiImageButton is covered by UiButtonBase.
template class UiPressable<UiButtonBase>;
template class UiPressable<UiRawImageButton>;
template class UiPressable<UiBottomUiButton>;

void UiButtonBase::UpdateState() {
  // Frequent calls do not restart running animations, as UiAnimation::Toggle returns early when
  // the playing state already matches.
  UiPressable<UiButtonBase>::UpdateState();
  // The animations follow the enabled state whether or not the look is themed.
  UiAnimationExtensions::Toggle(Animations, Element().IsEnabledInHierarchy());
}

// --- UiButton --------------------------------------------------------------------------------

const UiButtonStyleContent& UiButton::GetStyleContent(UiButtonStyle style) {
  return ButtonStyleOf(Element().Theme(), style);
}

void UiButton::ApplyLook(math::Color UiButtonStyleContent::*color) {
  // The member pointer picks only the colour; sprite and label style are the same for all three
  // looks.
  const UiButtonStyleContent& record = GetStyleContent(Style);
  if (Image != nullptr) {
    Image->Sprite(record.Sprite);
    Image->Color(record.*color);
  }
  // The label shows the style at its own next refresh.
  if (Label != nullptr) Label->Style = record.LabelStyle;
}

namespace {
// LocalizeTextKey returns a reference, so the case without a label needs a string that outlives
// the call.
const std::string kNoKey;
}

const std::string& UiButton::LocalizeTextKey() const { return Label != nullptr ? Label->LocalizeTextKey() : kNoKey; }
void UiButton::LocalizeTextKey(std::string key) {
  if (Label != nullptr) Label->LocalizeTextKey(std::move(key));
}
std::string UiButton::Text() const { return Label != nullptr ? Label->Text() : std::string(); }
void UiButton::Text(const std::string& text) {
  if (Label != nullptr) Label->Text(text);
}

// --- UiBottomUiButton ------------------------------------------------------------------------

const UiBottomUiButtonStyleContent& UiBottomUiButton::GetStyleContent(UiBottomUiButtonStyle style) {
  return BottomUiButtonStyleOf(Element().Theme(), style);
}

void UiBottomUiButton::ApplyLook(float alpha) {
  const UiBottomUiButtonStyleContent& record = GetStyleContent(Style);
  if (Frame != nullptr) Frame->Color(record.BorderColor);
  if (Icon != nullptr) Icon->Color(record.IconColor);
  if (Label != nullptr) Label->Color(record.LabelColor);
  // The three looks differ only in this alpha: 1 when up, AlphaOnPress when down, AlphaOnDisable
  // when disabled.
  if (CanvasGroup != nullptr) CanvasGroup->setAlpha(alpha);
}

const std::string& UiBottomUiButton::LocalizeTextKey() const {
  return Label != nullptr ? Label->LocalizeTextKey() : kNoKey;
}
void UiBottomUiButton::LocalizeTextKey(std::string key) {
  if (Label != nullptr) Label->LocalizeTextKey(std::move(key));
}
std::string UiBottomUiButton::Text() const { return Label != nullptr ? Label->Text() : std::string(); }
void UiBottomUiButton::Text(const std::string& text) {
  if (Label != nullptr) Label->Text(text);
}
