#include "ModSim.h"
#include "link/FrameCodec.h"
#include "link/PortLine.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

#include <memory>
#include <thread>

using port_line::LineReader;

// The reader on a real line: the simulator's pseudo-terminal, opened raw by
// QSerialPort. No event loop runs while the port is open, so the port itself
// never reads and everything the module sends is the reader's.
class TestPortLine : public QObject
{
    Q_OBJECT

    struct Line
    {
        ModSim sim;
        QSerialPort port;
        std::unique_ptr<LineReader> reader;

        bool open()
        {
            if (!sim.start())
                return false;
            port.setPortName(sim.device());
            port.setBaudRate(115200);
            if (!port.open(QIODevice::ReadWrite))
                return false;
            reader = std::make_unique<LineReader>(port.handle());
            return reader->usable();
        }

        // Reads until `wanted` has come whole or the time is up.
        QByteArray read_until(const QByteArray &wanted, int timeout_ms)
        {
            QByteArray bytes;
            QElapsedTimer clock;
            clock.start();
            while (!bytes.contains(wanted) && clock.elapsed() < timeout_ms) {
                if (reader->wait_and_read(bytes, int(timeout_ms - clock.elapsed())) == LineReader::Result::failed)
                    break;
            }
            return bytes;
        }
    };

private Q_SLOTS:
    void reads_what_the_module_sends()
    {
        Line line;
        QVERIFY(line.open());
        line.sim.control("send 0E 01 02");
        const QByteArray frame = frame_encode(QByteArray::fromHex("0E0102"));
        QVERIFY(line.read_until(frame, 5000).contains(frame));
    }

    void wake_from_another_thread_ends_the_wait()
    {
        Line line;
        QVERIFY(line.open());
        QElapsedTimer clock;
        clock.start();
        std::thread waker([&line] {
            // Meant to land while the reader waits; one that came first
            // would end the wait as well, so the pause only makes the case
            // the interesting one, never the outcome.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            line.reader->wake();
        });
        QByteArray bytes;
        const LineReader::Result result = line.reader->wait_and_read(bytes, 20000);
        waker.join();
        QCOMPARE(int(result), int(LineReader::Result::woken));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(bytes.isEmpty());
    }

    // A wake that nobody waited for (an update request while the worker was
    // busy) must not end the next answer wait at once: that wait would count
    // as unanswered and the request would go out twice.
    void stale_wake_does_not_end_the_next_wait()
    {
        Line line;
        QVERIFY(line.open());
        line.reader->wake();
        line.reader->wake();
        line.reader->clear_stale_wake();
        QElapsedTimer clock;
        clock.start();
        QByteArray bytes;
        QCOMPARE(int(line.reader->wait_and_read(bytes, 300)), int(LineReader::Result::timed_out));
        QVERIFY(clock.elapsed() >= 250);
        // And a wake after the clearing still ends the wait that follows.
        line.reader->wake();
        QCOMPARE(int(line.reader->wait_and_read(bytes, 20000)), int(LineReader::Result::woken));
    }

    // Once detached (the port is about to close) the reader takes nothing
    // more from the descriptor: it may be another file's by then.
    void detached_reader_reads_nothing()
    {
        Line line;
        QVERIFY(line.open());
        line.reader->detach();
        line.sim.control("send 0E 01 02");
        QByteArray bytes;
        QCOMPARE(int(line.reader->wait_and_read(bytes, 2000)), int(LineReader::Result::woken));
        QCOMPARE(int(line.reader->wait_and_read(bytes, 500)), int(LineReader::Result::timed_out));
        QVERIFY(bytes.isEmpty());
        line.reader->discard_pending_input();
        // The bytes are still on the line for whoever reads it next.
        line.reader = std::make_unique<LineReader>(line.port.handle());
        const QByteArray frame = frame_encode(QByteArray::fromHex("0E0102"));
        QVERIFY(line.read_until(frame, 5000).contains(frame));
    }

    void hangup_is_a_failure()
    {
        Line line;
        QVERIFY(line.open());
        line.sim.control("hangup");
        QByteArray bytes;
        LineReader::Result result = LineReader::Result::bytes;
        QElapsedTimer clock;
        clock.start();
        while (result != LineReader::Result::failed && clock.elapsed() < 10000)
            result = line.reader->wait_and_read(bytes, 10000);
        QCOMPARE(int(result), int(LineReader::Result::failed));
        QVERIFY(!line.reader->failure_text().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortLine)
#include "tst_portline.moc"
