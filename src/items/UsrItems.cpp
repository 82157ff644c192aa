#include "items/UsrItems.h"

#include "items/ItemWaterRipple.h"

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
    qmlRegisterType<ItemWaterRipple>(uri, 1, 0, "ItemWaterRipple");
}
