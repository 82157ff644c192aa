#include "app/WindowSummons.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWindow>

namespace {
const QLatin1String lock_suffix(".lock");
const QLatin1String socket_suffix(".raise");
}  // namespace

WindowSummons::WindowSummons(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Only this user may call: the socket sits beside a lock in the user's
    // own directory, and the mode keeps it the user's wherever it lies.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &WindowSummons::on_new_connection);
}

WindowSummons::~WindowSummons()
{
    m_server->close();
}

QString WindowSummons::socket_path(const QString &lock_path)
{
    QString path = lock_path;
    if (path.endsWith(lock_suffix))
        path.chop(lock_suffix.size());
    return path + socket_suffix;
}

bool WindowSummons::listen(const QString &socket_path, QWindow *window)
{
    m_window = window;
    QLocalServer::removeServer(socket_path);
    if (m_server->listen(socket_path))
        return true;
    qDebug() << "cannot listen for later starts:" << m_server->errorString();
    return false;
}

bool WindowSummons::summon(const QString &socket_path, int wait_ms)
{
    QLocalSocket socket;
    socket.connectToServer(socket_path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(wait_ms))
        return false;
    // The connection itself is the request; the running copy closes it
    // without reading.
    socket.disconnectFromServer();
    return true;
}

// A connection is the whole message: nothing is read from it, so a caller
// can neither flood nor hold the window program.
void WindowSummons::on_new_connection()
{
    while (QLocalSocket *caller = m_server->nextPendingConnection()) {
        caller->abort();
        caller->deleteLater();
    }
    raise_window();
}

void WindowSummons::raise_window()
{
    if (!m_window)
        return;
    qDebug() << "raised by a second start";
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
