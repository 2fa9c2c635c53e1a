#pragma once
// Installs what every new document creates with itself: its modeless dialogs and its
// vector layer list, each with no parent window.
void InstallDocumentObjects();
