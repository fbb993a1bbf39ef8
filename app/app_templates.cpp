#include "app/app_templates.h"

#include "app/screens/pause_button.h"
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
  // The app camera keeps its picture fitted to the screen's safe rectangle.
  RegisterAppCameraTemplate(resources, [](engine::SceneObject& root) { root.addComponent<SafeAreaCamera>(); });
  RegisterSkinViewTemplates(resources);
  RegisterSkinScreenTemplates(resources);
  RegisterChestsPopupTemplate(resources);
  RegisterCurrencyViewTemplates(resources);
  RegisterNoAdsPopupTemplate(resources);
  RegisterScreenTemplates(resources);
  RegisterGdprTemplates(resources);
  RegisterAppRatingPopupTemplate(resources);
  RegisterXpromoClips(resources);
  RegisterCanvasTemplates(resources);
  PuzzleTemplates::Register(resources);
  // The in-level HUD holds the app's pause button.
  LevelTemplates::PauseButtonMaker = [](engine::SceneObject& hud) { AddPauseButton(hud); };
  LevelTemplates::Register(resources);
}
