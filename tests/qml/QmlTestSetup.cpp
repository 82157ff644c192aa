#include "QmlTestSetup.h"

#include "iomodule/PageRules.h"
#include "items/UsrItems.h"

#include <OrvaneVersion.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>

ViewProbe::ViewProbe(QObject *parent)
    : QObject(parent)
{
}

void ViewProbe::close()
{
    ++m_close_count;
    Q_EMIT calls_changed();
}

void ViewProbe::showMinimized()
{
    ++m_minimise_count;
    Q_EMIT calls_changed();
}

void ViewProbe::reset()
{
    // One probe serves every engine, so counts carry over until a test clears them.
    m_close_count = 0;
    m_minimise_count = 0;
    Q_EMIT calls_changed();
}

QmlTestSetup::QmlTestSetup(QObject *parent)
    : QObject(parent)
{
}

void QmlTestSetup::applicationAvailable()
{
    // The file dialog keeps its settings; keep them out of the user's files.
    QStandardPaths::setTestModeEnabled(true);
    register_usr_items();
    PageRules::register_type();
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvane_version));

    const QString program_dir = make_program_dir(QStringLiteral("plain"), true);
    // The second name has spaces, non-ASCII letters, # and ?, which cut a URL short unless the
    // path is encoded.
    m_env.insert(QStringLiteral("logo_dirs"),
                 QStringList{program_dir, make_program_dir(QStringLiteral("Orvane Tools/ünï 型号 #1?"), true)});
    m_env.insert(QStringLiteral("empty_dir"), make_program_dir(QStringLiteral("empty"), false));
    // The program's own directory, as far as the documents can tell.
    QCoreApplication::setOrganizationDomain(program_dir);
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("appwin"), &m_view);
    engine->rootContext()->setContextProperty(QStringLiteral("test_env"), m_env);
}

QString QmlTestSetup::make_program_dir(const QString &name, bool with_logo)
{
    const QString dir = m_root.filePath(name);
    QDir().mkpath(dir + QStringLiteral("/resource"));
    if (with_logo) {
        const QString logo = qEnvironmentVariable("ORVANE_SOURCE_DIR") + QStringLiteral("/resource/logo.png");
        // The copy fails if the target exists or the source directory variable is unset; the
        // directory is still returned, without a logo.
        if (!QFile::copy(logo, dir + QStringLiteral("/resource/logo.png")))
            qWarning() << "cannot copy" << logo << "into" << dir;
    }
    return dir;
}
