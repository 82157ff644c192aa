#include "link/FrameCodec.h"

namespace {

quint8 checksum_of(const char *begin, const char *end)
{
    quint8 sum = 0;
    for (const char *c = begin; c != end; ++c)
        sum ^= quint8(*c);
    return sum & 0x7F;
}

}  // namespace

quint8 frame_checksum(const QByteArray &bytes)
{
    return checksum_of(bytes.cbegin(), bytes.cend());
}

QByteArray frame_encode(const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(2 * payload.size() + 4);
    frame.append(frame::start_byte);
    const auto append_escaped = [&frame](char c) {
        switch (quint8(c)) {
        case 0x1B: frame.append(frame::escape_byte).append(char(0x00)); break;
        case 0x80: frame.append(frame::escape_byte).append(char(0xE7)); break;
        case 0x81: frame.append(frame::escape_byte).append(char(0xE8)); break;
        default: frame.append(c);
        }
    };
    for (char c : payload)
        append_escaped(c);
    append_escaped(char(frame_checksum(payload)));
    frame.append(frame::end_byte);
    return frame;
}

QByteArray frame_unescape(QByteArray body)
{
    if (!body.contains(frame::escape_byte))
        return body;
    // Three whole-buffer passes in this order, each left to right without
    // rescanning what it inserted; a 0x1B before any other byte stays as it is.
    body.replace("\x1b\xe7", 2, "\x80", 1);
    body.replace("\x1b\xe8", 2, "\x81", 1);
    body.replace("\x1b\x00", 2, "\x1b", 1);
    return body;
}

bool frame_check(QByteArray &body)
{
    if (body.isEmpty())
        return false;
    // The payload is checked where it lies: no copy of it is made.
    if (checksum_of(body.cbegin(), body.cend() - 1) != quint8(body.back()))
        return false;
    body.chop(1);
    return true;
}
