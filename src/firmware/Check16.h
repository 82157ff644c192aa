#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 16-bit cyclic check of the update protocol, shared with the module
// firmware: it guards the image announced by the start request and the
// identity sent with the boot-in request.
namespace check16_constants {
constexpr quint16 start_value = 0xFFFF;  // register before the first byte
constexpr quint16 polynomial = 0xA001;   // applied when the bit shifted out is 0
}  // namespace check16_constants

quint16 check16(const char *data, quint32 length);
quint16 check16(const QByteArray &bytes);
