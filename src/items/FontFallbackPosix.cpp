#include "items/FontFallback.h"

// fontconfig answers a missing family with the desktop's sans-serif and its
// configured CJK fallback: the pages look as the desktop's other programs do.
QStringList FontFallback::families()
{
    return {};
}
