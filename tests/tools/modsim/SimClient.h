#pragma once

// The client end of a simulator's line for tests: a real QSerialPort that
// sends payloads as frames and collects the bodies that come back.

#include "LineMarker.h"
#include "ModSim.h"
#include "Wait.h"

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QByteArrayList>
#include <QList>
#include <QSerialPort>
#include <QTest>

class SimClient
{
public:
    explicit SimClient(const QString &device)
    {
        m_port.setPortName(device);
        m_port.setBaudRate(115200);
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { read(); });
        QObject::connect(&m_port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError)
                m_errors << error;
        });
    }

    bool open() { return m_port.open(QIODevice::ReadWrite); }
    QSerialPort &port() { return m_port; }
    QList<QSerialPort::SerialPortError> errors() const { return m_errors; }
    QByteArray raw() const { return m_raw; }

    void send(const QByteArray &payload) { write(frame_encode(payload)); }
    void write(const QByteArray &bytes)
    {
        m_port.write(bytes);
        m_port.flush();
    }

    // Waits until `count` bodies have come in since the last take; returns
    // them unchecked (checksum byte still attached) and forgets them.
    QList<QByteArray> take_bodies(int count, int timeout_ms = 2000)
    {
        wait_until([&] { return m_bodies.size() >= count; }, timeout_ms);
        const QList<QByteArray> taken = m_bodies;
        m_bodies.clear();
        return taken;
    }

    // The payload of the next good frame, or an empty byte string.
    QByteArray take_payload(int timeout_ms = 2000)
    {
        QByteArray payload;
        const auto good_frame_taken = [&] {
            while (!m_bodies.isEmpty()) {
                payload = m_bodies.takeFirst();
                if (frame_check(payload))
                    return true;
            }
            payload.clear();
            return false;
        };
        wait_until(good_frame_taken, timeout_ms);
        return payload;
    }

    // Sends a request and waits for its answer.
    QByteArray ask(const QByteArray &payload, int timeout_ms = 2000)
    {
        send(payload);
        return take_payload(timeout_ms);
    }

    // Sends `payload`, then a marker; returns what the module answered to
    // `payload`: every good payload that came before the marker's echo.
    QByteArrayList answers_to(const QByteArray &payload, int timeout_ms = 2000)
    {
        send(payload);
        return answers_before_marker(timeout_ms);
    }

    // Sends a marker and returns the good payloads that came before its
    // echo; a marker that is not echoed in time ends the list with
    // "marker not echoed".
    QByteArrayList answers_before_marker(int timeout_ms = 2000)
    {
        const LineMarker marker;
        send(marker.request());
        QByteArrayList answers;
        for (QByteArray payload = take_payload(timeout_ms); !payload.isEmpty(); payload = take_payload(timeout_ms)) {
            if (payload == marker.answer())
                return answers;
            answers << payload;
        }
        return answers << "marker not echoed";
    }

    int pending_bodies() const { return m_bodies.size(); }

private:
    void read()
    {
        const QByteArray chunk = m_port.readAll();
        m_raw.append(chunk);
        m_assembler.feed(chunk, [this](QByteArray body) { m_bodies.append(body); });
    }

    QSerialPort m_port;
    FrameAssembler m_assembler;
    QList<QByteArray> m_bodies;
    QByteArray m_raw;
    QList<QSerialPort::SerialPortError> m_errors;
};
