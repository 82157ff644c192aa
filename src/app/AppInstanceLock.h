#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Keeps a second copy of the program from running for the same user. Lives on
// the stack of the entry point; the lock is held from a successful
// alreadyRunning() until destruction.
class AppInstanceLock
{
public:
    explicit AppInstanceLock();
    ~AppInstanceLock();
    AppInstanceLock(const AppInstanceLock &) = delete;
    AppInstanceLock &operator=(const AppInstanceLock &) = delete;

    // False when this process now holds the lock, true when another one does.
    bool alreadyRunning();

    // <application name>.lock in the user's private runtime directory when
    // there is one (XDG_RUNTIME_DIR), otherwise <application name>-<uid>.lock
    // in the temporary directory.
    static QString lock_path();
    // Why the lock file at `path` cannot be the lock of user `user_id` (not a
    // regular file, or another user's); empty when it can, or is not there.
    static QString lock_file_problem(const QString &path, uint user_id);
    // "appname" beside the executable; written as a regular file, never
    // through a symbolic link.
    static QString marker_path();

private:
    static void write_marker();

    std::unique_ptr<QLockFile> m_lock;
};
