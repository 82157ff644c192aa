#include "items/UsrItems.h"

#include "items/ItemArrow.h"
#include "items/ItemFloor.h"
#include "items/ItemFloorButton.h"
#include "items/ItemLogo.h"
#include "items/ItemNameplate.h"
#include "items/ItemTime.h"
#include "items/ItemTouchButton.h"

#include <QtQml>

void register_usr_items()
{
    // The order of registration is fixed:
    //  1 ItemBaseWin (ItemBaseWindow)   6 ItemNameplate
    //  2 ItemTouchButton                7 ItemFloorButton
    //  3 ItemLogo                       8 ItemText
    //  4 ItemFloor                      9 ItemWaterRipple
    //  5 ItemTime                      10 ItemArrow
    const char *const uri = "QtQuick.Usr";
    qmlRegisterType<ItemTouchButton>(uri, 1, 0, "ItemTouchButton");
    qmlRegisterType<ItemLogo>(uri, 1, 0, "ItemLogo");
    qmlRegisterType<ItemFloor>(uri, 1, 0, "ItemFloor");
    qmlRegisterType<ItemTime>(uri, 1, 0, "ItemTime");
    qmlRegisterType<ItemNameplate>(uri, 1, 0, "ItemNameplate");
    qmlRegisterType<ItemFloorButton>(uri, 1, 0, "ItemFloorButton");
    qmlRegisterType<ItemArrow>(uri, 1, 0, "ItemArrow");
}
