#include "link/FrameCodec.h"

quint8 frame_checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum ^= quint8(c);
    return sum & 0x7F;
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
    body.replace(QByteArray("\x1b\xe7", 2), QByteArray("\x80", 1));
    body.replace(QByteArray("\x1b\xe8", 2), QByteArray("\x81", 1));
    body.replace(QByteArray("\x1b\x00", 2), QByteArray("\x1b", 1));
    return body;
}

bool frame_check(QByteArray &body)
{
    if (body.isEmpty())
        return false;
    const QByteArray payload = body.left(body.size() - 1);
    if (frame_checksum(payload) != quint8(body.back()))
        return false;
    body.chop(1);
    return true;
}
