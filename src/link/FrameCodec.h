#pragma once

#include <QByteArray>

// The frame format of the serial line. A frame is
//   0x80, escaped(payload + checksum), 0x81
// where the checksum is the XOR of the payload bytes with bit 7 cleared, and
// escaping turns 0x1B, 0x80 and 0x81 into 0x1B 0x00, 0x1B 0xE7 and 0x1B 0xE8.

namespace frame {
constexpr char start_byte = char(0x80);   // opens a frame
constexpr char end_byte = char(0x81);     // closes a frame
constexpr char escape_byte = char(0x1B);  // first byte of a two-byte escape
}  // namespace frame

// XOR of all bytes, masked with 0x7F.
quint8 frame_checksum(const QByteArray &bytes);

// The complete frame for a payload (command code first).
QByteArray frame_encode(const QByteArray &payload);

// Undoes the escaping of a received body (payload plus checksum byte).
QByteArray frame_unescape(QByteArray body);

// Verifies the trailing checksum byte of an unescaped body. On success the
// checksum byte is stripped so that `body` holds the payload; on failure
// `body` is left as it was, checksum byte included.
bool frame_check(QByteArray &body);
