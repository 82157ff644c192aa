#pragma once

#include <QString>
#include <QStringList>

// Which model names denote adapters and which calibratable IO modules: from
// a JSON file {"Adapter": [...], "IoModule": [...]} or the built-in names.
class ModelList
{
public:
    enum Kind { Other, Adapter, IoModule };

    // A list file larger than this is refused (with a warning) and the
    // built-in names are used: a list of model names is a few kilobytes.
    static constexpr qint64 max_file_size = 1024 * 1024;

    // The built-in names.
    ModelList();
    // Reads `path`; a missing, unreadable or malformed file (top level not an
    // object), one that is no regular file or one larger than max_file_size
    // gives the built-in names for both lists. A missing key gives an empty
    // list.
    static ModelList load(const QString &path);
    // The list file beside the running program.
    static QString default_path();

    Kind kind(const QString &model) const;
    const QStringList &adapters() const { return m_adapters; }
    const QStringList &io_modules() const { return m_io_modules; }

    static QStringList built_in_adapters();
    static QStringList built_in_io_modules();

private:
    QStringList m_adapters = built_in_adapters();
    QStringList m_io_modules = built_in_io_modules();
};
