/*
 * Runs the built program as a child process and judges it from outside, by its lock file, its
 * marker file, its exit code and what it prints. Each test makes its own ProgramCopy, changes its
 * surroundings first where the case needs that, and then starts it. A start counts as successful
 * once the lock names the child's process id. A start that should end is waited for, and its
 * output then tells one reason for ending from another. Slots ending in _data supply the rows for
 * the test of the same name, which runs once per row with a fresh copy.
 */
#include "ProgramCopy.h"
#include "Wait.h"

#include <OrvaneVersion.h>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Generous: a start that is not refused shows the window and keeps running.
constexpr int start_up_ms = 10000;

// waitForFinished() also returns false for a process that has already ended or did not start, so a
// false result alone proves nothing. The state check rules those cases out.
bool still_running(QProcess *process, int for_ms)
{
    return !process->waitForFinished(for_ms) && process->state() == QProcess::Running;
}
}  // namespace

class TstInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts two processes from one copy, in strict order: the second begins only when the first
    // holds the lock and can be reached. Otherwise the two would race, and either might be the one
    // refused.
    void second_start_is_refused()
    {
        ProgramCopy program;
        QVERIFY(program.valid());
        QProcess *first = program.start();
        WAIT_VERIFY(program.lock_owner() == first->processId(), start_up_ms);
        // The window is up and listens for later starts beside its lock.
        QString socket = program.lock_path();
        // The socket shares the lock's path except for the ending: a lock at dir/x.lock gives
        // dir/x.raise.
        socket.replace(QStringLiteral(".lock"), QStringLiteral(".raise"));
        // Holding the lock does not yet mean listening. A second start made between the two could
        // find nobody to tell, and the check for the raise message below would time out.
        WAIT_VERIFY(QFileInfo::exists(socket), start_up_ms);

        QProcess *second = program.start();
        QVERIFY(second->waitForFinished(start_up_ms));
        // An exit code means something only after a normal exit, so a crash is ruled out before
        // the code is compared.
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 255);
        // Reading drains the buffer, so the text is kept for both checks and for the failure
        // message.
        const QByteArray said = second->readAllStandardError();
        QVERIFY2(said.contains("The program has been opened!"), said.constData());
        QVERIFY(said.contains("myapplock quit"));

        // The refused start must leave the first one alone: 300 ms gives it time to end if it was
        // disturbed, and the lock must still name it afterwards.
        QVERIFY(still_running(first, 300));
        QCOMPARE(program.lock_owner(), first->processId());
        // The refused start has brought the running window to the front.
        QByteArray first_said;
        // The condition is evaluated repeatedly and each read takes only what has arrived since
        // the last. Appending keeps a message that comes in pieces whole.
        WAIT_VERIFY((first_said += first->readAllStandardError()).contains("raised by a second start"),
                                 start_up_ms);
    }

    // A command line that cannot be read ends the program before it takes
    // the lock or makes a window, with the reason and the usage status.
    void unreadable_command_line_starts_nothing_data()
    {
        // The reason is a fragment to look for in the error text, not the whole message.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QByteArray("bogus");
        QTest::newRow("unknown language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr")}
                                          << QByteArray("--lang takes zh or en");
        QTest::newRow("port without its path") << QStringList{QStringLiteral("--port")} << QByteArray("port");
        // A valid option in front must not hide the bad one after it.
        QTest::newRow("unknown option after a good one")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--bogus")}
            << QByteArray("bogus");
    }
    void unreadable_command_line_starts_nothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reason);
        ProgramCopy program;
        QVERIFY(program.valid());
        QProcess *process = program.start(arguments);
        QVERIFY(process->waitForFinished(start_up_ms));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        const QByteArray said = process->readAllStandardError();
        // QVERIFY2 instead of QCOMPARE, so that a wrong exit code is reported along with what the
        // program said.
        QVERIFY2(process->exitCode() == 64, said.constData());
        QVERIFY2(said.contains(reason), said.constData());
        QVERIFY2(said.contains("--help"), said.constData());
        QVERIFY(!QFile::exists(program.lock_path()));
    }

    // A killed process gets no chance to clean up, so its lock file stays behind and names a
    // process that is gone. The next start has to replace that holder with itself.
    void stale_lock_of_a_killed_instance_is_taken_over()
    {
        ProgramCopy program;
        QVERIFY(program.valid());
        QProcess *first = program.start();
        WAIT_VERIFY(program.lock_owner() == first->processId(), start_up_ms);
        first->kill();
        // Waiting also reaps the child. Until then its process id still exists in the system, and
        // the lock could pass for a live one.
        QVERIFY(first->waitForFinished(start_up_ms));
        // Guards the premise: with no file left behind, the next start would have nothing to take
        // over and the test would pass without proving anything.
        QVERIFY(QFile::exists(program.lock_path()));

        QProcess *next = program.start();
        WAIT_VERIFY(program.lock_owner() == next->processId(), start_up_ms);
        QVERIFY(still_running(next, 300));
    }

    // A young lock file that names no holder (left empty by a full disk, or
    // overwritten) is no running copy: the program starts.
    void lock_file_without_holder_is_taken_over_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a lock\n\x01\x02");
    }

    // The file is written and closed before the start, so the program meets the complete content.
    // Success means that the lock then names the new process, not merely that the process runs.
    void lock_file_without_holder_is_taken_over()
    {
        QFETCH(QByteArray, content);
        ProgramCopy program;
        QVERIFY(program.valid());
        QFile lock(program.lock_path());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        QProcess *next = program.start();
        WAIT_VERIFY(program.lock_owner() == next->processId(), start_up_ms);
        QVERIFY(still_running(next, 300));
    }

    void lock_lives_in_the_users_own_directory_data()
    {
        QTest::addColumn<bool>("runtime_dir");
        QTest::newRow("runtime directory") << true;
        QTest::newRow("temporary directory without one") << false;
    }
    // The runtime directory has to be taken away before lock_path() is asked for, since the
    // expected path depends on it, and before the start, so that the program meets the same
    // surroundings.
    void lock_lives_in_the_users_own_directory()
    {
        QFETCH(bool, runtime_dir);
        ProgramCopy program;
        QVERIFY(program.valid());
        if (!runtime_dir)
            program.without_runtime_dir();
        QVERIFY(program.lock_path().startsWith(runtime_dir ? program.runtime_dir() : program.temp_dir()));
        QProcess *process = program.start();
        WAIT_VERIFY(program.lock_owner() == process->processId(), start_up_ms);
    }

    void marker_holds_the_program_name_data()
    {
        QTest::addColumn<QString>("base_name");
        QTest::newRow("plain") << QStringLiteral("orvanetools-marker");
        QTest::newRow("non-ascii") << QStringLiteral("orvane-ünï-工具");
    }
    // The marker is compared byte for byte with the UTF-8 name, so a trailing newline or a lossy
    // conversion of the non-ASCII row fails. It is read as soon as the lock has its owner, so the
    // test relies on the program writing the marker before it takes the lock.
    void marker_holds_the_program_name()
    {
        QFETCH(QString, base_name);
        ProgramCopy program(base_name);
        QVERIFY(program.valid());
        QFile stale(program.marker_path());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Longer than the new name on purpose. These are 30 bytes; an 18-byte name such as
        // orvanetools-marker written over them without truncation would leave 12 old bytes at the
        // end.
        stale.write("an older and much longer name\n");
        stale.close();

        QProcess *first = program.start();
        WAIT_VERIFY(program.lock_owner() == first->processId(), start_up_ms);
        QFile marker(program.marker_path());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), program.name().toUtf8());
        marker.close();

        // A refused start rewrites it too.
        QVERIFY(QFile::remove(program.marker_path()));
        QProcess *second = program.start();
        QVERIFY(second->waitForFinished(start_up_ms));
        QCOMPARE(second->exitCode(), 255);
        // The closed QFile opens by path again, so it sees the newly made file and not the removed
        // one.
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), program.name().toUtf8());
    }

    // The marker is written as a regular file in its own place: a link there
    // is replaced, never followed to overwrite its target, and a FIFO does
    // not hold the start.
    void marker_never_follows_a_link_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("link to another file") << false;
        QTest::newRow("fifo") << true;
    }
    // Both rows require the start to succeed and the other file to keep its content. In the FIFO
    // row a plain open for writing would block for want of a reader, and the wait for the lock
    // would time out.
    void marker_never_follows_a_link()
    {
        QFETCH(bool, fifo);
        ProgramCopy program;
        QVERIFY(program.valid());
        const QString target = program.temp_dir() + QStringLiteral("/precious.txt");
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(program.marker_path()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, program.marker_path()));

        QProcess *process = program.start();
        WAIT_VERIFY(program.lock_owner() == process->processId(), start_up_ms);
        QVERIFY(precious.open(QIODevice::ReadOnly));
        QCOMPARE(precious.readAll(), QByteArray("keep me"));
        // The FIFO row stops here: opening a FIFO for reading can block the test itself.
        if (!fifo) {
            // Looks at the path itself, not at what a link leads to, so it shows that the link was
            // replaced.
            QVERIFY(!QFileInfo(program.marker_path()).isSymLink());
            QFile marker(program.marker_path());
            QVERIFY(marker.open(QIODevice::ReadOnly));
            QCOMPARE(marker.readAll(), program.name().toUtf8());
        }
    }

    // Without a runtime directory the lock lies in the shared temporary
    // directory, where anyone may put a file of that name. Such a file never
    // passes for a running copy: the program says what is wrong.
    void planted_lock_file_is_not_a_running_copy_data()
    {
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<QString>("message");
        QTest::newRow("another user's file") << false << "belongs to another user";
        QTest::newRow("symbolic link") << true << "is not a regular file";
    }
    // The planted content names the test's own process, which outlives the start, so the file
    // cannot be dismissed as stale. What remains to give it away is its owner or its being a link.
    void planted_lock_file_is_not_a_running_copy()
    {
        QFETCH(bool, symlink);
        QFETCH(QString, message);
        ProgramCopy program;
        QVERIFY(program.valid());
        program.without_runtime_dir();
        // The user id is part of the file name: for user 1000 the path contains "-1000.lock".
        QVERIFY(program.lock_path().contains(QStringLiteral("-%1.lock").arg(::geteuid())));
        // What a running copy would have written: a live process id.
        const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                                   program.name().toUtf8() + "\n\n";
        if (symlink) {
            const QString elsewhere = program.temp_dir() + QStringLiteral("/elsewhere.lock");
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QVERIFY(QFile::link(elsewhere, program.lock_path()));
        } else {
            // QSKIP leaves the function, so only this row is skipped; the link row runs for
            // ordinary users too.
            if (::geteuid() != 0)
                QSKIP("only the superuser can give a file to another user");
            QFile file(program.lock_path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QCOMPARE(::chown(QFile::encodeName(program.lock_path()).constData(), 65534, 65534), 0);
        }
        QProcess *process = program.start();
        QVERIFY(process->waitForFinished(start_up_ms));
        QCOMPARE(process->exitCode(), 255);
        const QByteArray said = process->readAllStandardError();
        // A real running copy also leads to exit code 255, so only the text tells the two refusals
        // apart.
        QVERIFY2(said.contains(message.toUtf8()), said.constData());
        QVERIFY(!said.contains("The program has been opened!"));
    }

    void unwritable_marker_does_not_stop_start_up_data()
    {
        QTest::addColumn<bool>("read_only_dir");
        QTest::newRow("directory in the marker's place") << false;
        QTest::newRow("read-only program directory") << true;
    }
    // A marker that cannot be written must not cost the user the program: the lock is still taken
    // and the process stays up.
    void unwritable_marker_does_not_stop_start_up()
    {
        QFETCH(bool, read_only_dir);
        ProgramCopy program;
        QVERIFY(program.valid());
        if (read_only_dir) {
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only directories");
            // Without write permission no entry can be created in the directory. The execute bit
            // stays because paths inside it could not be reached without it.
            QVERIFY(QFile::setPermissions(program.program_dir(), QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // Cannot be opened for writing, even by a user who may write everywhere.
            QVERIFY(QDir().mkpath(program.marker_path()));
        }
        QProcess *process = program.start();
        WAIT_VERIFY(program.lock_owner() == process->processId(), start_up_ms);
        QVERIFY(still_running(process, 300));
    }

    // The runtime directory can be searched but not written, so creating the lock fails although
    // no other copy runs. Exit code 255 is shared with the refused second start, so the message
    // has to name the real cause.
    void lock_that_cannot_be_made_is_not_called_a_running_copy()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only directories");
        ProgramCopy program;
        QVERIFY(program.valid());
        QVERIFY(QFile::setPermissions(program.runtime_dir(), QFile::ReadOwner | QFile::ExeOwner));
        QProcess *process = program.start();
        QVERIFY(process->waitForFinished(start_up_ms));
        QCOMPARE(process->exitCode(), 255);
        const QByteArray said = process->readAllStandardError();
        QVERIFY2(said.contains("cannot create the lock file"), said.constData());
        QVERIFY(!said.contains("The program has been opened!"));
    }

    // Rows with a display run beside a copy that holds the lock, the others with no copy running
    // and no display.
    void help_and_version_answer_without_the_lock_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("display");
        QTest::newRow("help") << QStringLiteral("--help") << QByteArray("Usage:") << true;
        QTest::newRow("version") << QStringLiteral("--version") << QByteArray(orvane_version) << true;
        QTest::newRow("help without a display") << QStringLiteral("--help") << QByteArray("Usage:") << false;
        QTest::newRow("short help without a display") << QStringLiteral("-h") << QByteArray("--port") << false;
        QTest::newRow("help-all without a display") << QStringLiteral("--help-all") << QByteArray("Usage:") << false;
        QTest::newRow("version without a display") << QStringLiteral("--version") << QByteArray(orvane_version) << false;
        QTest::newRow("short version without a display") << QStringLiteral("-v") << QByteArray(orvane_version) << false;
    }
    void help_and_version_answer_without_the_lock()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, answer);
        QFETCH(bool, display);
        ProgramCopy program;
        QVERIFY(program.valid());
        // Zero is what lock_owner() must report while nobody holds the lock. The final comparison
        // thus covers both kinds of row: the holder is unchanged, or there is still none.
        qint64 owner = 0;
        if (display) {
            QProcess *first = program.start();
            WAIT_VERIFY(program.lock_owner() == first->processId(), start_up_ms);
            owner = first->processId();
        } else {
            program.without_display();
        }
        QProcess *asked = program.start({option});
        QVERIFY(asked->waitForFinished(start_up_ms));
        const QByteArray said = asked->readAllStandardError();
        QCOMPARE(asked->exitStatus(), QProcess::NormalExit);
        QVERIFY2(asked->exitCode() == 0, said.constData());
        // The answer belongs on standard output; standard error is read only to explain a failure.
        QVERIFY(asked->readAllStandardOutput().contains(answer));
        QCOMPARE(program.lock_owner(), owner);
    }

    // The options of the Qt application object are no requests for help.
    void qt_options_start_the_program_data()
    {
        // Read as a cluster of short options, -reverse would contain v and -platformtheme h, the
        // letters that ask for version and help.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("reverse") << QStringList{QStringLiteral("-reverse")};
        QTest::newRow("platform theme") << QStringList{QStringLiteral("-platformtheme"), QStringLiteral("none")};
        QTest::newRow("with a port") << QStringList{QStringLiteral("-reverse"), QStringLiteral("--port"),
                                                     QStringLiteral("/dev/null")};
    }
    void qt_options_start_the_program()
    {
        QFETCH(QStringList, arguments);
        ProgramCopy program;
        QVERIFY(program.valid());
        QProcess *process = program.start(arguments);
        // A start that took these for a request would print its answer and exit without taking the
        // lock, so this wait would fail.
        WAIT_VERIFY(program.lock_owner() == process->processId(), start_up_ms);
        QVERIFY(still_running(process, 300));
    }
};

// The test process needs no display of its own, as the windows belong to the child processes.
QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
