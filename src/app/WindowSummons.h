#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWindow;

// Lets a second start bring the running window to the front. The copy that
// holds the single-instance lock listens on a local socket beside the lock;
// a refused start connects to it, which raises and focuses the window, and
// then ends as before.
class WindowSummons : public QObject
{
    Q_OBJECT

public:
    explicit WindowSummons(QObject *parent = nullptr);
    ~WindowSummons() override;

    // The socket beside `lock_path`: the same name with ".raise" for ".lock".
    static QString socket_path(const QString &lock_path);

    // Listens for later starts; a socket file left by a crashed copy is
    // replaced (the caller holds the lock, so no other copy listens there).
    bool listen(const QString &socket_path, QWindow *window);

    // Asks the copy listening on `socket_path` to show its window. Waits at
    // most `wait_ms`; false when nobody listens there.
    static bool summon(const QString &socket_path, int wait_ms = 1000);

private:
    void on_new_connection();
    void raise_window();

    QLocalServer *m_server = nullptr;
    QPointer<QWindow> m_window;
};
