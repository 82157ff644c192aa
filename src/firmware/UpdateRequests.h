#pragma once

#include "firmware/ProtocolCodes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The payloads of the update protocol as values: builders of the requests,
// the progress figure and the identity text. No state, no thread, no port.
namespace update_requests {

// The codes, sub-codes and sizes the update uses.
using protocol::code_info;
using protocol::code_query;
using protocol::code_update_answer;
using protocol::code_update_step;
using protocol::identity_size;
using protocol::packet_fill;
using protocol::packet_size;
using protocol::request_size;
using protocol::step_boot_in;
using protocol::step_end;
using protocol::step_packet;
using protocol::step_reboot;
using protocol::step_start;

// A 70-byte update request: 04, step, `data`, zero bytes to the end.
QByteArray step_request(quint8 step, const QByteArray &data);
// 04 01, the identity, check16 of the identity.
QByteArray boot_in_request(const QByteArray &identity);
// 04 02, the image size (32 bits), check16 of the whole image.
QByteArray start_request(const QByteArray &image);
// 04 03, 64 image bytes (0xFF past the end), the packet number (32 bits).
QByteArray packet_request(const QByteArray &bytes, quint32 number);

// Progress of packet `number` for an image of `size` bytes, 0 to 100.
uchar progress(quint32 number, qint64 size);
// Identity bytes as upper-case hex pairs joined by "-".
QString identity_text(const QByteArray &identity);

}  // namespace update_requests
