#pragma once
// Materials and per-renderer overrides.
//
// A Material is shared between renderers: a shader kind, a base colour ("_BaseColor"), an
// optional texture and how it blends. A MaterialPropertyBlock holds per-renderer values that
// win over the material's, so one material serves many differently coloured objects; the
// renderer draws equal meshes with equal materials in one instanced call whatever their
// blocks hold.
//
// Properties the lit shader reads from a block: "_BaseColor" (colour),
// "_BoundsOcclusionCap" and "_BoundsOcclusionDistance" (floats), "_BoundsMin" and "_BoundsMax"
// (vectors): the object darkens by up to the cap as it nears the box between min and max,
// over the distance. Other properties are kept and readable but not drawn.
#include "platform/math/math.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {
struct Texture;
}

namespace engine {

class Shader {
 public:
  // The id of a property name: the same name gives the same id for the life of the process.
  static int PropertyToID(std::string_view name);
  static std::string PropertyName(int id);
};

// The ids of the properties the renderer reads.
struct ShaderProperties {
  static int BaseColor();
  static int BoundsOcclusionCap();
  static int BoundsOcclusionDistance();
  static int BoundsMin();
  static int BoundsMax();
};

enum class ShaderKind {
  Lit,    // directional light, ambient and fog
  Unlit,  // the colour as it is, fogged
};

class Material {
 public:
  Material() = default;
  Material(std::string name, ShaderKind shader, const math::Color& color)
      : name_(std::move(name)), shader_(shader), color_(color) {}

  static std::shared_ptr<Material> Lit(const math::Color& color, std::string name = "Lit");
  static std::shared_ptr<Material> Unlit(const math::Color& color, std::string name = "Unlit");

  const std::string& name() const { return name_; }
  ShaderKind shader() const { return shader_; }
  void setShader(ShaderKind s) { shader_ = s; }
  const math::Color& color() const { return color_; }
  void setColor(const math::Color& c) { color_ = c; }
  // 0 (matte) to 1 (glossy): the size and strength of the light's highlight.
  float smoothness() const { return smoothness_; }
  void setSmoothness(float s);
  // Alpha-blended, drawn after the opaque objects, back to front.
  bool transparent() const { return transparent_; }
  void setTransparent(bool v) { transparent_ = v; }

 private:
  std::string name_ = "Material";
  ShaderKind shader_ = ShaderKind::Lit;
  math::Color color_ = math::Color::white();
  float smoothness_ = 0.4f;
  bool transparent_ = false;
};

class MaterialPropertyBlock {
 public:
  void SetColor(int id, const math::Color& c) { set(id, {c.r, c.g, c.b, c.a}); }
  void SetColor(std::string_view name, const math::Color& c) { SetColor(Shader::PropertyToID(name), c); }
  void SetFloat(int id, float v) { set(id, {v, 0.f, 0.f, 0.f}); }
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetVector(int id, const math::Vec4& v) { set(id, v); }
  void SetVector(std::string_view name, const math::Vec4& v) { SetVector(Shader::PropertyToID(name), v); }

  bool HasProperty(int id) const { return find(id) != nullptr; }
  // The value, or the fallback when the block does not hold the property.
  math::Color GetColor(int id, const math::Color& fallback = math::Color::clear()) const;
  float GetFloat(int id, float fallback = 0.f) const;
  math::Vec4 GetVector(int id, const math::Vec4& fallback = math::Vec4(0.f)) const;

  bool isEmpty() const { return values_.empty(); }
  void Clear() { values_.clear(); }

  friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

 private:
  void set(int id, const math::Vec4& v);
  const math::Vec4* find(int id) const;

  std::vector<std::pair<int, math::Vec4>> values_;
};

}  // namespace engine
