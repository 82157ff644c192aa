#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The payloads of the update protocol as values: builders of the requests,
// the progress figure and the identity text. No state, no thread, no port.
namespace update_requests {

// Command codes of the payloads the update exchanges with the module.
constexpr quint8 code_query = 0x00;          // identity and version queries
constexpr quint8 code_info = 0x01;           // their answers
constexpr quint8 code_update_step = 0x04;    // an update step request
constexpr quint8 code_update_answer = 0x05;  // its confirmation

// Sub-codes of the update step requests and their confirmations.
constexpr quint8 step_boot_in = 1;
constexpr quint8 step_start = 2;
constexpr quint8 step_packet = 3;
constexpr quint8 step_end = 4;
constexpr quint8 step_reboot = 5;

constexpr int packet_size = 64;    // image bytes in one packet request
constexpr int request_size = 70;   // every step request, padded with zeros
constexpr int identity_size = 12;  // the module's identity bytes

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
