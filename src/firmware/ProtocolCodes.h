#pragma once

#include <QByteArray>
#include <QtGlobal>

// Every byte value the tool and a module agree on, named once: the command
// codes that open a payload, the sub-codes that follow them, the data
// lengths of the answers and the fixed requests. A payload is a frame's body
// before framing: its first byte is the command code, the rest its data.
namespace protocol {

// ---- command codes: the first byte of every payload ----
constexpr quint8 code_query = 0x00;             // tool asks for a version block or the identity
constexpr quint8 code_info = 0x01;              // module answers a query
constexpr quint8 code_update_step = 0x04;       // tool sends one step of a firmware update
constexpr quint8 code_update_answer = 0x05;     // module confirms or refuses an update step
constexpr quint8 code_test = 0x06;              // tool sends test data
constexpr quint8 code_test_result = 0x07;       // module answers test data
constexpr quint8 code_display_state = 0x08;     // module reports direction, floor and functions
constexpr quint8 code_heartbeat = 0x09;         // module asks whether the tool is alive
constexpr quint8 code_heartbeat_answer = 0x0A;  // tool answers a heartbeat
constexpr quint8 code_input_notice = 0x0B;      // module reports its inputs
constexpr quint8 code_output_notice = 0x0C;     // tool sets outputs
constexpr quint8 code_common = 0x0D;            // tool sends application data
constexpr quint8 code_common_answer = 0x0E;     // module answers application data

// ---- what a query (00) asks for: its one data byte ----
constexpr quint8 query_application_info = 0x00;  // version block of the running application
constexpr quint8 query_boot_info = 0x01;         // version block of the boot loader
constexpr quint8 query_identity = 0x02;          // the module's identity bytes

// ---- application data (0D): its first data byte ----
constexpr quint8 common_identification = 0x03;  // asks the model name
constexpr quint8 common_status_chunk = 0x04;    // asks one chunk of the status record
constexpr quint8 common_parameters = 0x05;      // restores, saves or restarts the parameters
constexpr quint8 common_calibration = 0xFC;     // starts or polls a calibration

// ---- update steps (04): the data byte after the code, echoed in 05 ----
constexpr quint8 step_boot_in = 1;  // enter the boot loader, identity attached
constexpr quint8 step_start = 2;    // image size and checksum
constexpr quint8 step_packet = 3;   // one packet of image bytes
constexpr quint8 step_end = 4;      // all packets sent
constexpr quint8 step_reboot = 5;   // start the new application

constexpr int packet_size = 64;    // image bytes in one packet request
constexpr int request_size = 70;   // every update step request, padded with zeros
constexpr int identity_size = 12;  // the module's identity bytes
constexpr char packet_fill = char(0xFF);  // stands for image bytes past the image's end

// ---- calibration (0D FC): the action byte after the sub-code ----
constexpr quint8 calibration_poll = 0x00;     // asks whether the calibration still runs
constexpr quint8 calibration_start = 0x01;    // starts a calibration
constexpr quint8 calibration_running = 0x01;  // in the answer: the calibration still runs

// The data byte of a heartbeat answer (0A): the tool is alive.
constexpr quint8 heartbeat_alive = 0xAA;

// ---- data lengths of the module's payloads, code byte excluded ----
constexpr int info_answer_length = 64;     // 01: a version block or the identity
constexpr int test_result_length = 7;      // 07
constexpr int display_state_length = 9;    // 08: d0..d8
constexpr int input_notice_length = 16;    // 0B: one byte per input
constexpr int common_answer_length = 66;   // 0E: application data answer
constexpr int common_request_length = 66;  // 0D requests of fixed size, code byte excluded

// ---- fixed requests; literals, so sending one at every tick allocates nothing ----

// 00 02: the module's identity.
inline QByteArray identity_query() { return QByteArrayLiteral("\x00\x02"); }
// 00 00: the running application's version block.
inline QByteArray version_query() { return QByteArrayLiteral("\x00\x00"); }
// 0D 03 00 00: the model name.
inline QByteArray model_query() { return QByteArrayLiteral("\x0D\x03\x00\x00"); }
// 03 00 00: the data of the model query, for senders that add the code 0D.
inline QByteArray model_query_data() { return QByteArrayLiteral("\x03\x00\x00"); }
// 00 (application) and 01 (boot loader): the data of a version query, for
// senders that add the code 00.
inline QByteArray application_info_query_data() { return QByteArrayLiteral("\x00"); }
inline QByteArray boot_info_query_data() { return QByteArrayLiteral("\x01"); }
// 0A AA: the answer to a heartbeat.
inline QByteArray heartbeat_answer() { return QByteArrayLiteral("\x0A\xAA"); }

// ---- answers read ----

// The model name in the data of an identification answer (0E's data, code
// byte excluded): the sub-code and its status, then the name up to its first
// zero byte or the end of the answer's data.
inline QByteArray model_name(const QByteArray &identification_data)
{
    constexpr int name_offset = 2;
    QByteArray name = identification_data.mid(name_offset, common_answer_length - name_offset);
    const int zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    return name;
}

}  // namespace protocol
