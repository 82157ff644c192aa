/*
 * Builds each update request as a byte array of one fixed size. The public builders lay out their
 * own fields, with numbers low byte first, and pass them through step_request, which adds the two
 * leading code bytes and the zero padding. The progress and identity helpers stand apart and only
 * prepare values for display.
 */
#include "firmware/UpdateRequests.h"

#include "firmware/Check16.h"

#include <QStringList>
#include <QtEndian>

namespace update_requests {

namespace {

QByteArray little_endian_32(quint32 value)
{
    char bytes[4];
    // The low byte comes first whatever the host's byte order: 0x00010203 becomes 03 02 01 00.
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray little_endian_16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

}  // namespace

QByteArray step_request(quint8 step, const QByteArray &data)
{
    QByteArray request;
    request.reserve(request_size);
    request.append(char(code_update_step)).append(char(step)).append(data);
    // Start carries 2 + 4 + 2 bytes and gets 62 zeros, while a packet's 2 + 64 + 4 bytes fill the
    // request exactly. Longer data gets no padding and is cut on return.
    request.append(QByteArray(request_size - request.size(), '\0'));
    return request.left(request_size);
}

QByteArray boot_in_request(const QByteArray &identity)
{
    return step_request(step_boot_in, identity + little_endian_16(check16(identity)));
}

QByteArray start_request(const QByteArray &image)
{
    return step_request(step_start, little_endian_32(quint32(image.size())) + little_endian_16(check16(image)));
}

QByteArray packet_request(const QByteArray &bytes, quint32 number)
{
    QByteArray packet = bytes.left(packet_size);
    // The fill keeps the packet number at byte 66 of the request even for a short tail: 10 image
    // bytes are followed by 54 fill bytes.
    packet.append(QByteArray(packet_size - packet.size(), packet_fill));
    return step_request(step_packet, packet + little_endian_32(number));
}

uchar progress(quint32 number, qint64 size)
{
    if (size <= 0)
        return 100;
    // Same order of operations as the module's own progress figure; a short
    // image's last packet would otherwise go past 100.
    const double percent = double(quint64(number) * packet_size) / double(size) * 100.0;
    // The limit has to come before the narrowing to uchar, which would wrap larger figures. For a
    // 100-byte image packet 1 gives 64, and packet 2 gives 128, held to 100.
    return uchar(qMin(qint64(percent), qint64(100)));
}

QString identity_text(const QByteArray &identity)
{
    QStringList pairs;
    // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and print
    // as eight digits.
    for (char byte : identity)
        pairs.append(QString::asprintf("%02X", quint8(byte)));
    return pairs.join('-');
}

}  // namespace update_requests
