/*
 * Picks three numbered texts out of a version block through VersionBlock and decodes them into the
 * strings the update page shows.
 */
#include "iomodule/ModuleVersions.h"

#include "firmware/VersionBlock.h"

namespace {
constexpr int version_text = 2;
constexpr int date_text = 3;
constexpr int hardware_text = 4;
}  // namespace

ModuleVersions::Texts ModuleVersions::Texts::from_block(const QByteArray &block)
{
    const VersionBlock version(block);
    return {QString::fromUtf8(version.text(version_text)), QString::fromUtf8(version.text(date_text)),
            QString::fromUtf8(version.text(hardware_text))};
}
