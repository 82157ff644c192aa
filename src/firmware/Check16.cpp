#include "firmware/Check16.h"

quint16 check16(const char *data, quint32 length)
{
    quint16 reg = check16_constants::start_value;
    for (quint32 i = 0; i < length; ++i) {
        reg ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            const bool shifted_out = reg & 1;
            reg >>= 1;
            if (!shifted_out)
                reg ^= check16_constants::polynomial;
        }
    }
    return reg;
}

quint16 check16(const QByteArray &bytes)
{
    return check16(bytes.constData(), quint32(bytes.size()));
}
