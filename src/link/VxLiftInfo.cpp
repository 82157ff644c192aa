#include "link/VxLiftInfo.h"

#include "firmware/FirmwareUpdate.h"
#include "iomodule/AppIoModule.h"
#include "items/VxLiftUiPort.h"
#include "link/VxPtl.h"

#include <QDebug>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QTimer>

namespace {
int g_start_delay_ms = VxLiftInfo::default_start_delay_ms;
int g_engine_answer_timeout_ms = 0;

// A stopped engine thread normally ends within microseconds; this bounds the
// wait so that a link never leaves a worker thread running behind it.
constexpr unsigned long engine_stop_wait_ms = 5000;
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

QString VxLiftInfo::firmware_error_text(uchar err)
{
    const QString text = FirmwareUpdate::error_text(err);
    // A code the update procedure does not define still gets a line of its own.
    return text.isEmpty() ? QStringLiteral("未知升级错误%1").arg(err) : text;
}

VxLiftInfo::VxLiftInfo(const QString &port_name, QObject *parent)
    : QObject(nullptr)
    , m_port_name(port_name)
{
    setParent(parent);
    open_port();
    QTimer::singleShot(g_start_delay_ms, this, &VxLiftInfo::vxlift_info_work);
}

VxLiftInfo::~VxLiftInfo()
{
    // Closing must not report itself as a port error any more.
    close_broken_port();
    stop_engine();
    Q_EMIT vxptl_quit();
    qDebug() << "lift info obj release";
}

void VxLiftInfo::open_port()
{
    m_serial.setPortName(m_port_name);
    m_serial.setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    m_serial.setDataBits(QSerialPort::Data8);
    m_serial.setStopBits(QSerialPort::OneStop);
    m_serial.setParity(QSerialPort::NoParity);
    if (!m_serial.open(QIODevice::ReadWrite)) {
        qDebug() << qPrintable(tr("%1 serial port open faild:%2").arg(m_port_name, m_serial.errorString()));
        return;
    }
    create_engine();
    connect_engine();
}

void VxLiftInfo::create_engine()
{
    m_engine = new VxPtl();
    if (g_engine_answer_timeout_ms > 0)
        m_engine->set_answer_timeout_ms(g_engine_answer_timeout_ms);
    m_ui_port = new VxLiftUiPort(parent());
}

void VxLiftInfo::connect_engine()
{
    connect(&m_serial, &QSerialPort::errorOccurred, this, &VxLiftInfo::vxptl_com_error);
    connect(&m_serial, &QSerialPort::readyRead, this, &VxLiftInfo::on_lift_com_ready);
    connect(m_engine, &VxPtl::msg_frame_push, this, &VxLiftInfo::on_lift_com_send);
    connect(m_engine, &VxPtl::show_arrow_notice, m_ui_port, &VxLiftUiPort::on_show_lift_arrow);
    connect(m_engine, &VxPtl::show_floor_notice, m_ui_port, &VxLiftUiPort::on_show_lift_floor);
    connect(m_engine, &VxPtl::show_func_notice, m_ui_port, &VxLiftUiPort::on_show_lift_func);
    connect(m_engine, &VxPtl::show_firmware_update, m_ui_port, &VxLiftUiPort::on_show_firmware_proc);
    connect(m_engine, &VxPtl::show_firmware_finished, m_ui_port, &VxLiftUiPort::on_close_firmware_update);
    connect(m_engine, &VxPtl::show_device_mac, m_ui_port, &VxLiftUiPort::on_show_lift_mac);
    connect(m_engine, &VxPtl::show_firmware_finished, this, &VxLiftInfo::app_iomodule_register);
    connect(m_engine, &VxPtl::show_firmware_err_info, this, &VxLiftInfo::on_show_firmware_error);
    connect(m_engine, &QThread::finished, m_engine, &QObject::deleteLater);
}

// Tells the engine to end its loop. The engine deletes itself once its thread
// has finished; one whose thread never started is deleted here. The display
// adapter goes with the link, so connections do not pile up one adapter per
// connection on the window item.
void VxLiftInfo::stop_engine()
{
    if (!m_engine)
        return;
    qDebug() << "quit vxlift";
    m_engine->msg_proc_quit();
    if (m_engine->isRunning())
        m_engine->wait(engine_stop_wait_ms);
    else if (!m_engine->isFinished())
        m_engine->deleteLater();
    m_engine = nullptr;
    if (m_ui_port)
        m_ui_port->deleteLater();
    m_ui_port = nullptr;
}

void VxLiftInfo::vxlift_info_work()
{
    if (m_engine) {
        m_engine->start();
        Q_EMIT vxptl_run();
    } else {
        Q_EMIT vxptl_hw_err(QStringLiteral("通讯口打开异常!"));
    }
}

void VxLiftInfo::notice_mcu_update()
{
    if (m_engine)
        m_engine->request_update();
}

void VxLiftInfo::set_lift_firmware(QString path)
{
    if (!m_engine)
        return;
    qDebug().noquote() << path;
    m_engine->set_firmware_path(path);
    m_engine->request_update();
}

void VxLiftInfo::on_show_firmware_error(uchar err)
{
    qDebug() << "firmware error:" << int(err);
    if (!m_ui_port)
        return;
    const QString text = firmware_error_text(err);
    m_ui_port->on_show_lift_upgrade_err(text);
    Q_EMIT vxptl_update_error(text);
    Q_EMIT vxptl_error();
    Q_EMIT vxptl_finished();
}

void VxLiftInfo::on_lift_com_ready()
{
    if (m_engine)
        m_engine->msg_receive(m_serial.readAll());
}

void VxLiftInfo::on_lift_com_send(QByteArray msg)
{
    QMutexLocker lock(&m_write_lock);
    write_within_cap(msg);
}

bool VxLiftInfo::write_within_cap(const QByteArray &msg)
{
    if (!m_serial.isOpen() || m_write_cap_passed)
        return false;
    if (m_serial.bytesToWrite() + msg.size() <= max_pending_write_bytes) {
        m_serial.write(msg);
        return true;
    }
    m_write_cap_passed = true;
    qDebug() << "write buffer full:" << m_serial.bytesToWrite() << "bytes wait";
    Q_EMIT vxptl_hw_err(QStringLiteral("通讯口异常!") + tr("the module takes nothing from the line"));
    // Nothing more is queued for a line that takes nothing.
    QMetaObject::invokeMethod(this, &VxLiftInfo::close_broken_port, Qt::QueuedConnection);
    return false;
}

void VxLiftInfo::app_iomodule_register()
{
    if (m_app_registered || !m_engine)
        return;
    m_app_registered = true;
    qDebug() << "app iomodule register";
    auto *module = new AppIoModule(parent());
    connect(module, &AppIoModule::app_data_out, m_engine, &VxPtl::send_common_data);
    connect(module, &AppIoModule::app_tag00_out, m_engine, &VxPtl::send_query_info_data);
    connect(module, &AppIoModule::app_dev_firmwareupdate, this, &VxLiftInfo::set_lift_firmware);
    connect(m_engine, &VxPtl::show_info_data, module, &AppIoModule::on_app_tag00_in);
    connect(m_engine, &VxPtl::show_com_data, module, &AppIoModule::on_app_data_in);
    connect(m_engine, &VxPtl::show_firmware_update, module, &AppIoModule::on_firmware_proc);
    connect(m_engine, &VxPtl::quit, module, &QObject::deleteLater);
    connect(this, &VxLiftInfo::vxptl_update_error, module, &AppIoModule::on_firmware_err);
}

void VxLiftInfo::vxptl_com_error(QSerialPort::SerialPortError error)
{
    qDebug() << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
    // Qt reports the clearing of an error as NoError; that is no fault.
    if (error == QSerialPort::NoError)
        return;
    Q_EMIT vxptl_hw_err(QStringLiteral("通讯口异常!") + m_serial.errorString());
    // A device that is gone keeps reporting read errors at every turn of the
    // event loop; stop polling it until the link is released.
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
        QMetaObject::invokeMethod(this, &VxLiftInfo::close_broken_port, Qt::QueuedConnection);
}

void VxLiftInfo::close_broken_port()
{
    disconnect(&m_serial, nullptr, this, nullptr);
    if (m_serial.isOpen())
        m_serial.close();
}
