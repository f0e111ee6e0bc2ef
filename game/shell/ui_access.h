#pragma once
// Small accessors for the widgets the controllers drive. Each does
// nothing (or reads "") when the object is empty or lacks the widget, so one
// missing reference in a scene never stops the rest of a handler.

#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace ui_access {

// The text of an input field, else of a label; "" when it has neither.
inline std::string TextOf(engine::Obj object) {
  if (!object) return "";
  if (auto field = object.GetComponent<engine::InputField>()) return field->text;
  if (auto label = object.GetComponent<engine::Label>()) return label->text;
  return "";
}

// Sets the text of a label (or of an input field when there is no label).
inline void SetText(engine::Obj object, const std::string& text) {
  if (!object) return;
  if (auto label = object.GetComponent<engine::Label>()) {
    label->text = text;
  } else if (auto field = object.GetComponent<engine::InputField>()) {
    field->SetTextWithoutNotify(text);
  }
}

// Makes a button (or input field) take input or not.
inline void SetInteractable(engine::Obj object, bool interactable) {
  if (!object) return;
  if (auto button = object.GetComponent<engine::Button>()) button->interactable = interactable;
  if (auto field = object.GetComponent<engine::InputField>()) field->interactable = interactable;
}

// Shows or hides an object that may be missing.
inline void SetShown(engine::Obj object, bool shown) {
  if (object) object.SetShown(shown);
}

// Puts `sprite` into an image, or its texture into a raw image.
inline void ShowPicture(engine::Obj object, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!object || !sprite) return;
  if (auto image = object.GetComponent<engine::Image>()) {
    image->sprite = sprite;
  } else if (auto raw = object.GetComponent<engine::RawImage>()) {
    raw->texture = sprite->texture;
  }
}

// Puts `texture` into a raw image, or into an image's sprite.
inline void ShowTexture(engine::Obj object, const std::shared_ptr<engine::Texture>& texture) {
  if (!object || !texture) return;
  if (auto raw = object.GetComponent<engine::RawImage>()) {
    raw->texture = texture;
  } else if (auto image = object.GetComponent<engine::Image>()) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = texture;
    sprite->name = texture->name;
    image->sprite = sprite;
  }
}

}  // namespace ui_access
