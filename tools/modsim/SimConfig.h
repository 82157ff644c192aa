#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Everything the command line sets: who the module is and which faults it
// shows. Zero in a counter or a time means "off".
struct SimConfig
{
    // The module's identity unless --identity gives another.
    static constexpr const char *default_identity_hex = "0A1B2C3D4E5F60718293A4B5";
    // Byte 1 of a parameter command answer: the command was carried out.
    static constexpr quint8 parameter_success = 0xBB;

    QString link_path;         // symlink to the device, if wanted
    QString log_path;          // frame log, if wanted
    QString save_image_path;   // where a verified update image is written
    QString hold_boot_in_path; // boot-in is confirmed only once this file exists
    QByteArray model = "PX30-RTU-MT";
    QByteArray identity = QByteArray::fromHex(default_identity_hex);
    QByteArray app_version;    // 64-byte block
    QByteArray boot_version;   // 64-byte block
    QList<QPair<QString, QString>> status_fields;  // FIELD=VALUE in the given order
    double calibration_seconds = 3.0;
    double heartbeat_seconds = 0.0;
    quint8 param_result = parameter_success;
    bool ignore_stdin = false;

    // Faults.
    int drop_every = 0;
    int corrupt_every = 0;
    bool noise = false;
    bool silent = false;
    bool stay_in_boot = false;
    bool start_in_boot = false;      // boot loader at the start, left at the next reboot
    bool boot_no_model = false;      // the boot loader leaves the identification unanswered
    bool no_model = false;           // the identification goes unanswered whatever runs
    double end_delay_seconds = 0.0;  // the end step is confirmed this long after it was asked
    int no_confirm_step = 0;
    bool ack_fe = false;
    int refuse_every = 0;
    quint8 refuse_byte = 7;
    double hangup_after_seconds = 0.0;
    int baud = 0;
    int chunk_count = -1;      // claimed byte count of every status chunk, -1: the true one
    int truncate_answers = 0;  // answers cut to this many payload bytes
    QByteArray flood_payload;  // sent as frames over and over while not empty
    bool no_read = false;      // the module reads nothing: the client's writes back up
    int busy_step = 0;         // update step whose requests keep the module busy
    double busy_seconds = 0.0; // how long each such request keeps it busy
    double answer_delay_seconds = 0.0; // every answer reaches the line this long after its request
};
