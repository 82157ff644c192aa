/*
 * Runs one simulated module on a pty line. Client bytes pass a paced inbound queue and the frame
 * assembler; whole requests then meet the frame check, the drop fault and the busy time before the
 * module answers. Answers, heartbeats, flood frames and bytes from control lines leave through one
 * paced outbound queue, so they share its order and speed. Lines on stdin change m_config during
 * the run, and most faults are read from it at the moment of use. start() opens the line before it
 * makes the device link, and the destructor takes the link away.
 */
#include "SimSession.h"

#include "SimFaultControl.h"

#include "firmware/ProtocolCodes.h"
#include "link/FrameCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace {
// Requests a busy module keeps for later; more are lost.
constexpr int max_waiting_requests = 1024;
// How far the flood may run ahead of what the line has taken.
constexpr int flood_ahead_bytes = 8192;
}  // namespace

// Members are built in the order the class declares them, so m_config must stay ahead of those
// that read it here.
SimSession::SimSession(const SimConfig &config, QObject *parent)
    : QObject(parent),
      m_config(config),
      m_log(m_config.log_path),
      m_faults(m_config),
      m_module(m_config, &m_faults),
      m_inbound(m_config.baud),
      m_outbound(m_config.baud)
{
    connect(&m_module, &SimModule::note, this, [this](const QString &text) { m_log.note(text); });
    connect(&m_module, &SimModule::late_answer, this, [this](const QByteArray &answer) { send_payload(answer, true); });
    // Each direction passes a paced queue. Sending means pushing to m_outbound; writing to m_pty
    // directly would overtake bytes still queued.
    connect(&m_pty, &SimPty::received, &m_inbound, &SimPacedQueue::push);
    connect(&m_inbound, &SimPacedQueue::released, this, &SimSession::on_line_bytes);
    connect(&m_outbound, &SimPacedQueue::released, &m_pty, &SimPty::write);
    connect(&m_heartbeat, &QTimer::timeout, this, &SimSession::send_heartbeat);
    m_hangup_timer.setSingleShot(true);
    connect(&m_hangup_timer, &QTimer::timeout, this, &SimSession::hang_up);
    m_flood_timer.setInterval(1);
    connect(&m_flood_timer, &QTimer::timeout, this, &SimSession::top_up_flood);
    m_busy_timer.setSingleShot(true);
    connect(&m_busy_timer, &QTimer::timeout, this, &SimSession::end_busy_time);
}

SimSession::~SimSession()
{
    remove_link();
}

bool SimSession::start()
{
    // The log got its path in the constructor, which cannot report failure, so the check is made
    // here. An empty path means no log was asked for.
    if (!m_config.log_path.isEmpty() && !m_log.is_open()) {
        m_error = "cannot write the log " + m_config.log_path + ": " + m_log.error();
        return false;
    }
    if (!m_pty.open()) {
        m_error = m_pty.error();
        return false;
    }
    if (!make_link())
        return false;
    // At least 1 ms: 0.0004 s would truncate to 0, and a repeating timer of 0 fires on every pass
    // of the event loop.
    if (m_config.heartbeat_seconds > 0)
        m_heartbeat.start(qMax(1, int(m_config.heartbeat_seconds * 1000)));
    if (m_config.hangup_after_seconds > 0)
        m_hangup_timer.start(int(m_config.hangup_after_seconds * 1000));
    apply_line_faults();
    // Once stdin is watched, its end finishes the session; ignore_stdin lets a run outlive a
    // closed stdin.
    if (!m_config.ignore_stdin)
        watch_stdin();
    return true;
}

// ---- line ----

void SimSession::on_line_bytes(const QByteArray &bytes)
{
    m_assembler.feed(bytes, [this](QByteArray body) { on_body(std::move(body)); });
}

void SimSession::on_body(QByteArray body)
{
    if (!frame_check(body)) {
        m_log.write("bad", body);
        return;
    }
    // Asked only for requests that passed the frame check. A dropped request neither waits nor
    // starts a busy time.
    if (m_faults.drop_this_request()) {
        m_log.write("drop", body);
        return;
    }
    m_log.write("in", body);
    // Tested before starts_busy_time(), so another busy-step request waits like the rest and does
    // not restart the timer. The request that began the busy time holds one of the 1024 places,
    // which leaves 1023; later ones are logged as "in" but get no answer.
    if (m_busy_timer.isActive()) {
        // Waits its turn; bounded, as a module's receive buffer is.
        if (m_waiting.size() < max_waiting_requests)
            m_waiting.append(body);
        return;
    }
    if (starts_busy_time(body)) {
        // Goes in first, so end_busy_time() answers it ahead of the requests that arrive
        // meanwhile.
        m_waiting.append(body);
        m_busy_timer.start(int(m_config.busy_seconds * 1000));
        return;
    }
    answer(body);
}

void SimSession::answer(const QByteArray &payload)
{
    // The module handles the request at once, whatever the delay; only the sending waits.
    const QList<QByteArray> answers = m_module.handle(payload);
    if (m_config.answer_delay_seconds <= 0) {
        for (const QByteArray &answer : answers)
            send_payload(answer, true);
        return;
    }
    // Timers of one interval fire in the order they were started, so the
    // answers keep theirs; as many are on their way as a line buffer holds.
    if (answers.isEmpty() || m_delayed_answers >= max_waiting_requests)
        return;
    // Counts one batch per request, however many answers it holds.
    ++m_delayed_answers;
    // The answers are captured by value, and `this` as context cancels the call if the session is
    // gone. Truncation, noise and silence apply as they are set when the timer fires.
    QTimer::singleShot(qMax(1, int(m_config.answer_delay_seconds * 1000)), this, [this, answers] {
        --m_delayed_answers;
        for (const QByteArray &answer : answers)
            send_payload(answer, true);
    });
}

bool SimSession::starts_busy_time(const QByteArray &payload) const
{
    // The size test must precede at(1). With busy_step 3 and busy_seconds 2, an update-step
    // request whose second byte is 3 keeps the module busy for 2000 ms.
    return m_config.busy_step > 0 && m_config.busy_seconds > 0 && payload.size() >= 2 && quint8(payload.at(0)) == protocol::code_update_step
        && quint8(payload.at(1)) == m_config.busy_step;
}

// The module is done: it answers the request that kept it busy and every
// request that came meanwhile, one right after the other.
void SimSession::end_busy_time()
{
    m_log.note(QString("busy for %1 requests").arg(m_waiting.size()));
    // Passed to answer(), not on_body(): these requests are already logged and past the drop
    // fault, and a busy-step request among them starts no second busy time.
    const QList<QByteArray> waiting = std::exchange(m_waiting, {});
    for (const QByteArray &payload : waiting)
        answer(payload);
}

// Keeps a few frames of the flood ahead of the line, no more: a client that
// does not read does not make the simulator's own buffers grow.
void SimSession::top_up_flood()
{
    if (m_config.flood_payload.isEmpty()) {
        m_flood_timer.stop();
        return;
    }
    // The timer keeps running here, so the flood resumes once silence is lifted or a client is
    // there.
    if (m_config.silent || !m_pty.is_open() || !m_pty.has_client())
        return;
    const QByteArray frame = frame_encode(m_config.flood_payload);
    // Counted out beforehand: bytes a departed client never takes leave the
    // line's backlog as it was.
    const int room = flood_ahead_bytes - m_pty.pending_bytes() - m_outbound.queued_bytes();
    // Rounds up to a whole frame, so the backlog may pass the limit by up to one frame. With
    // 260-byte frames and nothing queued, 8192 / 260 + 1 gives 32 frames, 8320 bytes.
    for (int frames = room > 0 ? room / frame.size() + 1 : 0; frames > 0 && m_pty.has_client(); --frames)
        m_outbound.push(frame);
}

// Called at the start and after each fault change, because these settings must be passed on to the
// line. It only starts the flood; top_up_flood() stops its own timer when the payload is empty.
void SimSession::apply_line_faults()
{
    m_pty.set_reading(!m_config.no_read);
    if (!m_config.flood_payload.isEmpty() && !m_flood_timer.isActive())
        m_flood_timer.start();
}

void SimSession::send_payload(const QByteArray &payload, bool is_answer)
{
    if (m_config.silent || !m_pty.is_open())
        return;
    // The cut comes before framing, so the frame is built around the shortened payload. Heartbeats
    // and "send" payloads are never cut.
    const bool cut = is_answer && m_config.truncate_answers > 0;
    const QByteArray sent = cut ? payload.left(m_config.truncate_answers) : payload;
    if (m_config.noise)
        send_noise(SimFaults::noise_bytes());
    m_log.write("out", sent);
    // The order of the test matters: payloads that are no answers do not reach
    // corrupt_this_answer(). A corrupted answer is logged twice, as "out" and as "corrupt".
    if (is_answer && m_faults.corrupt_this_answer()) {
        m_log.write("corrupt", sent);
        m_outbound.push(SimFaults::frame_with_bad_check(sent));
        return;
    }
    m_outbound.push(frame_encode(sent));
}

void SimSession::send_noise(const QByteArray &bytes)
{
    m_log.write("noise", bytes);
    m_outbound.push(bytes);
}

// Skips framing, and unlike send_payload() heeds neither silence nor the other faults.
void SimSession::send_raw(const QByteArray &bytes)
{
    m_log.write("raw", bytes);
    m_outbound.push(bytes);
}

void SimSession::send_heartbeat()
{
    send_payload(QByteArray(1, char(protocol::code_heartbeat)), false);
}

void SimSession::hang_up()
{
    m_log.write("hangup", {});
    m_heartbeat.stop();
    // Both queues are emptied before the line closes, so bytes still being paced are not delivered
    // afterwards.
    m_inbound.clear();
    m_outbound.clear();
    m_pty.hang_up();
    emit finished();
}

// ---- device link ----

bool SimSession::make_link()
{
    if (m_config.link_path.isEmpty())
        return true;
    // exists() follows links and is false for a dangling one, so isSymLink() has to be asked
    // first.
    const QFileInfo existing(m_config.link_path);
    // Replace an old link, but never a real file.
    if (existing.isSymLink())
        QFile::remove(m_config.link_path);
    else if (existing.exists()) {
        m_error = m_config.link_path + " exists and is no symlink; not replaced";
        return false;
    }
    if (!QFile::link(m_pty.device_path(), m_config.link_path)) {
        m_error = "cannot make the link " + m_config.link_path;
        return false;
    }
    m_link_made = true;
    return true;
}

void SimSession::remove_link()
{
    // Another run may have pointed the link at its own device since; only a link that still leads
    // to ours is removed.
    if (m_link_made && QFileInfo(m_config.link_path).symLinkTarget() == m_pty.device_path())
        QFile::remove(m_config.link_path);
    m_link_made = false;
}

// ---- control input ----

void SimSession::watch_stdin()
{
    m_stdin_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_stdin_notifier.get(), &QSocketNotifier::activated, this, &SimSession::read_stdin);
}

void SimSession::read_stdin()
{
    char buffer[1024];
    // One read per activation, since a second could block; the notifier fires again while input
    // remains.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // At its end stdin stays readable, so the notifier must go or it would fire without pause.
    if (count <= 0) {
        m_stdin_notifier.reset();
        emit finished();
        return;
    }
    m_stdin_buffer.append(buffer, int(count));
    int newline = -1;
    // A read may end inside a line: after "hangup\nqu" the first line runs and "qu" stays for the
    // next read.
    while ((newline = m_stdin_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdin_buffer.left(newline)).trimmed();
        m_stdin_buffer.remove(0, newline + 1);
        if (!line.isEmpty())
            run_control(line);
    }
}

static QByteArray hex_bytes(const QString &text, bool &ok)
{
    QString digits = text;
    digits.remove(' ');
    // fromHex() skips characters that are no hex digits, so the text is checked beforehand. "05
    // AA" gives two bytes, "05 A" is refused.
    ok = !digits.isEmpty() && digits.size() % 2 == 0
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return isxdigit(c.toLatin1()); });
    return QByteArray::fromHex(digits.toLatin1());
}

void SimSession::run_control(const QString &line)
{
    const QString command = line.section(' ', 0, 0);
    const QString rest = line.section(' ', 1).trimmed();
    bool ok = false;
    if (command == "quit") {
        emit finished();
    } else if (command == "hangup") {
        hang_up();
    } else if (command == "set") {
        run_set(rest);
    } else if (command == "send" || command == "raw") {
        const QByteArray bytes = hex_bytes(rest, ok);
        if (!ok)
            std::fprintf(stderr, "orvane-modsim: \"%s\" needs hex bytes\n", qPrintable(command));
        else if (command == "send")
            send_payload(bytes, false);
        else
            send_raw(bytes);
    } else {
        std::fprintf(stderr, "orvane-modsim: unknown control line \"%s\"\n", qPrintable(line));
    }
}

void SimSession::run_set(const QString &what)
{
    const QString target = what.section(' ', 0, 0);
    const QString value = what.section(' ', 1).trimmed();
    if (target == "model" && !value.isEmpty()) {
        m_config.model = value.toUtf8();
        m_log.note("model " + value);
        return;
    }
    // Splits at the first '='. Without one, equals is -1, and the tests for > 0 refuse that as
    // well as an empty name.
    const int equals = value.indexOf('=');
    const QString name = value.left(equals).trimmed();
    const QString setting = value.mid(equals + 1);
    QString error;
    if (target == "status" && equals > 0) {
        error = m_module.set_status_field(name, setting);
        if (error.isEmpty())
            m_log.note("status " + value);
    } else if (target == "fault" && equals > 0) {
        if (SimFaultControl::set(name, setting, m_config, error)) {
            // Counting starts afresh after any accepted fault change, even one to an unrelated
            // fault.
            m_faults.restart_counts();
            apply_line_faults();
            m_log.note("fault " + value);
        }
    } else {
        error = "use \"set status FIELD=VALUE\", \"set fault NAME=VALUE\" or \"set model NAME\"";
    }
    if (!error.isEmpty())
        std::fprintf(stderr, "orvane-modsim: %s\n", qPrintable(error));
}
