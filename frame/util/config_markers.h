#pragma once
// Markers read by the configuration generator. They carry no behaviour at run time; a
// configuration interface or property names one of them (for example as a base or a
// static member) to say how its implementation is produced.
#include <string>
#include <utility>

namespace Velmar {

// The interface is served by a view-template object.
struct TemplateConfigAttribute {};
// The interface is served by a configuration asset.
struct AssetConfigAttribute {};
// Remote configuration may override the property (key section.name).
struct RemoteConfigValueAttribute {};
// The first property of a group of settings; Header is the group's heading.
struct ConfigHeaderAttribute {
  std::string Header;
  explicit ConfigHeaderAttribute(std::string header) : Header(std::move(header)) {}
};
// The generator leaves the property to hand-written code.
struct ImplementManuallyAttribute {};

}  // namespace Velmar
