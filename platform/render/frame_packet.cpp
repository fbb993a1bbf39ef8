/*
 * Resets a packet for reuse: lists empty and lighting returns to its defaults, while width,
 * height, clearColor, renderScale and msaaSamples stay as they were.
 */
#include "platform/render/frame_packet.h"

namespace render {

void FramePacket::clear() {
  cameras.clear();
  meshBatches.clear();
  instances.clear();
  worldVertices.clear();
  worldBatches.clear();
  uiVertices.clear();
  uiBatches.clear();
  textures.clear();
  sheetTextures.clear();
  lighting = Lighting{};
}

}  // namespace render
