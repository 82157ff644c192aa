#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The version texts the module told of its two firmwares, as the update page
// shows them: each a version, a build date and a hardware version. A firmware
// that has not answered (or a boot loader answering for the application) has
// none.
struct ModuleVersions
{
    struct Texts
    {
        QString version;
        QString date;
        QString hardware;

        // Texts 2, 3 and 4 of a version block, each read as UTF-8.
        static Texts from_block(const QByteArray &block);
        // In the order of the page's three rows.
        QStringList rows() const { return {version, date, hardware}; }
        bool operator==(const Texts &other) const { return rows() == other.rows(); }
    };

    std::optional<Texts> application;
    std::optional<Texts> boot_loader;
};
