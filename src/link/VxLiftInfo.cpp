#include "link/VxLiftInfo.h"

#include "firmware/FirmwareSnapshot.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/AppIoModule.h"
#include "iomodule/ServiceLog.h"
#include "items/VxLiftUiPort.h"
#include "link/LineAddress.h"
#include "link/NetworkLine.h"
#include "link/VxPtl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

namespace {
int g_start_delay_ms = VxLiftInfo::default_start_delay_ms;
int g_engine_answer_timeout_ms = 0;
int g_network_open_timeout_ms = NetworkLine::default_open_timeout_ms;
}  // namespace

void VxLiftInfo::set_start_delay_ms(int ms)
{
    g_start_delay_ms = ms;
}

int VxLiftInfo::start_delay_ms()
{
    return g_start_delay_ms;
}

void VxLiftInfo::set_engine_answer_timeout_ms(int ms)
{
    g_engine_answer_timeout_ms = ms;
}

int VxLiftInfo::engine_answer_timeout_ms()
{
    return g_engine_answer_timeout_ms;
}

void VxLiftInfo::set_network_open_timeout_ms(int ms)
{
    g_network_open_timeout_ms = ms;
}

QString VxLiftInfo::firmware_error_text(uchar err)
{
    // Only the run's own error codes come this way; any other value is none
    // the engine defines, and says so rather than another code's text.
    const bool run_error = err >= FirmwareUpdate::error_identity && err <= FirmwareUpdate::error_version_query;
    return run_error ? UpdateOutcome::code_text(err) : UpdateOutcome::unknown_code_text(err);
}

VxLiftInfo::VxLiftInfo(const QString &port_name, QObject *parent)
    : QObject(nullptr)
    , m_port_name(port_name)
    , m_session(port_name, PortSession::FrameWrites::sending_thread)
    , m_firmware_path(QCoreApplication::applicationDirPath() + "/mcuapp/user.bin")
{
    setParent(parent);
    m_outcome_wait.setSingleShot(true);
    connect(&m_outcome_wait, &QTimer::timeout, this, &VxLiftInfo::report_held_port_error);
    open_port();
    QTimer::singleShot(g_start_delay_ms, this, &VxLiftInfo::vxlift_info_work);
}

VxLiftInfo::~VxLiftInfo()
{
    let_connecting_thread_go();
    stop_engine();
    Q_EMIT vxptl_quit();
    qDebug() << "lift info obj release";
}

void VxLiftInfo::open_port()
{
    if (LineAddress::names_network_line(m_port_name)) {
        connect_in_background();
        return;
    }
    if (!m_session.open())
        return;
    create_engine();
    connect_engine();
}

// A device server may take up to the open timeout to answer, or never do;
// the window keeps drawing and answering meanwhile. The thread touches
// nothing but the line it makes.
void VxLiftInfo::connect_in_background()
{
    auto line = std::make_shared<std::unique_ptr<NetworkLine>>();
    m_connecting_thread.reset(QThread::create([line, name = m_port_name, timeout = g_network_open_timeout_ms] {
        *line = PortSession::connect_network_line(name, timeout);
    }));
    connect(m_connecting_thread.get(), &QThread::finished, this, [this, line] {
        // The thread has ended its work; waiting for it returns at once and
        // orders its writing of the line before the reading here.
        m_connecting_thread->wait();
        std::unique_ptr<NetworkLine> connected = std::move(*line);
        m_connecting_thread.reset();
        on_connected(std::move(connected));
    });
    m_connecting_thread->start();
}

// A link that goes while it connects does not wait for the server: the
// thread deletes itself once it ends, and the line closes with it.
void VxLiftInfo::let_connecting_thread_go()
{
    if (!m_connecting_thread)
        return;
    QThread *thread = m_connecting_thread.release();
    disconnect(thread, nullptr, this, nullptr);
    // Queued to this thread, where the thread object lives; waiting first
    // orders the thread's last steps before its deletion.
    connect(thread, &QThread::finished, thread, [thread] {
        thread->wait();
        delete thread;
    });
    // Finished already: its finished signal came before the connection.
    // Deleting it drops the call that may have been queued meanwhile.
    if (thread->isFinished()) {
        thread->wait();
        delete thread;
    }
}

void VxLiftInfo::on_connected(std::unique_ptr<NetworkLine> line)
{
    if (m_session.open_connected(std::move(line))) {
        create_engine();
        connect_engine();
    }
    if (m_start_due)
        vxlift_info_work();
}

void VxLiftInfo::create_engine()
{
    m_engine = m_session.engine();
    // The window asks for every answer it uses; more of them is a flood.
    m_engine->drop_unasked_answers();
    if (g_engine_answer_timeout_ms > 0)
        m_engine->set_answer_timeout_ms(g_engine_answer_timeout_ms);
    m_ui_port = new VxLiftUiPort(parent());
}

void VxLiftInfo::connect_engine()
{
    // The session writes the engine's frames in the thread that sends them:
    // the update's packets go from the worker to the line without waking
    // the event loop, and the module logic's requests from the GUI thread
    // take the same write lock, so frames never interleave on the line.
    connect(&m_session, &PortSession::port_failed, this, &VxLiftInfo::on_port_failed);
    connect(m_engine, &VxPtl::update_outcome, this, &VxLiftInfo::on_update_outcome);
    connect(m_engine, &VxPtl::show_arrow_notice, m_ui_port, &VxLiftUiPort::on_show_lift_arrow);
    connect(m_engine, &VxPtl::show_floor_notice, m_ui_port, &VxLiftUiPort::on_show_lift_floor);
    connect(m_engine, &VxPtl::show_func_notice, m_ui_port, &VxLiftUiPort::on_show_lift_func);
    // The update reports progress with every packet; only a new value wakes
    // the GUI thread, which would otherwise be woken for nothing between two
    // answers. Queued like the engine's other reports, so all come in order;
    // through a connection of the link's own, whose slot object lives as long
    // as the link, not one made and freed in the engine's thread per figure.
    connect(this, &VxLiftInfo::progress_changed, this, &VxLiftInfo::show_progress, Qt::QueuedConnection);
    connect(m_engine, &VxPtl::show_firmware_update, this, [this](uchar percent) {
        if (m_last_percent.exchange(percent) != percent)
            Q_EMIT progress_changed(percent);
    }, Qt::DirectConnection);
    connect(m_engine, &VxPtl::show_firmware_finished, m_ui_port, &VxLiftUiPort::on_close_firmware_update);
    connect(m_engine, &VxPtl::show_device_mac, m_ui_port, &VxLiftUiPort::on_show_lift_mac);
    connect(m_engine, &VxPtl::show_device_mac, this, [this](const QString &mac) { m_identity = mac; });
    connect(m_engine, &VxPtl::show_firmware_finished, this, &VxLiftInfo::app_iomodule_register);
    connect(m_engine, &VxPtl::show_firmware_err_info, this, &VxLiftInfo::on_show_firmware_error);
}

// Closes the port and tells the engine to end its loop; the engine goes with
// the session. The display adapter goes with the link, so connections do not
// pile up one adapter per connection on the window item.
void VxLiftInfo::stop_engine()
{
    if (m_engine)
        qDebug() << "quit vxlift";
    m_session.stop();
    m_engine = nullptr;
    if (m_ui_port)
        m_ui_port->deleteLater();
    m_ui_port = nullptr;
}

void VxLiftInfo::vxlift_info_work()
{
    if (is_connecting()) {
        m_start_due = true;
        return;
    }
    if (m_engine) {
        m_session.start();
        Q_EMIT vxptl_run();
    } else {
        Q_EMIT vxptl_hw_err(UpdateOutcome::code_text(UpdateOutcome::port_open_failed));
    }
}

void VxLiftInfo::notice_mcu_update()
{
    qDebug().noquote() << m_firmware_path;
    start_update_job(std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(m_firmware_path)));
}

void VxLiftInfo::set_lift_firmware(QString path)
{
    m_firmware_path = path;
    notice_mcu_update();
}

// The job checks the model whatever the module runs; a boot loader that
// does not tell it is looked up in the service log the module logic writes.
void VxLiftInfo::start_update_job(std::shared_ptr<const FirmwareSnapshot> image, bool model_confirmed)
{
    if (!m_engine)
        return;
    m_update_running = true;
    m_module_state_text.clear();
    m_last_percent = -1;
    UpdateJob::Options options;
    options.force = model_confirmed;
    const QString log_path = m_module ? m_module->service_log_path() : ServiceLog::default_path();
    options.remembered_model = [log_path](const QString &identity) {
        return ServiceLog::remembered_model(log_path, identity);
    };
    m_engine->start_update_job(std::move(image), options);
}

void VxLiftInfo::show_progress(uchar percent)
{
    if (m_ui_port)
        m_ui_port->on_show_firmware_proc(percent);
    if (m_module)
        m_module->on_firmware_proc(percent);
}

void VxLiftInfo::stop_update()
{
    if (m_engine && m_update_running)
        m_engine->stop_update_job();
}

// The module application shows the outcome and records it first; then a
// port failure held back meanwhile is reported, or a failed step of the
// update releases the link as any failed run always has.
void VxLiftInfo::on_update_outcome(const UpdateOutcome &outcome)
{
    m_update_running = false;
    m_module_state_text = outcome.succeeded() ? QString() : UpdateOutcome::state_text(outcome.state);
    if (m_module)
        m_module->on_update_outcome(outcome);
    if (!m_held_port_error.isEmpty()) {
        report_held_port_error();
    } else if (ends_the_link(outcome.code) && m_ui_port && !m_session.failed()) {
        m_ui_port->on_show_lift_upgrade_err(outcome.text);
        Q_EMIT vxptl_update_error(outcome.text);
        Q_EMIT vxptl_error();
        Q_EMIT vxptl_finished();
    }
    Q_EMIT update_ended();
}

bool VxLiftInfo::ends_the_link(int code)
{
    return (code >= FirmwareUpdate::error_identity && code <= FirmwareUpdate::error_version_query)
           || code == UpdateOutcome::no_answer;
}

// A line lost during an update ends the update too; the port's error waits
// for its outcome, which says what the module was left running.
void VxLiftInfo::on_port_failed(const QString &text)
{
    if (!m_update_running) {
        Q_EMIT vxptl_hw_err(text);
        return;
    }
    m_held_port_error = text;
    m_outcome_wait.start(outcome_wait_ms);
}

void VxLiftInfo::report_held_port_error()
{
    m_outcome_wait.stop();
    const QString text = m_held_port_error;
    m_held_port_error.clear();
    if (!text.isEmpty())
        Q_EMIT vxptl_hw_err(text);
}

void VxLiftInfo::on_show_firmware_error(uchar err)
{
    qDebug() << "firmware error:" << int(err);
    if (!m_ui_port || m_session.failed())
        return;
    const QString text = firmware_error_text(err);
    m_ui_port->on_show_lift_upgrade_err(text);
    Q_EMIT vxptl_update_error(text);
    Q_EMIT vxptl_error();
    Q_EMIT vxptl_finished();
}

void VxLiftInfo::on_lift_com_ready()
{
    m_session.on_ready_read();
}

void VxLiftInfo::on_lift_com_send(QByteArray msg)
{
    m_session.write_frame(msg);
}

void VxLiftInfo::app_iomodule_register()
{
    if (m_app_registered || !m_engine)
        return;
    m_app_registered = true;
    qDebug() << "app iomodule register";
    auto *module = new AppIoModule(parent());
    m_module = module;
    connect(module, &AppIoModule::app_data_out, m_engine, &VxPtl::send_common_data);
    connect(module, &AppIoModule::app_tag00_out, m_engine, &VxPtl::send_query_info_data);
    connect(module, &AppIoModule::app_dev_firmwareupdate, this, &VxLiftInfo::start_update_job);
    connect(m_engine, &VxPtl::show_info_data, module, &AppIoModule::on_app_tag00_in);
    connect(m_engine, &VxPtl::show_com_data, module, &AppIoModule::on_app_data_in);
    connect(m_engine, &VxPtl::update_stage, module, &AppIoModule::on_update_stage);
    connect(m_engine, &VxPtl::quit, module, &QObject::deleteLater);
    module->set_service_log(m_port_name, m_identity);
}

void VxLiftInfo::vxptl_com_error(QSerialPort::SerialPortError error)
{
    m_session.on_port_error(error);
}
