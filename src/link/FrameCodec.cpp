#include "link/FrameCodec.h"

#include <QVarLengthArray>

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
    // Every frame of an update passes through here: the bytes are written
    // into a buffer of the largest size a frame can take (on the stack for
    // the usual sizes) and the frame made from it in one go.
    QVarLengthArray<char, 256> frame(2 * payload.size() + 4);
    char *out = frame.data();
    const auto put_escaped = [&out](quint8 byte) {
        switch (byte) {
        case 0x1B: *out++ = frame::escape_byte; *out++ = char(0x00); break;
        case 0x80: *out++ = frame::escape_byte; *out++ = char(0xE7); break;
        case 0x81: *out++ = frame::escape_byte; *out++ = char(0xE8); break;
        default: *out++ = char(byte);
        }
    };
    *out++ = frame::start_byte;
    quint8 sum = 0;
    for (char c : payload) {
        sum ^= quint8(c);
        put_escaped(quint8(c));
    }
    put_escaped(sum & 0x7F);
    *out++ = frame::end_byte;
    return QByteArray(frame.constData(), int(out - frame.constData()));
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
