#pragma once

// Registers the compiled-in images and icons. The resources live in a static
// library, so nothing registers them unless asked; safe to call repeatedly.
void loadAppResources();
