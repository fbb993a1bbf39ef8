#pragma once
// A one-line text entry of a form. Its text changes by SetText (code) or Enter (the user;
// refused when read-only); change listeners hear every change the user makes. The text is
// shown in Label, or Placeholder's text while it is empty and the field has no focus.
//
// Typing: a tap on the field gives it the keyboard focus (one field at a time; never a
// read-only one), and the focused field asks the input for typing and applies the frame's
// text edits in order: inserted text (control characters dropped), erasing the last
// character (a whole UTF-8 character), enter. Enter, a press outside the field, or the field
// going inactive drops the focus. A caret ("|") follows the text while focused. The text is
// never logged: it may be an e-mail address. Main thread only.
#include "platform/engine/behaviour.h"
#include "platform/ui/events.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class UiLabel;

class UiInputField : public engine::Behaviour, public ui::IPointerClickHandler {
 public:
  using Listener = std::function<void(const std::string& text)>;

  // A field torn down with its scene, without being disabled first, leaves no focus behind.
  ~UiInputField() override {
    if (focused_ == this) focused_ = nullptr;
  }

  UiLabel* Label = nullptr;
  UiLabel* Placeholder = nullptr;
  bool ReadOnly = false;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // What the user typed; false when the field is read-only.
  bool Enter(std::string text);
  void AddChangeListener(const void* target, Listener listener) {
    listeners_.emplace_back(target, std::move(listener));
  }
  void RemoveChangeListeners(const void* target);

  bool Focused() const { return focused_ == this; }
  // Takes the keyboard focus from any other field; false for a read-only or inactive field.
  bool Focus();
  void Blur();
  void onPointerClick(ui::PointerEventData& e) override;

 protected:
  void onEnable() override { Show(); }
  void onDisable() override { Blur(); }
  void update() override;

 private:
  void Show();
  static UiInputField* focused_;
  std::string text_;
  std::vector<std::pair<const void*, Listener>> listeners_;
};
