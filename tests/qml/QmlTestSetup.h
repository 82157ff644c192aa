#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>

class QQmlEngine;

// Stands in for the view that shows the main document: records the calls the
// document makes on `appwin`.
class ViewProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int close_count MEMBER m_close_count NOTIFY calls_changed)
    Q_PROPERTY(int minimise_count MEMBER m_minimise_count NOTIFY calls_changed)

public:
    explicit ViewProbe(QObject *parent = nullptr);

public Q_SLOTS:
    void close();
    void showMinimized();
    void reset();

Q_SIGNALS:
    void calls_changed();

private:
    int m_close_count = 0;
    int m_minimise_count = 0;
};

// Prepares the QML tests the way the program's start-up does: the painted
// items registered, the application identity set, `appwin` in the root
// context. The domain names a temporary program directory holding
// resource/logo.png. `test_env` offers program directories to point the
// domain at:
//   logo_dirs  directories holding resource/logo.png (one with spaces,
//              non-ASCII letters, "#" and "?" in its name)
//   empty_dir  a directory without any resource/
class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    explicit QmlTestSetup(QObject *parent = nullptr);

public Q_SLOTS:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QString make_program_dir(const QString &name, bool with_logo);

    QTemporaryDir m_root;
    ViewProbe m_view;
    QVariantMap m_env;
};
