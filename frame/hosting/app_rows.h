#pragma once
// The rows of the main list that hosting, views, modals and the loading overlay fill:
// InitAppCanvasSystem, InitGameCanvasSystem, AsyncLoadingSystem, ModalFeature (Screen,
// Popup, ModalPopup), GameUiFeature, AddViewFromResourcesSystem and GameSwitcherFeature.
class AppSystemsRows;
class Contexts;

void SetHostingRows(AppSystemsRows& rows);

// One Execute and Cleanup of the App unique AppSystems, when it exists: the nested pass of a
// game switch.
void RunAppSystemsPass(Contexts& contexts);
