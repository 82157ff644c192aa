#pragma once

#include <QStringList>

// The families that stand in for the items' and pages' family ("微软雅黑",
// ItemBase::default_font_family) on a system that lacks it. Qt asks the
// system for a family it does not know, and systems answer differently:
// fontconfig on Linux gives the desktop's own sans-serif with its CJK
// fallback, while on Windows Qt takes whatever family of the right style
// comes first. Under Wine that is a mathematics font whose line is four
// times its size, so every text fitted to its box came out a fraction of
// the size it should be. The list, one per system, names fonts that draw
// Latin letters and Chinese alike at ordinary line heights.
class FontFallback
{
public:
    // Makes the default family fall back to families(): a font missing the
    // family itself takes the first of them the system has. Once, before
    // any item or page draws.
    static void install();

    // This system's stand-ins, best first; empty where the system's own
    // answer is a good one.
    static QStringList families();
};
