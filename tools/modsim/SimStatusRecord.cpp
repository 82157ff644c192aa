/*
 * Keeps the status record as one flat byte array and uses a table of offsets, lengths, kinds and
 * defaults to turn text into bytes at the right place. Setting a field parses the text first and
 * then overwrites exactly the field's bytes, so the record keeps its fixed size; "raw:" names go
 * around the table and write at any offset. The defaults, the factory restore, the save command
 * and the help text all take their offsets from the same table.
 */
#include "SimStatusRecord.h"

#include <QRegularExpression>

// Every field the service tool reads, with its place in the record.
const SimStatusRecord::Field SimStatusRecord::fields[] = {
    {"run_time", 0, 4, Kind::Number, "run time in seconds", "90061"},
    {"port", 46, 2, Kind::Number, "port number", "502"},
    {"keep_time", 48, 2, Kind::Number, "connection keep time in ms", "3000"},
    {"mac", 54, 6, Kind::Mac, "MAC address (- or : between pairs)", "00-1A-2B-3C-4D-5E"},
    {"ip", 60, 4, Kind::Address, "IP address", "192.168.1.100"},
    {"mask", 64, 4, Kind::Address, "subnet mask", "255.255.255.0"},
    {"gateway", 68, 4, Kind::Address, "gateway", "192.168.1.1"},
    {"di_base", 72, 2, Kind::Number, "DI base address", "0"},
    {"do_base", 74, 2, Kind::Number, "DO base address", "100"},
    {"ai_base", 76, 2, Kind::Number, "AI base address", "200"},
    {"ao_base", 78, 2, Kind::Number, "AO base address", "300"},
    {"slots", 80, 2, Kind::Number, "number of IO slots", "8"},
    {"online", 82, 2, Kind::Number, "number of IO modules online", "6"},
    {"offline_mask", 84, 4, Kind::Number, "offline slots, bit i-1 = slot i", "0x30"},
    {"error_mask", 88, 4, Kind::Number, "configuration-error slots, bit i-1 = slot i", "0x0"},
};

// Parameter fields a factory restore puts back.
static const char *const parameter_fields[] = {"keep_time", "ip",      "mask",    "gateway",
                                               "di_base",   "do_base", "ai_base", "ao_base"};

// Defaults take the same path as user input, so each default text in the table must parse for its
// kind; the returned message is not looked at here.
SimStatusRecord::SimStatusRecord() : m_bytes(size, '\0')
{
    for (const Field &field : fields)
        set_field(field.name, field.default_value);
}

// Names match exactly, including case. The parameter copy and the save command use the result
// without a null test, so every name they list must exist in the table.
const SimStatusRecord::Field *SimStatusRecord::find_field(const QString &name)
{
    for (const Field &field : fields)
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

// "raw:0x2E" gives offset 46. A bad number returns false, and set_field() then reports the whole
// name as an unknown field; whether the offset lies inside the record is left to set_raw().
bool SimStatusRecord::parse_raw_name(const QString &name, int &offset)
{
    // "raw:OFFSET" addresses the bytes the tool carries but does not read.
    if (!name.startsWith("raw:"))
        return false;
    bool ok = false;
    offset = name.mid(4).toInt(&ok, 0);
    return ok;
}

static bool parse_number(const QString &text, int length, quint32 &value)
{
    bool ok = false;
    const qulonglong parsed = text.trimmed().toULongLong(&ok, 0);
    // Number fields are either 4 or 2 bytes long, and anything but 4 gets the two-byte limit:
    // 65535 passes, 65536 does not.
    const qulonglong limit = length == 4 ? 0xFFFFFFFFull : 0xFFFFull;
    if (!ok || parsed > limit)
        return false;
    value = quint32(parsed);
    return true;
}

// The separator is a regular expression, which is why the dot arrives escaped. An empty part, as
// in "1..2.3", fails the conversion. On false, bytes may be partly filled and must not be used.
static bool parse_parts(const QString &text, const QString &separator, int count, int base, QByteArray &bytes)
{
    const QStringList parts = text.trimmed().split(QRegularExpression(separator));
    if (parts.size() != count)
        return false;
    bytes.clear();
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, base);
        if (!ok || value > 255)
            return false;
        bytes.append(char(value));
    }
    return true;
}

QString SimStatusRecord::set_field(const QString &name, const QString &value)
{
    int raw_offset = 0;
    if (parse_raw_name(name, raw_offset))
        return set_raw(raw_offset, value);
    const Field *field = find_field(name);
    if (!field)
        return QString("unknown status field \"%1\"").arg(name);
    QByteArray bytes;
    switch (field->kind) {
    case Kind::Number: {
        quint32 number_value = 0;
        if (!parse_number(value, field->length, number_value))
            return QString("status field %1 needs a number of %2 bytes, not \"%3\"")
                .arg(name).arg(field->length).arg(value);
        put_number(field->offset, field->length, number_value);
        return {};
    }
    case Kind::Address:
        if (!parse_parts(value, "\\.", 4, 10, bytes))
            return QString("status field %1 needs a dotted address like 192.168.1.1, not \"%2\"").arg(name, value);
        break;
    case Kind::Mac:
        if (!parse_parts(value, "[-:]", 6, 16, bytes))
            return QString("status field %1 needs six hex pairs like 00-1A-2B-3C-4D-5E, not \"%2\"")
                .arg(name, value);
        break;
    }
    // Only addresses and MACs get here, with exactly 4 or 6 bytes. That equals the field length,
    // so replace() does not shift the bytes behind it.
    m_bytes.replace(field->offset, field->length, bytes);
    return {};
}

QString SimStatusRecord::set_raw(int offset, const QString &value)
{
    const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
    // Digits must come in whole pairs: "01A0" and "01 A0" pass, "1 2" does not. The bytes
    // converted above are used only after this test, since fromHex() accepts any text.
    const bool is_hex = QRegularExpression("^([0-9A-Fa-f]{2}\\s*)+$").match(value.trimmed()).hasMatch();
    if (!is_hex)
        return QString("raw:%1 needs hex bytes, not \"%2\"").arg(offset).arg(value);
    // The write may end exactly at the record's end: two bytes fit at offset 282 but not at 283,
    // where the array would grow.
    if (offset < 0 || offset + bytes.size() > size)
        return QString("raw:%1 with %2 bytes does not fit into the %3-byte record")
            .arg(offset).arg(bytes.size()).arg(size);
    m_bytes.replace(offset, bytes.size(), bytes);
    return {};
}

// Run time, port, MAC address and slot state are not in the list and keep their current values.
void SimStatusRecord::copy_parameters_from(const SimStatusRecord &other)
{
    for (const char *name : parameter_fields) {
        const Field *field = find_field(name);
        m_bytes.replace(field->offset, field->length, other.m_bytes.mid(field->offset, field->length));
    }
}

void SimStatusRecord::apply_saved_parameters(const QByteArray &command)
{
    // `command` starts with the bytes 05 AA; the values follow at positions
    // that differ from their positions in the record.
    struct Move
    {
        // Start in the command; the length must equal the field's length in the table, or the
        // record would change size.
        int from;
        int length;
        const char *field;
    };
    static const Move moves[] = {
        {2, 4, "ip"},       {6, 2, "di_base"}, {8, 4, "mask"},     {12, 2, "do_base"},
        {14, 4, "gateway"}, {18, 2, "ai_base"}, {20, 2, "keep_time"}, {22, 2, "ao_base"},
    };
    // A short command is padded with zeros to 24 bytes, the end of the last value (22 + 2), so
    // missing values are stored as zero. Without the padding mid() would return too few bytes and
    // the record would shrink. Bytes past 24 are ignored.
    const QByteArray data = command.leftJustified(24, '\0', false);
    // Bytes are copied unconverted, so the command must hold numbers low byte first, as the record
    // does. The IP address, for example, moves from position 2 to offset 60.
    for (const Move &move : moves)
        m_bytes.replace(find_field(move.field)->offset, move.length, data.mid(move.from, move.length));
}

// The width of -13 pads names on the right, one more than the longest, "offline_mask". The two
// texts are filled in by a single arg() call, so a percent sign in one is not taken for a
// placeholder.
QStringList SimStatusRecord::field_help()
{
    QStringList lines;
    for (const Field &field : fields)
        lines << QString("  %1 byte %2, %3 bytes: %4 (default %5)")
                     .arg(QString::fromLatin1(field.name), -13)
                     .arg(field.offset, 3)
                     .arg(field.length)
                     .arg(QString::fromLatin1(field.meaning), QString::fromLatin1(field.default_value));
    lines << QString("  %1 hex bytes written at that offset (any byte of the record)")
                 .arg(QString("raw:OFFSET"), -13);
    return lines;
}

// Writes the low byte first: port 502 is 0x01F6 and is stored as F6 01. Higher bytes that do not
// fit the length are dropped, so callers check the range beforehand.
void SimStatusRecord::put_number(int offset, int length, quint32 value)
{
    for (int i = 0; i < length; ++i)
        m_bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}
