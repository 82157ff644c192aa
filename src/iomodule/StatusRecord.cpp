/*
 * Keeps the record as one block of raw bytes and decodes a field only when it is asked for. The
 * constructor and write() put bytes in; u16() and u32() assemble numbers from them, and the text
 * methods format those numbers or single bytes. Neither write() nor clear() changes the block's
 * length, which the readers rely on because they index fixed offsets without a check.
 */
#include "iomodule/StatusRecord.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

StatusRecord::StatusRecord(const QByteArray &bytes)
{
    // Cutting to the record size first means write() cannot refuse here, so its result is ignored.
    write(0, bytes.left(size));
}

bool StatusRecord::write(int offset, const QByteArray &data)
{
    // Comparing with the space left avoids a sum that could overflow. At offset 240, 44 bytes fit
    // and 45 are refused; at offset 284 only empty data passes.
    if (offset < 0 || offset > size || data.size() > size - offset)
        return false;
    std::copy(data.cbegin(), data.cend(), m_bytes.begin() + offset);
    return true;
}

void StatusRecord::clear()
{
    m_bytes.fill('\0');
}

quint16 StatusRecord::u16(int offset) const
{
    return quint16(u8(offset) | (u8(offset + 1) << 8));
}

quint32 StatusRecord::u32(int offset) const
{
    // The high half is widened before the shift: as a promoted signed int, 0x8000 or more would
    // overflow.
    return quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16);
}

// The fixed-format texts are written into a buffer of their longest length
// and become a string in one piece: these texts are made for every status
// page refresh and parameter command.
QString StatusRecord::dotted(int offset) const
{
    char text[sizeof "255.255.255.255"];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", u8(offset), u8(offset + 1), u8(offset + 2), u8(offset + 3));
    return QString::fromLatin1(text);
}

QString StatusRecord::mac_text() const
{
    char text[sizeof "FF-FF-FF-FF-FF-FF"];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", u8(54), u8(55), u8(56), u8(57), u8(58),
                  u8(59));
    return QString::fromLatin1(text);
}

QString StatusRecord::run_time_text(quint32 seconds)
{
    // For example, 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds.
    const quint32 days = seconds / 86400;
    const quint32 hours = (seconds % 86400) / 3600;
    const quint32 minutes = (seconds % 3600) / 60;
    return QCoreApplication::translate("StatusRecord", "%1天%2小时%3分%4秒")
        .arg(days)
        .arg(hours)
        .arg(minutes)
        .arg(seconds % 60);
}

QList<int> StatusRecord::slot_numbers(quint32 mask, int slot_total)
{
    QList<int> numbers;
    // The cap keeps the shift below 32, beyond which it is undefined. A total of zero or less
    // lists nothing.
    const int listed = std::min(slot_total, mask_bits);
    for (int slot = 1; slot <= listed; ++slot) {
        if (mask & (quint32(1) << (slot - 1)))
            numbers.append(slot);
    }
    return numbers;
}

QString StatusRecord::slot_list_text(quint32 mask, int slot_total)
{
    char text[mask_bits * sizeof "32 "] = "";  // room for every slot a mask can list
    int length = 0;
    // Mask 0x5 with three slots gives "1 3 ", trailing space included.
    for (int slot : slot_numbers(mask, slot_total))
        length += std::snprintf(text + length, sizeof text - length, "%d ", slot);
    return length == 0 ? QCoreApplication::translate("StatusRecord", "无") : QString::fromLatin1(text, length);
}

QStringList StatusRecord::status_texts() const
{
    // Passing the slot count drops mask bits set beyond the slots the record reports.
    return {run_time_text(run_time()),
            mac_text(),
            ip_text(),
            QString::number(slot_count()),
            QString::number(online_count()),
            slot_list_text(offline_mask(), slot_count()),
            slot_list_text(config_error_mask(), slot_count()),
            QString::number(port())};
}

QStringList StatusRecord::parameter_texts() const
{
    return {ip_text(),
            QString::number(di_base()),
            mask_text(),
            QString::number(do_base()),
            gateway_text(),
            QString::number(ai_base()),
            QString::number(keep_time()),
            QString::number(ao_base())};
}

QStringList StatusRecord::debug_lines() const
{
    return {ip_text(),
            mask_text(),
            gateway_text(),
            mac_text(),
            QString::asprintf("keep:%d", keep_time()),
            QString::asprintf("di:%d", di_base()),
            QString::asprintf("do:%d", do_base()),
            QString::asprintf("ai:%d", ai_base()),
            QString::asprintf("ao:%d", ao_base()),
            QString::asprintf("time:%u", run_time())};
}
