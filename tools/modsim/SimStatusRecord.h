#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The 284-byte status record an adapter keeps: run time, network settings,
// mapping base addresses and the IO slot state. Numbers are little-endian.
// Fields are addressed by name so that the command line and the control
// input can set each one.
class SimStatusRecord
{
public:
    static constexpr int size = 284;

    SimStatusRecord();

    // Sets a named field from its text form. Returns an empty string on
    // success, otherwise a message saying what was wrong (record unchanged).
    QString set_field(const QString &name, const QString &value);

    // Copies the parameter fields (keep time, addresses, base addresses) from
    // another record, as a factory restore does.
    void copy_parameters_from(const SimStatusRecord &other);
    // Applies the values of a save command (its data, starting 05 AA).
    void apply_saved_parameters(const QByteArray &command);

    QByteArray chunk(int offset, int count) const { return m_bytes.mid(offset, count); }
    const QByteArray &bytes() const { return m_bytes; }

    // "name  offset  meaning" lines for the help text.
    static QStringList field_help();

private:
    enum class Kind { Number, Address, Mac };
    struct Field
    {
        const char *name;
        int offset;
        int length;
        Kind kind;
        const char *meaning;
        const char *default_value;
    };
    static const Field fields[];
    static const Field *find_field(const QString &name);
    static bool parse_raw_name(const QString &name, int &offset);

    QString set_raw(int offset, const QString &value);

    void put_number(int offset, int length, quint32 value);

    QByteArray m_bytes;
};
