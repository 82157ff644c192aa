#pragma once

#include <QString>
#include <QStringList>

// Consecutive IP addresses for several adapters (config set --ip-from): the
// first is given, each next port gets the next address.
class AddressRange
{
public:
    // The `count` addresses from `first` on; empty with `problem` set when
    // `first` is no address (four numbers 0..255) or the range passes .254.
    static QStringList addresses(const QString &first, int count, QString &problem);

    // Why `address` is outside the subnet of `first` under `mask`; empty when
    // it is inside (or the mask cannot be read: the save's own check refuses it).
    static QString subnet_problem(const QString &first, const QString &address, const QString &mask);

private:
    static bool parse(const QString &text, quint32 &value);
};
