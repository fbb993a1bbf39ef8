/*
 * Registers one factory per analytics row; each builds its system from the environment passed in
 * when it is called. The lambdas capture nothing, so the table holds no reference to anything
 * local to this function.
 */
#include "services/tracking/tracking_rows.h"

#include "frame/modal/modal_systems.h"
#include "services/tracking/tracking_systems.h"

#include <initializer_list>
#include <memory>

void SetTrackingRows(AppSystemsRows& rows) {
  rows.Set(AppRow::InitTrackingSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<InitTrackingSystem>(env);
  });
  rows.Set(AppRow::TrackingConsentSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<TrackingConsentSystem>(env);
  });
  rows.Set(AppRow::ModalFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // The screen tracking is handed to the modal feature instead of getting its own row. The list
    // type is spelled out because make_shared cannot deduce a bare braced list.
    return std::make_shared<ModalFeature>(
        env.contexts,
        std::initializer_list<ModalCategory>{ModalCategory::Screen, ModalCategory::Popup, ModalCategory::ModalPopup},
        std::make_shared<TrackTopModalSystem>(env.contexts));
  });
  rows.Set(AppRow::DynamicLinkSystems, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<TrackDynamicLinkSystem>(env.contexts);
  });
  rows.Set(AppRow::NotificationSystems, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<TrackNotificationSystem>(env.contexts);
  });
}
