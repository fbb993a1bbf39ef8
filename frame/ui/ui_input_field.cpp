/*
 * Turns the frame's text edits into changes of the one focused field. A static pointer names that
 * field, so no field stores a focus flag of its own. Each change goes through SetText, which
 * redraws the label, and Enter then calls the listeners with the new text already in place.
 */
#include "frame/ui/ui_input_field.h"

#include "frame/ui/ui_labels.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace {

// The text without control characters (a field holds one line).
std::string Printable(const std::string& typed) {
  std::string out;
  out.reserve(typed.size());
  for (char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so multi-byte UTF-8 characters stay whole.
    if (byte >= 0x20 && byte != 0x7f) out.push_back(c);
  }
  return out;
}

// Drops the last UTF-8 character (its lead byte and continuation bytes).
void EraseLast(std::string& text) {
  while (!text.empty()) {
    // For "a" followed by the bytes C3 A9, the first pass removes A9, a continuation byte; the
    // second removes C3 and stops, leaving "a".
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xc0) != 0x80) return;
  }
}

}  // namespace

UiInputField* UiInputField::focused_ = nullptr;

void UiInputField::SetText(std::string text) {
  text_ = std::move(text);
  Show();
}

bool UiInputField::Enter(std::string text) {
  if (ReadOnly) return false;
  SetText(std::move(text));
  // A copy, so a listener may add or remove listeners while the loop runs.
  const auto snapshot = listeners_;
  for (const auto& [target, listener] : snapshot) listener(text_);
  return true;
}

void UiInputField::RemoveChangeListeners(const void* target) {
  std::erase_if(listeners_, [target](const auto& entry) { return entry.first == target; });
}

bool UiInputField::Focus() {
  if (ReadOnly || !isActiveAndEnabled()) return false;
  if (Focused()) return true;
  // Must come before focused_ changes: Blur returns early for a field without the focus, and the
  // old one would keep its caret.
  if (focused_ != nullptr) focused_->Blur();
  focused_ = this;
  if (engine::Engine* e = engine()) e->input().setTextInputWanted(true);
  Show();
  return true;
}

void UiInputField::Blur() {
  if (!Focused()) return;
  focused_ = nullptr;
  if (engine::Engine* e = engine()) e->input().setTextInputWanted(false);
  Show();
}

void UiInputField::onPointerClick(ui::PointerEventData&) { Focus(); }

void UiInputField::update() {
  if (!Focused()) return;
  engine::Engine* e = engine();
  if (e == nullptr) return;
  const engine::Input& input = e->input();
  const auto* rect = sceneObject().getComponent<ui::RectTransform>();
  for (const engine::PointerEvent& pointer : input.events()) {
    // Presses are checked before the edits, so a press outside discards the typing of the same
    // frame.
    if (pointer.phase == engine::PointerPhase::Down &&
        (rect == nullptr || !rect->containsScreenPoint(pointer.position))) {
      Blur();
      return;
    }
  }
  if (input.textEdits().empty()) return;
  // Edits collect in a copy, so listeners hear one change per frame. A letter typed and erased
  // within one frame calls nobody.
  std::string text = text_;
  bool submitted = false;
  for (const engine::TextEdit& edit : input.textEdits()) {
    if (edit.kind == engine::TextEdit::Kind::Insert) {
      text += Printable(edit.text);
    } else if (edit.kind == engine::TextEdit::Kind::Erase) {
      EraseLast(text);
    } else {
      submitted = true;
      break;  // what comes after enter is not for this field
    }
  }
  if (text != text_) Enter(std::move(text));
  if (submitted) Blur();
}

void UiInputField::Show() {
  if (Label != nullptr) {
    if (Label->Label != nullptr) Label->Label->setRichText(false);  // shown as typed, no markup
    Label->SetText(Focused() ? text_ + "|" : text_);
  }
  if (Placeholder != nullptr) Placeholder->sceneObject().setActive(text_.empty() && !Focused());
}
