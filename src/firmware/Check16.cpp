#include "firmware/Check16.h"

#include <array>

namespace {

// Eight steps of the register for each value of its low byte. The steps are
// affine (the polynomial goes in when a 0 is shifted out), so the high byte
// only shifts and one table entry covers a whole byte.
constexpr std::array<quint16, 256> make_byte_steps()
{
    std::array<quint16, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        quint16 reg = quint16(value);
        for (int bit = 0; bit < 8; ++bit) {
            const bool shifted_out = reg & 1;
            reg >>= 1;
            if (!shifted_out)
                reg ^= check16_constants::polynomial;
        }
        table[value] = reg;
    }
    return table;
}

constexpr std::array<quint16, 256> byte_steps = make_byte_steps();

}  // namespace

quint16 check16(const char *data, quint32 length)
{
    quint16 reg = check16_constants::start_value;
    for (quint32 i = 0; i < length; ++i)
        reg = quint16((reg >> 8) ^ byte_steps[quint8(reg ^ quint8(data[i]))]);
    return reg;
}

quint16 check16(const QByteArray &bytes)
{
    return check16(bytes.constData(), quint32(bytes.size()));
}
