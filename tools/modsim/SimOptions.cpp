/*
 * Fills a SimConfig from the command line and words the help text. parse() declares the options,
 * deals with a help or version request, copies paths and switches, builds the two version blocks
 * and then reads the numbers, the identity and the status fields. The first bad value puts a
 * message into the error string and ends the parse with false, which can leave the config partly
 * filled. Option names are plain strings, so the spelling in add_options() must match the one in
 * the readers and in SimSettingTable.
 */
#include "SimOptions.h"

#include "SimSettingTable.h"
#include "SimStatusRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

// Both defaults go through version_block() like typed text, so they must keep to five texts within
// the slot lengths below, or a start without the option ends in an error.
const char *const SimOptions::default_app_version = "APP.PX30,V1.0.0,2026-01-01,HW1.0,QH-PX30";
const char *const SimOptions::default_boot_version = "KWQ.BOOT.PX30,V0.9.0,2025-06-01,HW1.0,BL-PX30";

namespace {

// Each slot begins where the one before it ends: 0 + 22 = 22, 22 + 9 = 31, 31 + 12 = 43, 43 + 9 =
// 52, and 52 + 12 = 64 closes the block. Change offsets and lengths together, or slots overlap or
// leave gaps.
const int text_offsets[5] = {0, 22, 31, 43, 52};
// Counted in bytes, with no room kept for a closing zero: a text that fills its slot runs straight
// into the next one.
const int text_lengths[5] = {22, 9, 12, 9, 12};

// The status field list comes from SimStatusRecord; the control lines and log kinds are written
// out by hand, so a change in their handling needs an edit here too.
QString description()
{
    QStringList lines{
        "A simulated remote-IO module on a pseudo-terminal. Prints the device path on its first",
        "line, then answers as a module would until stdin closes, \"quit\" is read, it is killed",
        "or a hang-up fault fires.",
        "",
        "Status fields for --status and \"set status\" (284-byte record, little-endian):"};
    lines << SimStatusRecord::field_help();
    lines << "  Numbers are decimal or 0x-prefixed hex. A parameter save changes the record,"
          << "  a factory restore puts back the parameter fields given at the start."
          << ""
          << "Control lines on stdin:"
          << "  set status FIELD=VALUE   change a status field"
          << "  set model NAME           change the model name of the identification answer"
          << "  set fault NAME=VALUE     change a fault or answer option while running: silent,"
          << "                           noise, ack-fe (on/off), drop-every, corrupt-every,"
          << "                           refuse-every, no-confirm, chunk-count, truncate-answers,"
          << "                           busy-step (a number, or off), refuse-byte, param-result"
          << "                           (a byte), calibration-time, busy-time, end-delay (seconds),"
          << "                           no-read (on/off), flood (a payload in hex, or off);"
          << "                           counting starts anew"
          << "  send HEX                 send this payload as a frame (e.g. \"send 09\")"
          << "  raw HEX                  write these bytes to the line unframed (logged as raw)"
          << "  hangup                   close the line as a pulled adapter does, then exit"
          << "  quit                     exit"
          << ""
          << "Log lines (--log): \"in HEX\" received payload, \"bad HEX\" body failing its check,"
          << "\"out HEX\" sent payload, \"drop HEX\" request dropped by a fault, \"corrupt HEX\""
          << "answer sent with a wrong check byte (also logged as out), \"noise HEX\" bytes sent"
          << "between frames, \"raw HEX\" bytes written by the raw control line, \"hangup\","
          << "and \"note TEXT\" for state changes. Bytes sent while no client has the device"
          << "open are logged but lost, as on a real serial port."
          << "A dropped request is logged as drop only, not as in.";
    return lines.join('\n');
}

// An entry with a third text takes a value; one without is a switch, tested with isSet() alone. A
// name missing here is refused as unknown when typed, even if SimSettingTable lists it. The
// defaults shown for the identity and the version blocks come from the constants in use; the
// others are plain text and must be changed along with the value they describe.
void add_options(QCommandLineParser &parser)
{
    parser.addOptions({
        {"link", "Also make a symlink PATH to the device.", "PATH"},
        {"model", "Model name of the identification answer (default PX30-RTU-MT).", "NAME"},
        {"identity", QString("The 12 identity bytes as 24 hex digits (default %1).").arg(SimConfig::default_identity_hex),
         "HEX"},
        {"app-version", QString("Texts 1 to 5 of the application version block (default \"%1\").")
                            .arg(SimOptions::default_app_version), "T1,T2,T3,T4,T5"},
        {"boot-version", QString("Texts 1 to 5 of the boot-loader version block (default \"%1\").")
                             .arg(SimOptions::default_boot_version), "T1,T2,T3,T4,T5"},
        {"status", "Set a status field (repeatable); names below.", "FIELD=VALUE"},
        {"calibration-time", "A calibration ends this long after its start (default 3).", "SEC"},
        {"param-result", "Byte 1 of the parameter command answer; anything but 0xBB is a "
                         "failure and changes nothing (default 0xBB).", "BYTE"},
        {"save-image", "Write the received image there when an update's end step verifies.", "PATH"},
        {"hold-boot-in", "Confirm a boot-in only once PATH exists (checked every 20 ms; a test opens "
                         "a window between an update's checks and its start with it).", "PATH"},
        {"heartbeat", "Send an unprompted 0x09 frame every SEC seconds.", "SEC"},
        {"log", "Write one line per frame event there.", "PATH"},
        {"ignore-stdin", "Keep running when stdin closes."},
        {"drop-every", "Fault: ignore every Nth received request.", "N"},
        {"corrupt-every", "Fault: send every Nth answer with a wrong check byte.", "N"},
        {"noise", "Fault: send random bytes (never 0x80 or 0x81) before every frame."},
        {"silent", "Fault: never send anything."},
        {"stay-in-boot", "Fault: run the boot loader from the start and never leave it."},
        {"start-in-boot", "Run the boot loader from the start, as a module whose update was cut off "
                          "does; the next reboot starts the application."},
        {"boot-no-model", "The boot loader leaves the identification request unanswered, as one that does "
                          "not know it (by default the boot loader tells its model, as the application does)."},
        {"no-model", "Fault: leave every identification request unanswered, the application's too."},
        {"end-delay", "Fault: confirm the end step SEC seconds after it was asked, as a module that "
                      "checks and commits its image slowly; meanwhile other requests are answered "
                      "as usual, a repeated end is ignored, and a reboot drops the unfinished end.", "SEC"},
        {"no-confirm", "Fault: ignore every request of update step STEP (1 boot-in, 2 start, "
                       "3 packet, 4 end, 5 reboot).", "STEP"},
        {"ack-fe", "Fault: acknowledge packets with 0xFE instead of 3."},
        {"refuse-every", "Fault: answer every Nth packet with the refuse byte and do not store it.", "N"},
        {"refuse-byte", "The byte a refused packet is answered with (default 7).", "B"},
        {"hangup-after", "Fault: close the line SEC seconds after the start, then exit.", "SEC"},
        {"baud", "Pace every byte in both directions at RATE baud, 10 bits a byte.", "RATE"},
        {"chunk-count", "Fault: claim N data bytes (0 to 255) in every status chunk answer, "
                        "whatever the record holds there.", "N"},
        {"truncate-answers", "Fault: cut every answer to its first N payload bytes.", "N"},
        {"flood", "Fault: send this payload (hex, code byte first, e.g. 09 or 01 and 64 data bytes) as "
                  "frames over and over, as fast as the line takes them; not logged.", "HEX"},
        {"no-read", "Fault: never read the line, so what the client writes backs up."},
        {"busy-step", "Fault: each request of update step STEP keeps the module busy for --busy-time "
                      "before it is answered; requests arriving meanwhile wait and are answered right "
                      "after it, all at once.", "STEP"},
        {"busy-time", "How long a request of --busy-step keeps the module busy (default 0).", "SEC"},
        {"answer-delay", "Fault: every answer reaches the line SEC seconds after its request, as through a "
                         "slow line or device server; the module acts on each request at once and goes on "
                         "reading, and its answers keep their order.", "SEC"},
    });
}

// Each table entry pairs an option name with a pointer to a SimConfig member, and
// config.*option.field is where the value lands. A new number option thus needs a table entry and
// a declaration in add_options(), but no code here. Options not given are passed over and keep the
// value the config came with.
bool read_numbers(const QCommandLineParser &parser, SimConfig &config, QString &error)
{
    for (const SimSettingTable::WholeNumber &option : SimSettingTable::whole_numbers()) {
        if (!parser.isSet(option.name))
            continue;
        if (!SimSettingTable::read_whole_number(parser.value(option.name), option.minimum, option.maximum,
                                                config.*option.field)) {
            error = QString("--%1 needs a whole number from %2 to %3, not \"%4\"")
                        .arg(option.name).arg(option.minimum).arg(option.maximum).arg(parser.value(option.name));
            return false;
        }
    }
    for (const SimSettingTable::Seconds &option : SimSettingTable::times()) {
        if (parser.isSet(option.name) && !SimSettingTable::read_seconds(parser.value(option.name), config.*option.field)) {
            error = QString("--%1 needs a number of seconds, not \"%2\"").arg(option.name, parser.value(option.name));
            return false;
        }
    }
    for (const SimSettingTable::Byte &option : SimSettingTable::bytes()) {
        if (parser.isSet(option.name) && !SimSettingTable::read_byte(parser.value(option.name), config.*option.field)) {
            error = QString("--%1 needs a byte value (0 to 255 or 0x00 to 0xFF)").arg(option.name);
            return false;
        }
    }
    return true;
}

// Dashes, colons and spaces are removed before the digits are counted, so twelve pairs joined by
// colons, 35 characters, come down to the 24 digits needed.
bool read_identity(const QCommandLineParser &parser, SimConfig &config, QString &error)
{
    if (!parser.isSet("identity"))
        return true;
    const QString text = parser.value("identity").remove(QRegularExpression("[-: ]"));
    // fromHex() skips characters that are not hex digits instead of failing, so this check has to
    // come first. SimModule puts a fixed run of zeros ahead of the identity and relies on its
    // length to fill the block's end.
    if (!QRegularExpression("^[0-9A-Fa-f]{24}$").match(text).hasMatch()) {
        error = "--identity needs 12 bytes as 24 hex digits, not \"" + parser.value("identity") + "\"";
        return false;
    }
    config.identity = QByteArray::fromHex(text.toLatin1());
    return true;
}

// Tries each entry on a throwaway record, so a refused name or value is reported before the
// simulator starts. The config keeps the texts in order and SimModule applies them in that order,
// so for a field given twice the later value stands.
bool read_status(const QCommandLineParser &parser, SimConfig &config, QString &error)
{
    SimStatusRecord probe;
    for (const QString &entry : parser.values("status")) {
        const int equals = entry.indexOf('=');
        // The first equals sign splits the entry, so "a=b=c" means name a and value b=c. A
        // position of -1 means there is no sign, 0 that the name is empty.
        if (equals <= 0) {
            error = "--status needs FIELD=VALUE, not \"" + entry + "\"";
            return false;
        }
        const QString name = entry.left(equals).trimmed();
        const QString value = entry.mid(equals + 1);
        error = probe.set_field(name, value);
        if (!error.isEmpty())
            return false;
        config.status_fields.append({name, value});
    }
    return true;
}

}  // namespace

// Lays the texts into their slots of a zero-filled block. An empty text keeps its place: "A,,C"
// puts A at byte 0 and C at byte 31 and leaves bytes 22 to 30 zero. The messages name no option,
// since both blocks are built here; parse() puts the name in front. After a text that is too long
// the block holds only the ones before it, so use it only when the result is true.
bool SimOptions::version_block(const QString &texts, QByteArray &block, QString &error)
{
    const QStringList parts = texts.split(',');
    if (parts.size() > 5) {
        error = "a version block holds at most five texts, not " + QString::number(parts.size());
        return false;
    }
    block = QByteArray(64, '\0');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray text = parts.at(i).toUtf8();
        // The size is in UTF-8 bytes, not characters: 22 plain letters fit the first slot, 22
        // letters of two bytes each make 44 and are refused.
        if (text.size() > text_lengths[i]) {
            error = QString("version text %1 \"%2\" is longer than its %3 bytes")
                        .arg(i + 1).arg(parts.at(i)).arg(text_lengths[i]);
            return false;
        }
        // Replaces as many bytes as it inserts, so the block stays 64 bytes long and later offsets
        // stay right.
        block.replace(text_offsets[i], text.size(), text);
    }
    return true;
}

// Calls the parser's parse(), not process(), which would print its message and end the program by
// itself. A false result with help set carries text to show, not an error, so the caller has to
// look at help first.
bool SimOptions::parse(const QStringList &arguments, SimConfig &config, QString &error, bool &help)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help_option = parser.addHelpOption();
    const QCommandLineOption version_option = parser.addVersionOption();
    add_options(parser);
    help = false;
    // An unknown option stops here, before help is looked at, so "--help" next to a misspelt
    // option gives the error.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(help_option)) {
        help = true;
        error = parser.helpText();
        return false;
    }
    if (parser.isSet(version_option)) {
        help = true;
        error = QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = "unexpected argument \"" + parser.positionalArguments().first() + "\"";
        return false;
    }
    // value() gives an empty string for an option not given, so these four paths are overwritten
    // in any case. The model below is set only when given, which keeps the config's default.
    config.link_path = parser.value("link");
    config.log_path = parser.value("log");
    config.save_image_path = parser.value("save-image");
    config.hold_boot_in_path = parser.value("hold-boot-in");
    if (parser.isSet("model"))
        config.model = parser.value("model").toUtf8();
    config.noise = parser.isSet("noise");
    config.silent = parser.isSet("silent");
    config.stay_in_boot = parser.isSet("stay-in-boot");
    config.start_in_boot = parser.isSet("start-in-boot");
    config.boot_no_model = parser.isSet("boot-no-model");
    config.no_model = parser.isSet("no-model");
    config.ack_fe = parser.isSet("ack-fe");
    config.ignore_stdin = parser.isSet("ignore-stdin");
    config.no_read = parser.isSet("no-read");
    if (parser.isSet("flood") && !SimSettingTable::read_payload(parser.value("flood"), config.flood_payload)) {
        error = "--flood needs a payload of 1 to 256 bytes in hex, not \"" + parser.value("flood") + "\"";
        return false;
    }
    const QString app = parser.isSet("app-version") ? parser.value("app-version") : default_app_version;
    const QString boot = parser.isSet("boot-version") ? parser.value("boot-version") : default_boot_version;
    if (!version_block(app, config.app_version, error)) {
        error = "--app-version: " + error;
        return false;
    }
    if (!version_block(boot, config.boot_version, error)) {
        error = "--boot-version: " + error;
        return false;
    }
    // The chain stops at the first failure and so keeps its message. read_status() comes last
    // because it empties error with each good entry and would wipe an earlier reason.
    return read_numbers(parser, config, error) && read_identity(parser, config, error)
        && read_status(parser, config, error);
}
