// orvanetools-cli over a cabinet of modules: one JSON document on stdout,
// one conversation per device, module texts that cannot reach the terminal,
// silent ports that hold up nobody, configurations carried from one module
// to another, dry runs, the service log's run id and history's filters.
// Every module is an orvane-modsim on its own pseudo-terminal.

#include "CliProcess.h"
#include "ModSim.h"
#include "SimRow.h"
#include "TestImage.h"
#include "Wait.h"

#include "iomodule/ServiceLog.h"
#include "link/PortSession.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// Stdout as exactly one JSON document on one line; a null document when it
// is anything else (two documents, a stray line before or after).
QJsonDocument only_document(const QString &out)
{
    // SkipEmptyParts drops the empty piece after the closing newline, so "{}\n" counts as one
    // line. Empty output gives no line and a second document gives two, and both end in the null
    // document.
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    if (lines.size() != 1)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(lines.first().toUtf8(), &error);
    // Null is the failure signal. Callers that skip isNull() and go straight to array() or
    // object() get an empty one, so their size and value checks fail instead.
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

// Gives the first entry of that port, or an empty object when the log has none. On an empty object
// value("result").toInt() is 0, the same as a success, so compare a nonzero result or a text to
// prove that the entry is there.
QJsonObject entry_of(const ServiceLog::Reading &reading, const QString &port)
{
    for (const QJsonObject &entry : reading.entries)
        if (entry.value("port").toString() == port)
            return entry;
    return {};
}

// Replaces whatever the file held, so a case with several data rows can reuse one name. A short
// write counts as a failure, and the file is closed on return, before the command under test is
// started to read it.
bool write_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Columns of a terminal line: the Chinese result texts take two each.
int columns(const QString &line)
{
    int width = 0;
    for (const QChar c : line)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

// What a case starts: simulators by their arguments, and the command's
// words; "@N" stands for the device of simulator N, "@log" for a service log.
using Sims = QList<QStringList>;

}  // namespace

// Every case starts its own simulators and the real command, then judges exit code, output, the
// frames the simulators logged and the service log. Only the files in m_dir outlive a case, so
// each case uses file names of its own, unless sharing is meant.
class TestCliCabinet : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases and data rows, and gone with the object. mixed_cabinet hands the whole
    // directory to --images, so an image file that an earlier case leaves here becomes a candidate
    // there; adapter-copy.bin, a second image of one model, is made in a case that runs after it.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Turns the markers of a data row into real names. Data functions run before any simulator of
    // their rows exists, so the rows can hold only markers, and the test body replaces them once
    // the simulators have started.
    QStringList expand(const QStringList &words, SimRow &sims) const
    {
        QStringList expanded;
        for (const QString &word : words) {
            // The named markers have to be tested before the general '@' branch: toInt() of "log"
            // or "image" is 0, so they would silently become the device of simulator 0. A new
            // marker needs its own branch above that one.
            if (word == "@log")
                expanded << path("json-log.jsonl");
            else if (word == "@image")
                expanded << path("adapter.bin");
            else if (word == "@saved")
                expanded << path("saved-for-json.json");
            else if (word.startsWith('@'))
                expanded << sims.at(word.mid(1).toInt()).device();
            else
                expanded << word;
        }
        return expanded;
    }

private Q_SLOTS:
    // Qt Test runs this before the first case, and a failure here skips them all. The files made
    // here are read by cases throughout the class, so no case may change them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One image per model, each with its own version.
        QVERIFY(test_image::write(path("adapter.bin"),
                                  test_image::make(4000, "PX30-RTU-MT",
                                                   test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"))));
        // A complete and valid adapter configuration, what "@saved" stands for in the rows. It
        // names no identity, so it can be loaded into any adapter.
        QVERIFY(write_file(path("saved-for-json.json"),
                           R"({"model":"PX30-RTU-MT","ip":"10.0.0.2","di_base":0,"mask":"255.255.255.0",
                               "do_base":100,"gateway":"10.0.0.1","ai_base":200,"keep_time":3000,"ao_base":300})"));
        // The second model's image. No case names it on a command line; mixed_cabinet lets the
        // command find it through the directory and compares the written bytes with it.
        QVERIFY(test_image::write(path("tc.bin"), test_image::make(3000, "PX30-8TC",
                                                                   test_image::version_block("APP.TC", "V3.0.0", "QH-TC"))));
    }

    // Every command with --json: stdout holds one document and nothing else,
    // whether it succeeds or fails, for one port or several.
    void json_is_the_whole_stdout_data()
    {
        // "status" is the exit code expected, and "array" says whether the document is an array.
        // Commands that take several ports give an array even for one port, while identify,
        // status, config show and calibrate give an object, as does a command that fails before it
        // has ports to report on.
        QTest::addColumn<Sims>("sims");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("array");
        // One simulator with default settings: the inner {} is an empty argument list. Sims{}
        // would start none, which is what the rows without a module use.
        const Sims one{{}};
        const Sims two{{}, {}};
        // Shortens the wait for an answer, so that a row with a silent module ends soon.
        const QStringList fast{"--answer-timeout", "200"};
        QTest::newRow("scan") << one << QStringList{"scan", "--only", "--port", "@0"} << 0 << true;
        // Nothing found is a failure with a status of its own, 12, yet stdout still holds an
        // array, so a reader of the JSON needs no special case.
        QTest::newRow("scan, nothing answers") << Sims{{"--silent"}} << QStringList{"scan", "--only", "--port", "@0"}
                                               << 12 << true;
        QTest::newRow("identify") << one << QStringList{"identify", "--port", "@0"} << 0 << false;
        QTest::newRow("identify, silent") << Sims{{"--silent"}} << QStringList{"identify", "--port", "@0"} + fast
                                          << 1 << false;
        QTest::newRow("status") << one << QStringList{"status", "--port", "@0"} << 0 << false;
        QTest::newRow("status of an io module")
            << Sims{{"--model", "PX30-8TC"}} << QStringList{"status", "--port", "@0"} << 13 << false;
        QTest::newRow("config show") << one << QStringList{"config", "show", "--port", "@0"} << 0 << false;
        QTest::newRow("config set, one port")
            << one << QStringList{"config", "set", "--keep-time", "900", "--port", "@0", "--service-log", "@log"} << 0
            << true;
        QTest::newRow("config set, two ports")
            << two
            << QStringList{"config", "set", "--ip-from", "10.0.0.5", "--port", "@0", "--port", "@1", "--service-log",
                           "@log"}
            << 0 << true;
        // The value is refused with the usage status 64, but the result still comes as an array
        // with a row for the port, unlike a bad option, which gives a single object.
        QTest::newRow("config set, refused value")
            << one << QStringList{"config", "set", "--keep-time", "70000", "--port", "@0", "--no-service-log"} << 64
            << true;
        // One port succeeds and one refuses. The exit code is the refusal's 14, and the array must
        // still have a row for both ports.
        QTest::newRow("config restore, one refuses")
            << Sims{{}, {"--param-result", "0"}}
            << QStringList{"config", "restore", "--port", "@0", "--port", "@1", "--service-log", "@log"} << 14 << true;
        QTest::newRow("config load, two ports")
            << two << QStringList{"config", "load", "@saved", "--ip-from", "10.0.0.8", "--port", "@0", "--port", "@1",
                                  "--no-service-log"}
            << 0 << true;
        // The simulator is started but not addressed. The port named does not exist, which has to
        // end in a row with status 10 and not in a bare message.
        QTest::newRow("config load, a port that cannot open")
            << one << QStringList{"config", "load", "@saved", "--port", "/nonexistent/port", "--no-service-log"} << 10
            << true;
        QTest::newRow("config save, two ports")
            << two << QStringList{"config", "save", "--port", "@0", "--port", "@1"} << 0 << true;
        QTest::newRow("restart, one port") << one << QStringList{"restart", "--port", "@0", "--service-log", "@log"}
                                           << 0 << true;
        QTest::newRow("restart, a port that cannot open")
            << one << QStringList{"restart", "--port", "@0", "--port", "/nonexistent/port", "--service-log", "@log"}
            << 10 << true;
        QTest::newRow("calibrate an adapter")
            << one << QStringList{"calibrate", "--port", "@0", "--no-service-log"} << 13 << false;
        QTest::newRow("update, one port") << one << QStringList{"update", "--port", "@0", "--no-service-log", "@image"}
                                          << 0 << true;
        QTest::newRow("update, one refused")
            << Sims{{}, {"--model", "PX30-8TC"}}
            << QStringList{"update", "--port", "@0", "--port", "@1", "--no-service-log", "@image"} << 13 << true;
        // "missing.bin" is no marker, so it goes to the command as it stands, a name relative to
        // the working directory. The image is looked for before the ports are reported on, hence
        // one object and status 2.
        QTest::newRow("update, no image") << one << QStringList{"update", "--port", "@0", "missing.bin"} << 2 << false;
        // Reads the log that the rows above with "@log" have written to in the same file, so in a
        // full run it has real entries to print.
        QTest::newRow("history") << Sims{} << QStringList{"history", "--service-log", "@log"} << 0 << true;
        QTest::newRow("bad option") << Sims{} << QStringList{"identify", "--no-such-option"} << 64 << false;
        QTest::newRow("missing port") << Sims{} << QStringList{"restart"} << 64 << false;
    }

    // Runs each row with --json added at the end and checks exit code, form of the document and
    // the results inside it against each other.
    void json_is_the_whole_stdout()
    {
        QFETCH(Sims, sims);
        QFETCH(QStringList, command);
        QFETCH(int, status);
        QFETCH(bool, array);
        SimRow row;
        for (const QStringList &args : sims)
            row.add(args);
        // Also reached with no simulator at all, for the rows that need none.
        QVERIFY(row.start());
        // The words are expanded after start(), since "@0" stands for the pseudo-terminal of a
        // running simulator.
        const CliRun run = run_cli(expand(command, row) + QStringList{"--json"});
        QCOMPARE(run.exit_code, status);
        const QJsonDocument document = only_document(run.out);
        QVERIFY2(!document.isNull(), qPrintable(run.out));
        QCOMPARE(document.isArray(), array);
        // A failing command that prints an object repeats its exit code in "result", so a script
        // may read either of the two.
        if (status != 0 && document.isObject())
            QCOMPARE(document.object().value("result").toInt(), status);
        // Per-port rows are expected here. scan is left out because its rows stand for what it
        // found, and the rows without simulators because history prints log entries and not ports.
        if (document.isArray() && !sims.isEmpty() && command.first() != "scan") {
            const QJsonArray rows = document.array();
            // Ports that could not be opened count too: restart with "@0" and "/nonexistent/port"
            // has to give 2 rows.
            QCOMPARE(rows.size(), command.count("--port"));
            // The rows of config save are the saved configurations themselves and need no result.
            // at(1) is within range, since a command that reaches this loop has at least "--port"
            // and its value after the first word.
            for (const QJsonValue &value : rows)
                QVERIFY(value.toObject().contains("result") || command.at(1) == "save");
        }
    }

    // Stdout that takes nothing (a full disk): every document, and every
    // text a command is asked for, is written whole or the command fails and
    // says why; a command that failed already keeps its own status.
    void a_full_standard_output_fails_the_command_data()
    {
        // Takes over all JSON rows with their statuses and adds the text ones. The "array" column
        // is still filled but not fetched, since nothing reaches stdout to be parsed.
        json_is_the_whole_stdout_data();
        QTest::newRow("config save, text") << Sims{{}} << QStringList{"config", "save", "--port", "@0"} << 0 << false;
        QTest::newRow("identify, text") << Sims{{}} << QStringList{"identify", "--port", "@0"} << 0 << false;
        QTest::newRow("help") << Sims{} << QStringList{"--help"} << 0 << false;
    }

    // Uses QProcess directly in place of run_cli, because stdout has to be redirected before the
    // command starts.
    void a_full_standard_output_fails_the_command()
    {
        QFETCH(Sims, sims);
        QFETCH(QStringList, command);
        QFETCH(int, status);
        SimRow row;
        for (const QStringList &args : sims)
            row.add(args);
        QVERIFY(row.start());
        // The row's name decides whether --json is added: names that end in "text" and the help
        // row run without it. Renaming a row or adding one with that ending changes what is run.
        const bool text = QString::fromLatin1(QTest::currentDataTag()).endsWith("text") || command == QStringList{"--help"};
        QProcess process;
        // On Linux /dev/full opens like any file, and each write to it fails with ENOSPC, which is
        // the "No space left on device" expected below.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(cli_program(), expand(command, row) + (text ? QStringList{} : QStringList{"--json"}));
        const CliRun run = finish(process);
        // A command that would have succeeded now fails with 74. One that failed anyway keeps its
        // code, so a refused value still gives 64.
        QCOMPARE(run.exit_code, status == 0 ? 74 : status);
        // Required of every row, failed ones included: the cause that set the exit code must not
        // hide that the output was lost as well.
        QVERIFY2(run.err.contains("standard output could not be written whole (No space left on device)"),
                 qPrintable(run.err));
    }

    // The counterpart of the redirected stdout: here the target is named with --to. The command
    // refuses it for not being a regular file, which shows in the message, though the exit code is
    // the same 74.
    void a_file_that_takes_nothing_fails_config_save()
    {
        ModSim sim;
        QVERIFY(sim.start());
        const CliRun run = run_cli({"config", "save", "--port", sim.device(), "--to", "/dev/full"});
        QCOMPARE(run.exit_code, 74);
        QVERIFY2(run.err.contains("/dev/full cannot be written: not a regular file; nothing was saved"),
                 qPrintable(run.err));
    }

    // Two names of one device, or one name twice, are one conversation
    // twice: refused before anything is sent, both names in the message.
    void one_device_under_two_names_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("restart") << QStringList{"restart"};
        QTest::newRow("config set") << QStringList{"config", "set", "--keep-time", "100"};
        QTest::newRow("config save") << QStringList{"config", "save"};
        QTest::newRow("scan") << QStringList{"scan", "--only"};
    }

    // Starts one simulator that is reachable by two names, its device and a link to it, and gives
    // both to the command.
    void one_device_under_two_names()
    {
        QFETCH(QStringList, command);
        // Each row gets a link name of its own, "config set" for example "link-config-set", so
        // that rows do not meet on one path.
        const QString link = path("link-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        ModSim sim({"--link", link});
        QVERIFY(sim.start());
        const CliRun run = run_cli(command + QStringList{"--port", sim.device(), "--port", link});
        QCOMPARE(run.exit_code, 64);
        QVERIFY2(run.err.contains(sim.device()) && run.err.contains(link), qPrintable(run.err));
        // No incoming line at all, not even an identity query, shows that the names were compared
        // before any port was talked to.
        QCOMPARE(sim.log_lines("in").size(), 0);
    }

    // The test program itself plays the other program. It opens the port before the command
    // starts; the other way round the command would find the port free and identify the module.
    void port_held_by_another_program()
    {
        ModSim sim;
        QVERIFY(sim.start());
        PortSession holder(sim.device());
        QVERIFY(holder.open());
        // The language is fixed because the message is compared word for word. --lang stands
        // before the command's name.
        const CliRun run = run_cli({"--lang", "en", "identify", "--port", sim.device()});
        QCOMPARE(run.exit_code, 10);
        QVERIFY2(run.err.contains("the port is in use by another program"), qPrintable(run.err));
        holder.stop();
    }

    // A model name and a version text that hold escape sequences, C1 and
    // bidirectional controls reach no terminal: every text output shows them
    // as \xHH or \uHHHH, JSON escapes them as \uHHHH.
    void module_texts_are_shown_not_obeyed_data()
    {
        // Only the command varies. The hostile module is the same in all rows, and the body adds
        // the ports after the words given here.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("both");  // both modules' ports, or the hostile one's alone
        QTest::newRow("scan rows") << QStringList{"scan", "--only"} << true;
        QTest::newRow("restart table") << QStringList{"restart", "--no-service-log"} << true;
        QTest::newRow("scan json") << QStringList{"scan", "--only", "--json"} << true;
        QTest::newRow("identify") << QStringList{"identify"} << false;
        QTest::newRow("identify json") << QStringList{"identify", "--json"} << false;
        QTest::newRow("status") << QStringList{"status"} << false;
        QTest::newRow("config show") << QStringList{"config", "show"} << false;
        // --force is needed because the hostile model name is not the one the image is for.
        // Without it update refuses a module of another model, as update_dry_run shows, and the
        // version text would not get into a plan.
        QTest::newRow("update dry run") << QStringList{"update", "--dry-run", "--force", "@image"} << true;
        QTest::newRow("update dry run, one port") << QStringList{"update", "--dry-run", "--force", "@image"} << false;
        QTest::newRow("update dry run json") << QStringList{"update", "--dry-run", "--force", "--json", "@image"}
                                             << true;
    }

    // Sends the hostile texts through one command and checks twice: that no raw control character
    // is in either stream, and that the escaped form is there. The second check is needed because
    // a command that dropped the text altogether would pass the first.
    void module_texts_are_shown_not_obeyed()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, both);
        // Holds a sequence that sets the window title, one that clears the screen, a right-to-left
        // override, an isolate, a right-to-left mark and the one-character form of ESC [. The last
        // is added as a QChar, since a hex escape takes in all hex digits that follow: "\x9b2J" in
        // the literal would be the character 0x9B2 and a J.
        const QString model = QStringLiteral("PX\x1b]2;owned\x07\x1b[2J") + QChar(0x202E) + QChar(0x2066) +
                              QChar(0x200F) + QChar(0x9B) + "2J";
        SimRow sims;
        // The second field of --app-version is the version number, which is what the update plans
        // print, so the escape sequence is placed there.
        sims.add({"--model", model, "--app-version", QStringLiteral("APP.PX30,V\x1b]0;\x07") + QChar(0x202E) +
                                                         ",2026-01-01,HW1.0,QH-PX30"});
        // The hostile module is added first, so it is also the first port given and the first row
        // of a JSON array, which the check of "model" below relies on.
        if (both)
            sims.add();
        QVERIFY(sims.start());
        const CliRun run = run_cli(expand(command, sims) + sims.port_options());
        for (const ushort raw : {0x1b, 0x07, 0x202E, 0x2066, 0x200F, 0x9B})
            QVERIFY2(!run.out.contains(QChar(raw)) && !run.err.contains(QChar(raw)),
                     qPrintable(QString::number(raw, 16) + ' ' + run.out + run.err));
        if (command.contains("--json")) {
            QVERIFY2(run.out.contains("\\u202e") && run.out.contains("\\u009b"), qPrintable(run.out));
            const QJsonDocument document = only_document(run.out);
            const QJsonObject first = document.isArray() ? document.array().at(0).toObject() : document.object();
            // Parsing must give back the module's exact text, so the escaping in JSON loses
            // nothing. The rows of update are not compared by model.
            if (command.first() != "update")
                QCOMPARE(first.value("model").toString(), model);
            return;
        }
        const QString shown = command.first() == "update" ? "V\\x1b]0;\\x07\\u202e"
                                                          : "PX\\x1b]2;owned\\x07\\x1b[2J\\u202e\\u2066\\u200f\\x9b2J";
        QVERIFY2((run.out + run.err).contains(shown), qPrintable(run.out + run.err));
    }

    // Here the texts come out of a log file and not from a module: what was logged once must be
    // harmless when it is printed later. No simulator is needed.
    void history_shows_control_characters()
    {
        const QString log = path("hostile-history.jsonl");
        ServiceLogEntry entry;
        entry.port = "/dev/ttyUSB0";
        entry.identity = "00-00-00-00-00-00-00-00-00-00-00-01";
        entry.model = QStringLiteral("PX\x1b[2J") + QChar(0x202E) + QChar(0x9B);
        entry.action = "restart";
        entry.result = 0;
        entry.result_text = QStringLiteral("ok\x1b]0;t\x07");
        QVERIFY(write_file(log, ServiceLog::line(entry, QDateTime::currentDateTime(), "x") + '\n'));
        const CliRun run = run_cli({"history", "--service-log", log});
        QCOMPARE(run.exit_code, 0);
        for (const ushort raw : {0x1b, 0x07, 0x202E, 0x9B})
            QVERIFY(!run.out.contains(QChar(raw)));
        QVERIFY2(run.out.contains("PX\\x1b[2J\\u202e\\x9b"), qPrintable(run.out));
    }

    // With --only the given ports are the whole search, so one simulator gives exactly one row,
    // whatever other ports the machine has. Without a port there is nothing to look at, and the
    // command is refused with 64.
    void scan_only_the_given_ports()
    {
        SimRow sims;
        sims.add();
        QVERIFY(sims.start());
        CliRun run = run_cli(QStringList{"scan", "--only", "--json"} + sims.port_options());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(only_document(run.out).array().size(), 1);
        run = run_cli({"scan", "--only"});
        QCOMPARE(run.exit_code, 64);
    }

    // A silent port among good ones: the good adapters get their addresses
    // once they are read; the silent port is given up then and is not tried
    // again for the change.
    void ip_from_does_not_wait_for_a_silent_port()
    {
        // The silent module stands second, between good ones, to show both that the later ports
        // are not held up and how the addresses are counted on.
        SimRow sims;
        sims.add();
        sims.add({"--silent"});
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const QString log = path("silent.jsonl");
        const CliRun run = run_cli(QStringList{"config", "set", "--ip-from", "192.168.1.20", "--answer-timeout",
                                               "500", "--service-log", log} +
                                   sims.port_options());
        QCOMPARE(run.exit_code, 1);  // the silent port's, the first failure in port order
        // The frames hold the address in hex: C0 A8 01 14 is 192.168.1.20. The address follows the
        // port's place, so the silent port uses up .21, and the third and fourth ports get .22
        // (16) and .23 (17).
        QCOMPARE(sims.at(0).received("0D 05 AA C0 A8 01 14").size(), 1);
        QCOMPARE(sims.at(2).received("0D 05 AA C0 A8 01 16").size(), 1);
        QCOMPARE(sims.at(3).received("0D 05 AA C0 A8 01 17").size(), 1);
        // Given up before its ten identity queries ran out, and not asked
        // again by the change (which would be ten more).
        QVERIFY2(sims.at(1).received("00 02").size() < 10, qPrintable(sims.at(1).received("00 02").join('\n')));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        // One line per port, with the silent one's failure among them, although no change was ever
        // sent to it.
        QCOMPARE(reading.entries.size(), 4);
        QCOMPARE(entry_of(reading, sims.at(1).device()).value("result").toInt(), 1);
        QCOMPARE(entry_of(reading, sims.at(1).device()).value("action").toString(), QString("config set"));
    }

    // Fewer jobs than ports and more jobs than ports are both fine. Zero and a word are refused as
    // wrong usage.
    void jobs_limit_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<int>("status");
        QTest::newRow("one at a time") << "1" << 0;
        QTest::newRow("more than ports") << "9" << 0;
        QTest::newRow("zero") << "0" << 64;
        QTest::newRow("no number") << "two" << 64;
    }

    // The limit may change only the timing, not the outcome: three restarts whatever the number of
    // jobs.
    void jobs_limit()
    {
        QFETCH(QString, jobs);
        QFETCH(int, status);
        SimRow sims;
        sims.add();
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"restart", "--no-service-log", "--jobs", jobs} + sims.port_options());
        QCOMPARE(run.exit_code, status);
        // Exactly one restart command per module in the accepted rows, so none is left out or
        // restarted twice. A refused limit must leave all three modules alone.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sims.at(i).received("0D 05 88").size(), status == 0 ? 1 : 0);
    }

    // An old adapter's configuration carried over to its replacement: the
    // new one ends up equal to the old one in everything but identity.
    void configuration_carried_over()
    {
        SimRow sims;
        // Four values that differ from the simulator's defaults, so that a match at the end can
        // come only from the saved file.
        sims.add({"--status", "ip=10.1.2.3", "--status", "mask=255.255.0.0", "--status", "keep_time=4321",
                  "--status", "ao_base=77"});
        // An identity of its own tells the replacement from the old adapter. It must still be
        // there after the load.
        sims.add({"--identity", "0102030405060708090A0B0C"});
        QVERIFY(sims.start());
        const QString saved = path("old-adapter.json");
        CliRun run = run_cli({"config", "save", "--port", sims.at(0).device(), "--to", saved});
        QCOMPARE(run.exit_code, 0);
        run = run_cli({"config", "load", saved, "--port", sims.at(1).device(), "--no-service-log"});
        QCOMPARE(run.exit_code, 0);

        QJsonObject old_one = only_document(run_cli({"config", "show", "--json", "--port", sims.at(0).device()}).out).object();
        QJsonObject new_one = only_document(run_cli({"config", "show", "--json", "--port", sims.at(1).device()}).out).object();
        QCOMPARE(new_one.value("identity").toString(), QString("01-02-03-04-05-06-07-08-09-0A-0B-0C"));
        // Port and identity have to differ, so they are taken out, and the comparison then covers
        // every other key that config show prints, those this case does not name included.
        for (const char *key : {"identity", "port"}) {
            old_one.remove(key);
            new_one.remove(key);
        }
        QCOMPARE(new_one, old_one);
        // Guards against two modules that are equal for the wrong reason: had neither value been
        // carried, both would show the simulator's default keep_time of 3000.
        QCOMPARE(new_one.value("keep_time").toInt(), 4321);
    }

    // A file that names its adapters' identities gives each port the
    // configuration of its own module, whatever the order of the ports; a
    // module it does not name is refused before anything is sent; a file
    // naming none goes by order, and says so.
    void configuration_loaded_by_identity_data()
    {
        QTest::addColumn<QList<int>>("order");  // the sims whose ports are given, in that order
        QTest::addColumn<bool>("identities");   // the file keeps the identities
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("ports in the file's order") << QList<int>{0, 1} << true << 0 << "matched to the ports by identity";
        QTest::newRow("ports in the other order") << QList<int>{1, 0} << true << 0 << "matched to the ports by identity";
        // The message holds the file's path, so this name must stay the same as the one the test
        // body saves to. Simulator 2 is the module missing from the file, which keeps only 0 and
        // 1.
        QTest::newRow("a module the file does not name")
            << QList<int>{0, 2} << true << 13 << "which " + path("pair.json") + " does not name; nothing was sent";
        QTest::newRow("no identities: by order") << QList<int>{1, 0} << false << 0 << "in the order given";
    }

    // Saves the configurations of simulators 0 and 1, removes the identities where the row asks
    // for it, loads the file into the ports in the row's order and reads from the frames which
    // module got which address.
    void configuration_loaded_by_identity()
    {
        QFETCH(QList<int>, order);
        QFETCH(bool, identities);
        QFETCH(int, status);
        QFETCH(QString, said);
        SimRow sims;
        sims.add({"--status", "ip=10.0.0.11", "--identity", "0A0000000000000000000001"});
        sims.add({"--status", "ip=10.0.0.22", "--identity", "0B0000000000000000000002"});
        sims.add({"--identity", "0C0000000000000000000003"});
        QVERIFY(sims.start());
        const QString saved = path("pair.json");
        // Without --to the configurations go to stdout as one document, an array for two ports, so
        // the case can edit them before it writes the file.
        CliRun run = run_cli({"config", "save", "--port", sims.at(0).device(), "--port", sims.at(1).device()});
        QCOMPARE(run.exit_code, 0);
        QJsonArray objects = only_document(run.out).array();
        if (!identities)
            for (int i = 0; i < objects.size(); ++i) {
                QJsonObject object = objects.at(i).toObject();
                object.remove("identity");
                // at() gives a copy, so the object without its identity has to be put back into
                // the array.
                objects.replace(i, object);
            }
        QVERIFY(write_file(saved, QJsonDocument(objects).toJson()));
        QStringList ports;
        for (int sim : order)
            ports << "--port" << sims.at(sim).device();
        run = run_cli(QStringList{"config", "load", saved, "--no-service-log"} + ports);
        QCOMPARE(run.exit_code, status);
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
        // 10.0.0.11 and 10.0.0.22 as the parameter command's first bytes.
        const QString to_11 = "0D 05 AA 0A 00 00 0B";
        const QString to_22 = "0D 05 AA 0A 00 00 16";
        // In the refused row simulator 0 is named in the file and could have been served, but it
        // gets nothing either: one unknown module stops the whole load.
        if (status != 0) {
            for (int sim : order)
                QCOMPARE(sims.at(sim).received("0D 05 AA").size(), 0);
            return;
        }
        const bool swapped = !identities && order.first() == 1;
        QCOMPARE(sims.at(0).received(swapped ? to_22 : to_11).size(), 1);
        QCOMPARE(sims.at(1).received(swapped ? to_11 : to_22).size(), 1);
    }

    void configuration_loaded_with_addresses_from()
    {
        SimRow sims;
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const QString saved = path("template.json");
        QCOMPARE(run_cli({"config", "save", "--port", sims.at(0).device(), "--to", saved}).exit_code, 0);
        const CliRun run = run_cli(QStringList{"config", "load", saved, "--ip-from", "192.168.1.50",
                                               "--no-service-log"} + sims.port_options());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(sims.at(0).received("0D 05 AA C0 A8 01 32").size(), 1);
        QCOMPARE(sims.at(1).received("0D 05 AA C0 A8 01 33").size(), 1);
    }

    // A saved file that does not fit is refused before any module is sent
    // anything.
    void configuration_load_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Each row below spoils one thing in this valid configuration, so a refusal has one
        // possible cause.
        const QByteArray good = R"({"model":"PX30-RTU-MT","ip":"10.0.0.2","di_base":0,"mask":"255.255.255.0",
            "do_base":100,"gateway":"10.0.0.1","ai_base":200,"keep_time":3000,"ao_base":300})";
        QTest::newRow("not JSON") << QByteArray("{ip") << 1 << 64 << "no saved configuration";
        // An empty message matches any stderr, so this row checks the status alone.
        QTest::newRow("a value out of range") << QByteArray(good).replace("3000", "70000") << 1 << 64 << "";
        // The key is exchanged for another and not just cut out, so the text stays valid JSON and
        // the refusal comes from the missing parameter, which the message has to name.
        QTest::newRow("a parameter missing") << QByteArray(good).replace(R"("ao_base":300)", R"("x":1)") << 1 << 64
                                             << "ao_base";
        QTest::newRow("an io module's") << QByteArray(good).replace("PX30-RTU-MT", "PX30-8TC") << 1 << 13
                                        << "not an adapter";
        // Three configurations without identities cannot be shared out to two ports, and the
        // command must not simply take the first two.
        QTest::newRow("three for two ports") << "[" + good + "," + good + "," + good + "]" << 2 << 64 << "3 configurations";
    }

    // Starts as many modules as the row has ports, so that there would be someone to send to if
    // the file were accepted.
    void configuration_load_refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ports);
        QFETCH(int, status);
        QFETCH(QString, message);
        SimRow sims;
        for (int i = 0; i < ports; ++i)
            sims.add();
        QVERIFY(sims.start());
        const QString file = path("refused.json");
        QVERIFY(write_file(file, content));
        const CliRun run = run_cli(QStringList{"config", "load", file, "--no-service-log"} + sims.port_options());
        QCOMPARE(run.exit_code, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Not even an identity query may arrive: the file is judged before any port is used.
        for (int i = 0; i < ports; ++i)
            QCOMPARE(sims.at(i).log_lines("in").size(), 0);
    }

    // A dry run connects and identifies, prints the plan and changes
    // nothing: no parameter command, no service log line.
    void dry_run_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("plan");
        QTest::newRow("restart") << QStringList{"restart"} << "would restart";
        QTest::newRow("config set") << QStringList{"config", "set", "--ip-from", "192.168.1.7", "--keep-time", "5000"}
                                    << QStringLiteral("would set ip 192.168.1.100\u2192192.168.1.7, keep_time 3000\u21925000");
        QTest::newRow("config restore") << QStringList{"config", "restore"} << "would restore the factory settings";
    }

    // Runs the command with a service log on two default modules. Their frames and the absence of
    // the log file then show that the plan was all that happened.
    void dry_run()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, plan);
        SimRow sims;
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const QString log = path("dry.jsonl");
        const CliRun run = run_cli(command + QStringList{"--dry-run", "--service-log", log} + sims.port_options());
        QCOMPARE(run.exit_code, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // The first port's plan is the second line of the output. value(1) gives an empty string
        // when there is no such line, so the check fails with the output shown where at(1) would
        // abort.
        QVERIFY2(lines.value(1).startsWith(sims.at(0).device()) && lines.value(1).contains(plan), qPrintable(run.out));
        QVERIFY(lines.value(1).contains("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5") && lines.value(1).contains("PX30-RTU-MT"));
        for (int i = 0; i < 2; ++i) {
            // The two-byte prefix covers the restart command, 0D 05 88, and the parameter command,
            // 0D 05 AA, alike. The identity queries below show that the module was really asked,
            // so the zero does not come from a dead connection.
            QCOMPARE(sims.at(i).received("0D 05").size(), 0);
            QVERIFY(sims.at(i).received("00 02").size() > 0);
        }
        // The file must not even be created. All rows use the same name, so a row that wrote it
        // would make the later ones fail too.
        QVERIFY(!QFile::exists(log));
    }

    // A dry run reports with its exit code that the real run would fail: the second module is no
    // adapter, hence 13, and the first one still gets no command.
    void dry_run_that_would_fail()
    {
        SimRow sims;
        sims.add();
        sims.add({"--model", "PX30-8TC"});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"restart", "--dry-run", "--no-service-log"} + sims.port_options());
        QCOMPARE(run.exit_code, 13);
        QCOMPARE(sims.at(0).received("0D 05").size(), 0);
    }

    // Every line of one run carries the run's id; each port's line is
    // written when that port ends, while a slower port still runs.
    void service_log_lines_of_a_run()
    {
        SimRow sims;
        sims.add();
        sims.add({"--silent"});
        QVERIFY(sims.start());
        const QString log = path("run.jsonl");
        // Started by hand and not through run_cli, since the log has to be looked at while the
        // command is still running.
        QProcess process;
        process.start(cli_program(), QStringList{"restart", "--answer-timeout", "500", "--service-log", log} +
                                         sims.port_options());
        // The good module's line has to appear while the silent port is still waiting for answers.
        // Were the lines written together at the end of the run, the log would not be seen with
        // one entry and a live process.
        QVERIFY(wait_until([&] { return ServiceLog::read(log).entries.size() == 1; }, 20000));
        QCOMPARE(process.state(), QProcess::Running);
        QCOMPARE(finish(process).exit_code, 1);
        // A second run on the same log. It must add its line to the two already there and bring a
        // run id of its own.
        QCOMPARE(run_cli(QStringList{"restart", "--service-log", log, "--port", sims.at(0).device()}).exit_code, 0);

        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 3);
        const QString run = reading.entries.at(0).value("run").toString();
        QVERIFY(!run.isEmpty());
        QCOMPARE(reading.entries.at(1).value("run").toString(), run);
        QVERIFY(reading.entries.at(2).value("run").toString() != run);
    }

    // With --quiet the progress lines go and the table stays: its heading and one line for each of
    // the two ports make 3 lines, with nothing on stderr.
    void quiet_prints_only_the_table()
    {
        SimRow sims;
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"restart", "--quiet", "--no-service-log"} + sims.port_options());
        QCOMPARE(run.exit_code, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith("PORT"));
        QVERIFY(run.err.isEmpty());
    }

    // history's filters, each alone, over a small log of three modules,
    // two days and both outcomes.
    void history_filters_data()
    {
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<QStringList>("expected");  // the ports of the lines printed, oldest first
        QTest::newRow("none") << QStringList() << QStringList{"a", "b", "c", "d"};
        // A date alone starts at midnight, so "c", logged at 07:59:59 that day, is in.
        QTest::newRow("since a date") << QStringList{"--since", "2026-03-04"} << QStringList{"c", "d"};
        // As an end, a date takes in its whole day: "b", logged at 18:30, still belongs to it.
        QTest::newRow("until a date") << QStringList{"--until", "2026-03-03"} << QStringList{"a", "b"};
        QTest::newRow("since a date-time") << QStringList{"--since", "2026-03-03T12:00"} << QStringList{"b", "c", "d"};
        // The limit is exact to the second here: "c" at 07:59:59 is one second inside 08:00:00,
        // and "d" at 10:00 is out.
        QTest::newRow("until a date-time") << QStringList{"--until", "2026-03-04T08:00:00"} << QStringList{"a", "b", "c"};
        QTest::newRow("action") << QStringList{"--action", "config set"} << QStringList{"b"};
        QTest::newRow("port") << QStringList{"--port", "c"} << QStringList{"c"};
        // Failed means any result other than 0, here 14 and 15.
        QTest::newRow("failed") << QStringList{"--result", "failed"} << QStringList{"b", "d"};
        QTest::newRow("ok") << QStringList{"--result", "ok"} << QStringList{"a", "c"};
        QTest::newRow("identity, dashes") << QStringList{"--identity", "00-00-00-00-00-00-00-00-00-00-00-0A"}
                                          << QStringList{"a", "d"};
        // Dashes, colons, none at all and either case are spellings of one identity. "a" and "d"
        // share it, so two entries must be found.
        QTest::newRow("identity, bare, lower case") << QStringList{"--identity", "00000000000000000000000a"}
                                                    << QStringList{"a", "d"};
        QTest::newRow("identity, colons") << QStringList{"--identity", "00:00:00:00:00:00:00:00:00:00:00:0b"}
                                          << QStringList{"b"};
        // Filters narrow each other: "c" and "d" by date, "b" and "d" by result, so "d" is what is
        // left.
        QTest::newRow("filters together") << QStringList{"--since", "2026-03-04", "--result", "failed"}
                                          << QStringList{"d"};
        QTest::newRow("module state") << QStringList{"--state", "boot_loader"} << QStringList{"d"};
    }

    // Builds the log from the table below with fixed times, so the expected ports do not depend on
    // the day the test runs, and reads the ports back from the JSON output in the order printed.
    void history_filters()
    {
        QFETCH(QStringList, filter);
        QFETCH(QStringList, expected);
        const QString log = path("filters.jsonl");
        struct Line { const char *port; const char *identity; const char *action; int result; const char *time; };
        // The rows of the data function are worked out from these four lines. A change of a time,
        // result or identity here has to be followed there.
        const Line lines[] = {
            {"a", "00-00-00-00-00-00-00-00-00-00-00-0A", "update", 0, "2026-03-03T09:00:00"},
            {"b", "00-00-00-00-00-00-00-00-00-00-00-0B", "config set", 14, "2026-03-03T18:30:00"},
            {"c", "00-00-00-00-00-00-00-00-00-00-00-0C", "restart", 0, "2026-03-04T07:59:59"},
            {"d", "00-00-00-00-00-00-00-00-00-00-00-0A", "update", 15, "2026-03-04T10:00:00"},
        };
        QByteArray content;
        for (const Line &line : lines) {
            ServiceLogEntry entry;
            entry.port = line.port;
            entry.identity = line.identity;
            entry.action = line.action;
            entry.result = line.result;
            entry.result_text = "t";
            // Only updates leave a module state behind: "a" succeeded and gets new_image, "d"
            // failed and gets boot_loader. "b" and "c" have none, so --state cannot match them.
            if (QByteArray(line.action) == "update")
                entry.module_state = line.result == 0 ? "new_image" : "boot_loader";
            content += ServiceLog::line(entry, QDateTime::fromString(line.time, Qt::ISODate), "x") + '\n';
        }
        QVERIFY(write_file(log, content));
        const CliRun run = run_cli(QStringList{"history", "--json", "--service-log", log} + filter);
        QCOMPARE(run.exit_code, 0);
        QStringList ports;
        for (const QJsonValue &value : only_document(run.out).array())
            ports << value.toObject().value("port").toString();
        QCOMPARE(ports, expected);
    }

    // The text form names the identity as scan does, a boot loader as such,
    // and what an update left the module running.
    void history_text_names_identity_and_state()
    {
        const QString log = path("history-text.jsonl");
        ServiceLogEntry entry;
        entry.port = "/dev/ttyUSB0";
        entry.identity = "00-00-00-00-00-00-00-00-00-00-00-0A";
        entry.action = "update";
        // A version text with BOOT in its name is to be shown as the words "boot loader", without
        // its V0.9.0, while the application's text is shortened to its version number.
        entry.before = QJsonObject{{"version", "KWQ.BOOT.PX30 V0.9.0 2025-06-01 HW1.0 BL-PX30"}};
        entry.after = QJsonObject{{"version", "APP.PX30 V2.0.0"}};
        entry.result = 0;
        entry.result_text = "update finished";
        entry.module_state = "new_image";
        QVERIFY(write_file(log, ServiceLog::line(entry, QDateTime::currentDateTime(), "x") + '\n'));
        const CliRun run = run_cli({"history", "--service-log", log});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.contains("00-00-00-00-00-00-00-00-00-00-00-0A"), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("boot loader\u2192V2.0.0")), qPrintable(run.out));
        QVERIFY2(run.out.contains("module: new_image"), qPrintable(run.out));
    }

    // The smaller faults of a new user's first hour: each row a command and
    // what it must (and must not) say.
    void first_hour_data()
    {
        QTest::addColumn<Sims>("sims");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");      // on stdout or stderr
        QTest::addColumn<QString>("not_said");
        // An empty "not_said" means that nothing is forbidden in that row.
        QTest::newRow("--json before the command")
            << Sims{{}} << QStringList{"--json", "identify", "--port", "@0"} << 0 << "\"identity\":\"0A-1B" << "unknown command";
        // The JSON must carry the message that names the option and not the usage hint that begins
        // with "Try".
        QTest::newRow("an unknown option's JSON names it")
            << Sims{} << QStringList{"identify", "--bogus", "--json"} << 64
            << "\"result_text\":\"Unknown option 'bogus'.\"" << "\"result_text\":\"Try";
        QTest::newRow("no command: the overview on stderr")
            << Sims{} << QStringList{} << 64 << "Usage: orvanetools-cli COMMAND" << "";
        QTest::newRow("a bare port name is the device under /dev")
            << Sims{} << QStringList{"identify", "--port", "ttyNOSUCH0"} << 10 << "/dev/ttyNOSUCH0" << "";
        // Neither name exists as a device, and the status is 64 and not 10: the names are made
        // equal and compared before a port is opened.
        QTest::newRow("a bare name and its path are one port")
            << Sims{} << QStringList{"scan", "--only", "--port", "ttyNOSUCH0", "--port", "/dev/ttyNOSUCH0"} << 64
            << "the port /dev/ttyNOSUCH0 is given twice" << "";
        // The wording matters: a plan says "would write", and the progress text of a real update
        // must not show up in a run that writes nothing.
        QTest::newRow("a dry run writes nothing, and says so")
            << Sims{{"--stay-in-boot"}} << QStringList{"update", "--dry-run", "--force", "--port", "@0", "@image"} << 0
            << "an update would write the firmware directly" << ": writing the firmware directly";
        QTest::newRow("an image that names no model")
            << Sims{{}} << QStringList{"--lang", "en", "update", "--port", "@0", "@nomodel"} << 13
            << "The image is for no model"
            << "The image is for ,";
    }

    // Looks for the texts in stdout and stderr together, since the rows differ in which of the two
    // they use.
    void first_hour()
    {
        QFETCH(Sims, sims);
        QFETCH(QStringList, command);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, not_said);
        SimRow row;
        for (const QStringList &args : sims)
            row.add(args);
        QVERIFY(row.start());
        QVERIFY(test_image::write(path("nomodel.bin"), test_image::make(4000, "")));
        // "@nomodel" is replaced before expand() sees it. expand() does not know this marker and
        // would take it for simulator 0's device.
        const CliRun run = run_cli(expand(command.replaceInStrings("@nomodel", path("nomodel.bin")), row));
        QCOMPARE(run.exit_code, status);
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
        // contains() of an empty string is true, so without this test each row with nothing
        // forbidden would fail.
        if (!not_said.isEmpty())
            QVERIFY2(!(run.out + run.err).contains(not_said), qPrintable(run.out + run.err));
        // The overview shown when no command is given belongs on stderr, so that a script reading
        // stdout does not take it for a result.
        if (command.isEmpty())
            QVERIFY(run.out.isEmpty());
    }

    // Each filter has one value it cannot understand, a month 13 among them. Such a value has to
    // be an error, because an empty listing would look like "nothing happened".
    void history_filters_refused_data()
    {
        QTest::addColumn<QStringList>("filter");
        QTest::newRow("since no date") << QStringList{"--since", "Tuesday"};
        QTest::newRow("until no date") << QStringList{"--until", "2026-13-01"};
        QTest::newRow("result") << QStringList{"--result", "maybe"};
        QTest::newRow("identity too short") << QStringList{"--identity", "0A1B"};
        QTest::newRow("no such action") << QStringList{"--action", "bogus"};
        QTest::newRow("no such state") << QStringList{"--state", "somewhere"};
    }

    void history_filters_refused()
    {
        QFETCH(QStringList, filter);
        // No case writes this log, so the refusal comes from the filter's value and not from an
        // entry in the file.
        const CliRun run = run_cli(QStringList{"history", "--service-log", path("none.jsonl")} + filter);
        QCOMPARE(run.exit_code, 64);
        QVERIFY(!run.err.isEmpty());
    }

    // A cabinet of two models and a stranger, one command: each module gets
    // the image of its model, the stranger nothing; every state shows as it
    // comes; the log names each image and carries one run id.
    void mixed_cabinet()
    {
        SimRow sims;
        // --save-image has the simulator write the image it received to a file, which is then
        // compared byte for byte with the source.
        sims.add({"--save-image", path("mixed-adapter.bin")});
        sims.add({"--model", "PX30-8TC", "--save-image", path("mixed-tc.bin")});
        sims.add({"--model", "PX99"});
        QVERIFY(sims.start());
        const QString log = path("mixed.jsonl");
        const CliRun run = run_cli(QStringList{"--lang", "en", "update", "--service-log", log, "--images",
                                               m_dir.path(), "--answer-timeout", "300"} +
                                   sims.port_options());
        // The stranger's refusal sets the exit code, though the other two modules were written in
        // full.
        QCOMPARE(run.exit_code, 13);
        QVERIFY(test_image::read(path("mixed-adapter.bin")) == test_image::read(path("adapter.bin")));
        QVERIFY(test_image::read(path("mixed-tc.bin")) == test_image::read(path("tc.bin")));
        // Frames that begin with 04 are the update's own. None of them may reach a module that no
        // image was found for.
        QCOMPARE(sims.at(2).received("04").size(), 0);

        // Output is no terminal: one line per port and change, before the table.
        const QString table_start = "PORT ";
        // Keeps what was printed before the table, so that a state named in the table itself
        // cannot satisfy the checks below. Without a table indexOf() gives -1 and left() returns
        // the whole output.
        const QString states = run.out.left(run.out.indexOf(table_start));
        for (const char *state : {"identifying", "writing 100%", "checking", "verifying", "done"})
            QVERIFY2(states.contains(sims.at(1).device() + "  " + state), qPrintable(states));
        QVERIFY2(states.contains(sims.at(2).device() + "  refused: 13 no image for model PX99"), qPrintable(states));
        QVERIFY(!states.contains(sims.at(2).device() + "  writing"));

        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 3);
        const QJsonObject tc = entry_of(reading, sims.at(1).device());
        // The expected size and hash are taken from the file on disk, so the log entry is checked
        // against the image and not against numbers kept here.
        const QByteArray tc_bytes = test_image::read(path("tc.bin"));
        QCOMPARE(tc.value("image").toString(), QDir(m_dir.path()).filePath("tc.bin"));
        QCOMPARE(tc.value("image_size").toInt(), tc_bytes.size());
        QCOMPARE(tc.value("image_sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(tc_bytes, QCryptographicHash::Sha256).toHex()));
        QVERIFY(tc.value("image_check16").toInt() > 0);
        QVERIFY(tc.value("after").toObject().value("version").toString().startsWith("APP.TC V3.0.0"));
        const QJsonObject stranger = entry_of(reading, sims.at(2).device());
        QCOMPARE(stranger.value("result_text").toString(), QString("no image for model PX99"));
        QCOMPARE(stranger.value("module_state").toString(), QString("earlier_application"));
        QCOMPARE(tc.value("run").toString(), stranger.value("run").toString());
    }

    // The image's version is the log's target even when the update fails.
    void failed_update_keeps_its_target()
    {
        // The simulator is told to hold back a confirmation, which makes the update fail on the
        // way. The short answer timeout keeps the wait small.
        ModSim sim({"--no-confirm", "4"});
        QVERIFY(sim.start());
        const QString log = path("failed.jsonl");
        const CliRun run = run_cli({"update", "--port", sim.device(), "--answer-timeout", "100", "--service-log", log,
                                    path("adapter.bin")});
        QVERIFY(run.exit_code != 0);
        // value(0) gives an empty object when nothing was logged, and the checks below then fail
        // without an abort.
        const QJsonObject entry = ServiceLog::read(log).entries.value(0);
        QVERIFY(entry.value("after").toObject().value("version").toString().startsWith("APP.PX30 V2.0.0"));
        QCOMPARE(entry.value("image").toString(), path("adapter.bin"));
        QVERIFY(!entry.value("module_state").toString().isEmpty());
    }

    void images_refused_before_any_port_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("status");
        // Both files are for the same model, so it would be open which of them a module should
        // get. That is refused as wrong usage, while a file that does not exist has the status 2.
        QTest::newRow("two of one model") << QStringList{"adapter.bin", "adapter-copy.bin"} << 64;
        QTest::newRow("a directory without images") << QStringList{"--images", "empty"} << 64;
        QTest::newRow("a missing image among good ones") << QStringList{"adapter.bin", "missing.bin"} << 2;
    }

    // The images are judged as a set before any port is used: even the row with a good image for
    // this module must leave it without a single frame.
    void images_refused_before_any_port()
    {
        QFETCH(QStringList, images);
        QFETCH(int, status);
        // Runs once per row, and QFile::copy() does not overwrite, so the copy is made just the
        // first time. mkpath() below also succeeds when the directory exists.
        QVERIFY(QFile::exists(path("adapter-copy.bin")) || QFile::copy(path("adapter.bin"), path("adapter-copy.bin")));
        QVERIFY(QDir(m_dir.path()).mkpath("empty"));
        ModSim sim;
        QVERIFY(sim.start());
        QStringList words;
        // Options stay as they are, and the other words become paths in the test's directory, so
        // "empty" after --images is the directory made above.
        for (const QString &word : images)
            words << (word.startsWith("--") ? word : path(word));
        const CliRun run = run_cli(QStringList{"update", "--no-service-log", "--port", sim.device()} + words);
        QVERIFY2(run.exit_code == status, qPrintable(QString::number(run.exit_code) + '\n' + run.err));
        QCOMPARE(sim.log_lines("in").size(), 0);
    }

    // --all names every port it leaves out, and why.
    void update_all_lists_what_it_skips()
    {
        SimRow sims;
        sims.add({"--save-image", path("all-adapter.bin")});
        sims.add({"--model", "PX30-8TC"});
        sims.add({"--silent"});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--all", "--no-service-log"} + sims.port_options() +
                                   QStringList{path("adapter.bin")});
        // With --all a module that no image fits and a silent port are skipped and are no
        // failures. Without it, a module of another model makes update end with 13.
        QCOMPARE(run.exit_code, 0);
        QVERIFY(test_image::read(path("all-adapter.bin")) == test_image::read(path("adapter.bin")));
        QVERIFY2(run.out.contains("skipped " + sims.at(1).device() + ": io module of model PX30-8TC: no image for it"),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains("skipped " + sims.at(2).device() + ": no answer"), qPrintable(run.out));
    }

    // A dry run of an update: the module is identified and its version
    // compared, nothing of the update is sent.
    void update_dry_run_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("plan");
        // The simulator's default version is V1.0.0, and V2.0.0 is the one that initTestCase put
        // into adapter.bin.
        QTest::newRow("would write") << QStringList() << QStringList() << 0
                                     << QStringLiteral("would write V1.0.0 \u2192 V2.0.0");
        // The date and hardware fields are left empty, so "already current" has to be decided
        // without them.
        QTest::newRow("already current") << QStringList{"--app-version", "APP.PX30,V2.0.0,,,QH-PX30"}
                                         << QStringList{"--skip-current"} << 0 << "already current";
        QTest::newRow("another model") << QStringList{"--model", "PX30-8TC"} << QStringList() << 13
                                       << "The image is for PX30-RTU-MT";
    }

    // The log is named on the command line, so its absence at the end shows that the dry run left
    // it alone, not that there was no place to write to.
    void update_dry_run()
    {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, plan);
        ModSim module(sim);
        QVERIFY(module.start());
        const QString log = path("dry-update.jsonl");
        const CliRun run = run_cli(QStringList{"--lang", "en", "update", "--dry-run", "--service-log", log, "--port",
                                               module.device(), path("adapter.bin")} +
                                   options);
        QCOMPARE(run.exit_code, status);
        QVERIFY2((run.out + run.err).contains(plan), qPrintable(run.out + run.err));
        QCOMPARE(module.received("04").size(), 0);
        QVERIFY(!QFile::exists(log));
    }

    // A module that already runs the image's version is left alone and
    // counted a success; the others are written.
    void skip_current()
    {
        SimRow sims;
        sims.add({"--app-version", "APP.PX30,V2.0.0,,,QH-PX30"});
        sims.add({"--save-image", path("skip-written.bin")});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--skip-current", "--json", "--no-service-log"} +
                                   sims.port_options() + QStringList{path("adapter.bin")});
        QCOMPARE(run.exit_code, 0);
        const QJsonArray rows = only_document(run.out).array();
        // No --lang is given here, so the Chinese texts are expected: "already at this version"
        // for the first module and "update succeeded" for the second.
        QCOMPARE(rows.at(0).toObject().value("result_text").toString(), QStringLiteral("已是该版本"));
        QCOMPARE(rows.at(0).toObject().value("module_state").toString(), QString("earlier_application"));
        QCOMPARE(rows.at(1).toObject().value("result_text").toString(), QStringLiteral("升级成功"));
        // Being skipped means no update frame at all, while the module still has a row of its own
        // and keeps its earlier application.
        QCOMPARE(sims.at(0).received("04").size(), 0);
        QVERIFY(test_image::read(path("skip-written.bin")) == test_image::read(path("adapter.bin")));
    }

    // On a terminal every port keeps one line, redrawn in place: the cursor
    // goes back up over all of them, and a refused port says so at once.
    void update_states_redrawn_in_place_on_a_terminal()
    {
        SimRow sims;
        sims.add();
        sims.add({"--model", "PX30-8TC"});
        QVERIFY(sims.start());
        QStringList words{cli_program(), "--lang", "en", "update", "--no-service-log"};
        words << sims.port_options() << path("adapter.bin");
        // script(1) runs the command on a pseudo-terminal of its own.
        QProcess process;
        // -c takes the command as one string for a shell, so none of the words may hold a space.
        // -e passes on the command's exit code, without which the 13 below could not be seen, and
        // /dev/null takes the recording.
        process.start("script", {"-qec", words.join(' '), "/dev/null"});
        const CliRun run = finish(process);
        QCOMPARE(run.exit_code, 13);
        // ESC [2A moves the cursor up two lines, one for each port, before the lines are drawn
        // again.
        QVERIFY2(run.out.contains("\x1b[2A"), qPrintable(run.out));
        // The port names are padded to the longest one.
        QVERIFY(run.out.contains(QRegularExpression(QRegularExpression::escape(sims.at(1).device()) + " +refused: 13")));
        QVERIFY(run.out.contains("] 100%"));
        QVERIFY2(run.out.contains(QRegularExpression(QRegularExpression::escape(sims.at(0).device()) + " +done")),
                 qPrintable(run.out));
    }

    // Long ports, the versions of an update and Chinese result texts: every
    // text line fits a terminal of 100 columns.
    void history_lines_fit_100_columns()
    {
        const QString log = path("wide.jsonl");
        ServiceLogEntry update;
        // This port takes 62 columns and the identity 35, 97 together, so there is no room for
        // time, action and result on the same line of 100. The output has to be split.
        update.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        update.identity = "0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5";
        update.model = "PX30-RTU-MT";
        update.action = "update";
        update.before = QJsonObject{{"version", "APP.PX30 V1.0.0 2026-01-01 HW1.0 QH-PX30"}};
        update.after = QJsonObject{{"version", "APP.PX30 V2.0.0 2026-02-01 HW1.0 QH-PX30"}};
        update.result = 15;
        // The Chinese characters alone take 72 columns, 12 in each of the six repeats, so the text
        // has to be shortened or wrapped by width and not by its number of characters.
        update.result_text = QStringLiteral("新固件未运行!新固件未运行!新固件未运行!新固件未运行!新固件未运行!新固件未运行!");
        // Copied for the long port, the identity and the model. Action, values, result and text
        // are set anew below.
        ServiceLogEntry config = update;
        config.action = "config set";
        // Only the first of the eight values differs between before and after, so the history line
        // has one change to show, the address.
        config.before = ServiceLog::parameter_values({"10.0.0.7", "0", "255.255.255.0", "100", "10.0.0.1", "200",
                                                      "3000", "300"});
        config.after = ServiceLog::parameter_values({"10.0.0.9", "0", "255.255.255.0", "100", "10.0.0.1", "200",
                                                     "3000", "300"});
        config.result = 0;
        config.result_text = QStringLiteral("成功");
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(write_file(log, ServiceLog::line(update, now, "x") + '\n' + ServiceLog::line(config, now, "x") + '\n'));
        const CliRun run = run_cli({"history", "--service-log", log});
        QCOMPARE(run.exit_code, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // Two lines for each of the two entries. The changes are expected on the second line of
        // each, at index 1 and 3.
        QCOMPARE(lines.size(), 4);
        for (const QString &line : lines)
            QVERIFY2(columns(line) <= 100, qPrintable(line));
        QVERIFY2(lines.at(1).contains(QStringLiteral("V1.0.0\u2192V2.0.0")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(3).contains(QStringLiteral("ip 10.0.0.7\u219210.0.0.9")), qPrintable(lines.at(3)));
    }
};

QTEST_GUILESS_MAIN(TestCliCabinet)
#include "tst_cli_cabinet.moc"
