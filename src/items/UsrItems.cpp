#include "items/UsrItems.h"

#include "items/ItemBaseWindow.h"
#include "items/ItemText.h"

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
    qmlRegisterType<ItemBaseWindow>(uri, 1, 0, "ItemBaseWin");
    // 2 ItemTouchButton
    // 3 ItemLogo
    // 4 ItemFloor
    // 5 ItemTime
    // 6 ItemNameplate
    // 7 ItemFloorButton
    qmlRegisterType<ItemText>(uri, 1, 0, "ItemText");
    // 9 ItemWaterRipple
    // 10 ItemArrow
}
