#pragma once

// Request payloads of the module protocol and small readers of its answers,
// for tests that talk to the simulator byte by byte.

#include "SimClient.h"

#include "firmware/Check16.h"

#include <QByteArray>
#include <QList>

namespace sim_requests {

const QByteArray default_identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline QByteArray little_endian(quint32 value, int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A version block as the module sends it: five texts at their fixed offsets.
inline QByteArray block(const QList<QByteArray> &texts)
{
    static const int offsets[5] = {0, 22, 31, 43, 52};
    QByteArray bytes(64, '\0');
    for (int i = 0; i < texts.size(); ++i)
        bytes.replace(offsets[i], texts.at(i).size(), texts.at(i));
    return bytes;
}

// Update requests, each 70 bytes.
inline QByteArray boot_in(const QByteArray &identity, quint16 check)
{
    return hex("0401") + identity + little_endian(check, 2) + QByteArray(54, '\0');
}

inline QByteArray boot_in(const QByteArray &identity = default_identity)
{
    return boot_in(identity, check16(identity));
}

inline QByteArray start_request(const QByteArray &image)
{
    return hex("0402") + little_endian(quint32(image.size()), 4) + little_endian(check16(image), 2)
        + QByteArray(62, '\0');
}

inline QByteArray packet(const QByteArray &image, int number)
{
    const QByteArray bytes = image.mid(number * 64, 64).leftJustified(64, char(0xFF));
    return hex("0403") + bytes + little_endian(quint32(number), 4);
}

inline QByteArray plain_step(quint8 step)
{
    return QByteArray(1, 0x04) + char(step) + QByteArray(68, '\0');
}

// An application image of `size` bytes carrying `version` at offset 1536.
inline QByteArray image_with_version(int size, const QByteArray &version)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    image.replace(1536, 64, version);
    return image;
}

inline QByteArray status_request(int offset, int count, int sequence)
{
    QByteArray request = hex("0D0400") + little_endian(quint32(offset), 2);
    request.append(char(count)).append(char(sequence));
    return request + QByteArray(60, '\0');
}

inline QByteArray parameter_command(quint8 command, const QByteArray &values = {})
{
    QByteArray request = hex("0D05");
    request.append(char(command));
    return request + values.leftJustified(64, '\0');
}

inline QByteArray calibration(bool start)
{
    return hex("0DFC") + QByteArray(1, start ? 0x01 : 0x00) + QByteArray(64, '\0');
}

// The whole 284-byte record, asked for in chunks of 60 bytes.
inline QByteArray download_record(SimClient &client, QList<int> *chunk_sizes = nullptr)
{
    QByteArray record;
    for (int sequence = 0; record.size() < 284; ++sequence) {
        const int wanted = qMin(60, 284 - record.size());
        const QByteArray answer = client.ask(status_request(record.size(), wanted, sequence));
        if (answer.size() != 67 || answer.at(2) == 0 || answer.at(6) != char(sequence))
            return {};
        const int count = quint8(answer.at(5));
        if (chunk_sizes)
            chunk_sizes->append(count);
        record.append(answer.mid(7, count));
    }
    return record;
}

}  // namespace sim_requests
