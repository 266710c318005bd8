/*
 * Registers the assets resource once, however many times loadAppResources runs.
 */
#include "app/app_resources.h"

#include <QtGlobal>

static void initAssets() { Q_INIT_RESOURCE(assets); }

void loadAppResources()
{
    static const bool loaded = [] {
        initAssets();
        return true;
    }();
    Q_UNUSED(loaded);
}
