/*
 * Makes the painted item classes creatable from QML: a single call installs the font fallback,
 * then registers the classes as version 1.0 types of one module.
 */
#include "items/UsrItems.h"

#include "items/FontFallback.h"
#include "items/ItemArrow.h"
#include "items/ItemBaseWindow.h"
#include "items/ItemFloor.h"
#include "items/ItemFloorButton.h"
#include "items/ItemLogo.h"
#include "items/ItemNameplate.h"
#include "items/ItemText.h"
#include "items/ItemTime.h"
#include "items/ItemTouchButton.h"
#include "items/ItemWaterRipple.h"

#include <QtQml>

// Must run before the engine loads a document that imports QtQuick.Usr, since the import fails
// while the module has no registered types.
void register_usr_items()
{
    // Before any item or page draws with the default family.
    FontFallback::install();
    // The order of registration is fixed.
    const char *const uri = "QtQuick.Usr";
    // The last argument is the name QML documents use; here it differs from the class name, so
    // they write ItemBaseWin.
    qmlRegisterType<ItemBaseWindow>(uri, 1, 0, "ItemBaseWin");
    qmlRegisterType<ItemTouchButton>(uri, 1, 0, "ItemTouchButton");
    qmlRegisterType<ItemLogo>(uri, 1, 0, "ItemLogo");
    qmlRegisterType<ItemFloor>(uri, 1, 0, "ItemFloor");
    qmlRegisterType<ItemTime>(uri, 1, 0, "ItemTime");
    qmlRegisterType<ItemNameplate>(uri, 1, 0, "ItemNameplate");
    qmlRegisterType<ItemFloorButton>(uri, 1, 0, "ItemFloorButton");
    qmlRegisterType<ItemText>(uri, 1, 0, "ItemText");
    qmlRegisterType<ItemWaterRipple>(uri, 1, 0, "ItemWaterRipple");
    qmlRegisterType<ItemArrow>(uri, 1, 0, "ItemArrow");
}
