#include "items/FontFallback.h"

#include "items/ItemBase.h"

#include <QFont>

void FontFallback::install()
{
    const QStringList stand_ins = families();
    if (!stand_ins.isEmpty())
        QFont::insertSubstitutions(ItemBase::default_font_family(), stand_ins);
}
