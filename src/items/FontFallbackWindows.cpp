#include "items/FontFallback.h"

// The same font under the name an English Windows lists it by comes first,
// then the Chinese fonts Windows ships, then the CJK fonts a PC (or the Linux
// host under Wine) may have had installed; Windows' own Latin fonts last,
// where nothing draws Chinese.
QStringList FontFallback::families()
{
    return {QStringLiteral("Microsoft YaHei"),    QStringLiteral("Microsoft YaHei UI"),
            QStringLiteral("DengXian"),           QStringLiteral("SimHei"),
            QStringLiteral("SimSun"),             QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Segoe UI"),           QStringLiteral("Tahoma"),
            QStringLiteral("Arial")};
}
