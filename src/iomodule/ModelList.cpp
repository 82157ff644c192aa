/*
 * Sorts model names into adapters, IO modules and others by looking them up in two lists. A new
 * object holds the built-in lists, and load() replaces both only after the file has been read and
 * parsed as a JSON object. Lookups by kind() depend on nothing but these lists.
 */
#include "iomodule/ModelList.h"

#include "firmware/RegularFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

ModelList::ModelList() = default;

// Made once and shared: every module's logic starts from these lists.
QStringList ModelList::built_in_adapters()
{
    static const QStringList names = {"PX30-RTU-MT", "PX30-RTU-EC", "PX30-RTU-PN",
                                      "PY30-RTU-MT", "PY30-RTU-EC", "PY30-RTU-PN"};
    return names;
}

QStringList ModelList::built_in_io_modules()
{
    static const QStringList names = {"PX30-4AI-I-16", "PX30-4AI-U-16", "PX30-8AI-I-16", "PX30-8AI-U-16",
                                      "PY30-8AI-I-16", "PY30-8AI-U-16", "PX30-8TC",      "PX30-4TC",
                                      "PY30-8TC",      "PY30-4TC"};
    return names;
}

QString ModelList::default_path()
{
    // The application object must exist before this is called, since the directory comes from it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/model_list.json");
}

ModelList ModelList::load(const QString &path)
{
    // The member initialisers have filled both lists here, so each early return below hands back
    // the built-in names. A missing file does so without a warning.
    ModelList list;
    QByteArray content;
    const RegularFile::Status status = RegularFile::read_bounded(path, max_file_size, content);
    if (status == RegularFile::Missing)
        return list;
    if (status != RegularFile::Opened) {
        qWarning().noquote() << QStringLiteral("%1: %2; the built-in model names are used")
                                    .arg(path, status == RegularFile::TooLarge
                                                   ? QStringLiteral("larger than 1 MB")
                                                   : RegularFile::status_text(status));
        return list;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return list;
    const QVariantMap map = document.object().toVariantMap();
    // The file's lists replace the built-in ones and are not merged with them: with only "Adapter"
    // in the file, kind("PX30-8TC") gives Other.
    list.m_adapters = map.value(QStringLiteral("Adapter")).toStringList();
    list.m_io_modules = map.value(QStringLiteral("IoModule")).toStringList();
    return list;
}

ModelList::Kind ModelList::kind(const QString &model) const
{
    // The match is exact, including case. A name in both lists counts as an adapter, because that
    // list is asked first.
    if (m_adapters.contains(model))
        return Adapter;
    if (m_io_modules.contains(model))
        return IoModule;
    return Other;
}
