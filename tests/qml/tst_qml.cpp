// Runs the Qt Quick tests (tst_*.qml) against the documents compiled into the
// program's resources, with the painted items registered.
#include "items/UsrItems.h"

#include <QObject>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml>
#include <QtQuickTest>

class QmlTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // The file dialog keeps its settings; keep them out of the user's files.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("OV"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.test"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        Q_UNUSED(engine)
        register_usr_items();
        // Keeps the import usable while no item type is registered yet.
        qmlRegisterModule("QtQuick.Usr", 1, 0);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, QmlTestSetup)

#include "tst_qml.moc"
