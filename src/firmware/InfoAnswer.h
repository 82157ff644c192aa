#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a module's answer of code 0x01 is, read from its shape: the identity
// and both version queries are answered with that one code, so only the
// bytes tell which question an answer can belong to.
//   - a boot loader's version block begins "KWQ.BOOT";
//   - an identity answer is shorter than a version block, or has an empty
//     first text and, once the identity is known, ends in it;
//   - anything else is the running application's version block.
// An application's block and an identity answer never pass for each other;
// a boot loader's block answers both version queries of a module in its
// boot loader, and only the order of the answers tells those apart
// (InfoAnswerMatch).
class InfoAnswer
{
public:
    enum class Kind { identity, boot_loader_block, application_block };

    // `data`: the answer's bytes after the code. `identity`: the module's
    // 12 identity bytes, or empty while they are not known.
    static Kind kind(const QByteArray &data, const QByteArray &identity);
    // Whether `data` can answer the query `which` (protocol::query_*).
    static bool answers(quint8 which, const QByteArray &data, const QByteArray &identity);
    // For debug lines: "identity answer", "boot loader block", ...
    static const char *kind_name(Kind kind);
    static const char *query_name(quint8 which);
};
