/*
 * Turns dotted addresses into 32-bit numbers, so that counting up and comparing subnets become
 * plain arithmetic. Problems come back as texts, and an empty text means none was found.
 */
#include "AddressRange.h"

#include <QRegularExpression>

bool AddressRange::parse(const QString &text, quint32 &value)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = dotted.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    value = 0;
    for (int part = 1; part <= 4; ++part) {
        // At most three digits get here, so the number cannot overflow, but 256 to 999 still have
        // to be refused.
        const uint number = match.captured(part).toUInt();
        if (number > 255)
            return false;
        value = (value << 8) | number;
    }
    return true;
}

QStringList AddressRange::addresses(const QString &first, int count, QString &problem)
{
    quint32 start = 0;
    if (!parse(first, start)) {
        problem = QStringLiteral("--ip-from needs an address of four numbers 0..255, not \"%1\"").arg(first);
        return {};
    }
    if ((start & 0xFF) == 0) {
        problem = QStringLiteral("--ip-from %1 is a network's own address (.0)").arg(first.trimmed());
        return {};
    }
    // From .250 on, five addresses end at .254 and fit; six would reach .255 and are refused. As
    // .0 is ruled out above, even a count of 0 does not wrap below zero, and the additions below
    // never carry into the third number.
    const quint32 last_host = (start & 0xFF) + quint32(count) - 1;
    if (last_host > 254) {
        problem = QStringLiteral("%1 addresses from %2 on pass .254").arg(count).arg(first.trimmed());
        return {};
    }
    QStringList list;
    for (int i = 0; i < count; ++i) {
        const quint32 value = start + quint32(i);
        list << QStringLiteral("%1.%2.%3.%4")
                    .arg(value >> 24)
                    .arg((value >> 16) & 0xFF)
                    .arg((value >> 8) & 0xFF)
                    .arg(value & 0xFF);
    }
    return list;
}

QString AddressRange::subnet_problem(const QString &first, const QString &address, const QString &mask)
{
    quint32 start = 0;
    quint32 value = 0;
    quint32 bits = 0;
    if (!parse(first, start) || !parse(address, value) || !parse(mask, bits))
        return QString();
    if ((start & bits) == (value & bits))
        return QString();
    return QStringLiteral("%1 is outside the subnet of %2 (mask %3)").arg(address, first.trimmed(), mask);
}
