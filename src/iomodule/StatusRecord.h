#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The 284-byte status record of an adapter, as the module sends it: numbers
// little-endian, addresses one byte per part in written order.
class StatusRecord
{
public:
    static constexpr int size = 284;
    static constexpr int mask_bits = 32;  // slots a mask can describe

    StatusRecord() = default;
    // Takes the first 284 bytes of `bytes`; a shorter input is padded with zeros.
    explicit StatusRecord(const QByteArray &bytes);

    // Copies `data` to `offset`. Refuses (and changes nothing) when the data
    // would not lie wholly inside the record.
    bool write(int offset, const QByteArray &data);
    void clear();
    const QByteArray &bytes() const { return m_bytes; }

    quint32 run_time() const { return u32(0); }
    quint16 port() const { return u16(46); }
    quint16 keep_time() const { return u16(48); }
    quint16 di_base() const { return u16(72); }
    quint16 do_base() const { return u16(74); }
    quint16 ai_base() const { return u16(76); }
    quint16 ao_base() const { return u16(78); }
    quint16 slot_count() const { return u16(80); }
    quint16 online_count() const { return u16(82); }
    quint32 offline_mask() const { return u32(84); }
    quint32 config_error_mask() const { return u32(88); }

    QString mac_text() const;
    QString ip_text() const { return dotted(60); }
    QString mask_text() const { return dotted(64); }
    QString gateway_text() const { return dotted(68); }

    // The eight texts of the status page: run time, MAC, IP, slots, online,
    // offline slots, misconfigured slots, port.
    QStringList status_texts() const;
    // The eight parameter texts: IP, DI, mask, DO, gateway, AI, keep time, AO.
    QStringList parameter_texts() const;
    // Network and mapping fields as written to the debug log.
    QStringList debug_lines() const;

    // "%d天%d小时%d分%d秒"
    static QString run_time_text(quint32 seconds);
    // Slots 1..`slots` whose bit is set in `mask`, each followed by a space,
    // or "无". Slots beyond the mask's 32 bits are never listed.
    static QString slot_list_text(quint32 mask, int slots);
    // The slot numbers that text lists.
    static QList<int> slot_numbers(quint32 mask, int slots);

    bool operator==(const StatusRecord &other) const { return m_bytes == other.m_bytes; }

private:
    quint8 u8(int offset) const { return quint8(m_bytes.at(offset)); }
    quint16 u16(int offset) const;
    quint32 u32(int offset) const;
    QString dotted(int offset) const;

    QByteArray m_bytes = QByteArray(size, '\0');
};
