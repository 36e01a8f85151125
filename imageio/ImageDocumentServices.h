// The image layer's side of the colour documents: picture documents and the
// image export reach image buffers and image files through the operations
// installed here.
#pragma once

// Installs the image operations of colour documents (the program's start-up
// calls it once; tests that open picture documents call it too).
void ImageInstallDocumentImageOps();
