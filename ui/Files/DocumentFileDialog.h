// The window framework's side of the colour documents: their open and save
// dialogs are the framework's file dialog.
#pragma once

// Installs the file dialog of colour documents (the program's start-up calls
// it once).
void UiInstallDocumentFileDialog();
