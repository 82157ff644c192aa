#pragma once

#include <QByteArray>
#include <QtGlobal>

// Writing to an open serial port's descriptor from any thread. The only
// code of the program that makes system calls on the port; where the
// system offers no such calls, frames go through QSerialPort in the port's
// own thread instead (see PortSession).
namespace port_line {

// True where write_all can put bytes on the line from any thread.
bool direct_writes_supported();

// Writes every byte of `bytes` to the port's descriptor `handle`, waiting
// for room in its output buffer. False when the line refused them (the
// event loop hears of the failure from the port itself).
bool write_all(qintptr handle, const QByteArray &bytes);

}  // namespace port_line
