/*
 * Turns property names into small integer ids and keeps per-renderer overrides as a short list of
 * id and vector pairs. The name table is shared by the whole process and guarded by a mutex, while
 * materials and property blocks take no lock of their own. Ids follow the order in which names are
 * first asked for, so they can differ between runs.
 */
#include "platform/render/material.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// An id is the index of its name in `names`, and `ids` maps back; both grow together under the
// mutex and nothing is removed, so ids stay valid.
struct PropertyTable {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

PropertyTable& table() {
  static PropertyTable t;
  return t;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  PropertyTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(std::string(name));
  if (it != t.ids.end()) return it->second;
  // Taken before the append: the first name gets 0, the next 1.
  const int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string Shader::PropertyName(int id) {
  PropertyTable& t = table();
  std::lock_guard lock(t.mutex);
  // Returns a copy made under the lock, since a later append may move the strings.
  return id >= 0 && static_cast<size_t>(id) < t.names.size() ? t.names[static_cast<size_t>(id)] : std::string();
}

int ShaderProperties::BaseColor() {
  // The static keeps the id, so later calls skip the table's lock and lookup.
  static const int id = Shader::PropertyToID("_BaseColor");
  return id;
}
int ShaderProperties::BoundsOcclusionCap() {
  static const int id = Shader::PropertyToID("_BoundsOcclusionCap");
  return id;
}
int ShaderProperties::BoundsOcclusionDistance() {
  static const int id = Shader::PropertyToID("_BoundsOcclusionDistance");
  return id;
}
int ShaderProperties::BoundsMin() {
  static const int id = Shader::PropertyToID("_BoundsMin");
  return id;
}
int ShaderProperties::BoundsMax() {
  static const int id = Shader::PropertyToID("_BoundsMax");
  return id;
}

std::shared_ptr<Material> Material::Lit(const math::Color& color, std::string name) {
  return std::make_shared<Material>(std::move(name), ShaderKind::Lit, color);
}

std::shared_ptr<Material> Material::Unlit(const math::Color& color, std::string name) {
  return std::make_shared<Material>(std::move(name), ShaderKind::Unlit, color);
}

void Material::setSmoothness(float s) {
  // std::clamp would let NaN through; the previous smoothness stays.
  if (!std::isfinite(s)) {
    logWarning("Material \"{}\": smoothness {} ignored", name_, s);
    return;
  }
  smoothness_ = std::clamp(s, 0.f, 1.f);
}

// Overwriting in place keeps one entry per id. New ids go at the end, so blocks filled in a
// different order compare unequal.
void MaterialPropertyBlock::set(int id, const math::Vec4& v) {
  for (auto& [key, value] : values_) {
    if (key == id) {
      value = v;
      return;
    }
  }
  values_.emplace_back(id, v);
}

// The pointer holds until the block is next changed, as an append may reallocate.
const math::Vec4* MaterialPropertyBlock::find(int id) const {
  for (const auto& [key, value] : values_)
    if (key == id) return &value;
  return nullptr;
}

math::Color MaterialPropertyBlock::GetColor(int id, const math::Color& fallback) const {
  const math::Vec4* v = find(id);
  return v ? math::Color(v->x, v->y, v->z, v->w) : fallback;
}

float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
  const math::Vec4* v = find(id);
  // SetFloat stores its value in x; a colour read this way gives its red.
  return v ? v->x : fallback;
}

math::Vec4 MaterialPropertyBlock::GetVector(int id, const math::Vec4& fallback) const {
  const math::Vec4* v = find(id);
  return v ? *v : fallback;
}

}  // namespace engine
