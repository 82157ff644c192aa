#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <functional>

// Writing to an open serial port's descriptor from any thread. The only
// code of the program that makes system calls on the port; where the
// system offers no such calls, frames go through QSerialPort in the port's
// own thread instead (see PortSession).
namespace port_line {

// True where write_all can put bytes on the line from any thread.
bool direct_writes_supported();

// Writes every byte of `bytes` to the port's descriptor `handle`, waiting
// for room in its output buffer, but not past `deadline` nor once
// `keep_waiting` says no. False when the line took not all of them in time,
// or refused them (the event loop hears of that failure from the port itself).
bool write_all(qintptr handle, const QByteArray &bytes, const QDeadlineTimer &deadline,
               const std::function<bool()> &keep_waiting);

}  // namespace port_line
