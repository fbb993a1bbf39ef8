#include "app/app_templates.h"

#include "app/screens/screen_templates.h"
#include "frame/modal/canvas_templates.h"
#include "frame/ui/safe_area_camera.h"
#include "frame/view/camera_view.h"
#include "game/levels/level_templates.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "meta/chests/chests_popup_view.h"
#include "meta/currency/currency_views.h"
#include "meta/skins/skin_screen_view.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "services/ads/no_ads_available_popup_view.h"
#include "services/misc/app_rating_popup_view.h"
#include "services/misc/xpromo_view.h"
#include "services/privacy/gdpr_templates.h"

void RegisterAppTemplates(engine::Resources& resources) {
  // Every template of the app, in this order (a later one of the same name would replace an
  // earlier one; no two share a name today):
  // the app camera, which keeps its picture fitted to the screen's safe rectangle;
  RegisterAppCameraTemplate(resources, [](engine::SceneObject& root) { root.addComponent<SafeAreaCamera>(); });
  // the meta layer's skin views, skin screen, chests popup and currency views;
  RegisterSkinViewTemplates(resources);
  RegisterSkinScreenTemplates(resources);
  RegisterChestsPopupTemplate(resources);
  RegisterCurrencyViewTemplates(resources);
  // the no-ads popup and the app's own screens and popups;
  RegisterNoAdsPopupTemplate(resources);
  RegisterScreenTemplates(resources);
  // the consent popups, the rating popup, the cross-promotion clips, the canvases;
  RegisterGdprTemplates(resources);
  RegisterAppRatingPopupTemplate(resources);
  RegisterXpromoClips(resources);
  RegisterCanvasTemplates(resources);
  // the hosted game's puzzle and level views (the run installs the HUD's pause button before
  // this, with its other statics).
  PuzzleTemplates::Register(resources);
  LevelTemplates::Register(resources);
}
