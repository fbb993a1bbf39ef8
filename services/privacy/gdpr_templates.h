#pragma once
// The looks of the consent views in the Default theme, built from the UI kit: a dimmed
// backdrop, a rounded panel with a title, rows of an answer's text, its switch and its
// details button, form fields, and the buttons. Texts are localisation keys of the template;
// the labels the code fills are left without a key.
namespace engine {
class Resources;
}

// Registers "GdprPopup", "GdprOptOutPopup", "GdprOptOutConfirmationScreen",
// "GdprDetailsPopup", "GdprPrivacyPolicyPopup", "GdprAdvertisingPartnersPopup",
// "GdprAnalyticsPartnersPopup", "GdprAccessDataPopup", "GdprDeleteDataPopup" and
// "GdprFailPopup".
void RegisterGdprTemplates(engine::Resources& resources);
