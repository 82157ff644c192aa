#include "firmware/InfoAnswer.h"

#include "firmware/ProtocolCodes.h"
#include "firmware/VersionBlock.h"

InfoAnswer::Kind InfoAnswer::kind(const QByteArray &data, const QByteArray &identity)
{
    const VersionBlock block(data);
    if (block.is_boot_loader())
        return Kind::boot_loader_block;
    // Too short for a version block: only the identity fits.
    if (data.size() < protocol::info_answer_length)
        return Kind::identity;
    const bool identity_shaped = block.text(1).isEmpty() && (identity.isEmpty() || data.endsWith(identity));
    return identity_shaped ? Kind::identity : Kind::application_block;
}

bool InfoAnswer::answers(quint8 which, const QByteArray &data, const QByteArray &identity)
{
    const Kind found = kind(data, identity);
    switch (which) {
    case protocol::query_identity: return found == Kind::identity;
    case protocol::query_boot_info: return found == Kind::boot_loader_block;
    // Whatever runs answers: a module in its boot loader sends the boot
    // loader's block.
    case protocol::query_application_info: return found != Kind::identity;
    default: return false;
    }
}

const char *InfoAnswer::kind_name(Kind kind)
{
    switch (kind) {
    case Kind::identity: return "identity answer";
    case Kind::boot_loader_block: return "boot loader block";
    case Kind::application_block: return "application block";
    }
    return "";
}

const char *InfoAnswer::query_name(quint8 which)
{
    switch (which) {
    case protocol::query_identity: return "identity query";
    case protocol::query_boot_info: return "boot loader version query";
    case protocol::query_application_info: return "version query";
    default: return "query";
    }
}
