#include "iomodule/AppIoModule.h"

#include "iomodule/CalibrationFlow.h"
#include "iomodule/PageCalibration.h"
#include "iomodule/PageRules.h"
#include "iomodule/ShownText.h"

#include <QDebug>
#include <QTimer>

AppIoModule::AppIoModule(QObject *root)
    : QObject(root), m_menu(root)
{
    m_work_timer->setTimerType(Qt::PreciseTimer);
    qRegisterMetaType<std::shared_ptr<const FirmwareSnapshot>>();
    qDebug() << models().adapters();
    qDebug() << models().io_modules();
    if (!root)
        return;
    connect(m_work_timer.get(), &QTimer::timeout, this, &AppIoModule::on_app_workhandle);
    if (m_menu.page())
        connect(m_menu.page(), SIGNAL(menu_funcpage_create(int, QVariant)), this,
                SLOT(on_menu_page_create(int, QVariant)));
    // A module that has not told its model may be anything, also a module
    // whose functions would harm another kind: the menu keeps the update
    // alone until the model answer decides.
    m_menu.offer(m_sequence.offer());
    m_menu.show_model(ShownText::of(model()), boot_loader_runs());
    m_work_timer->start(first_tick_ms);
}

AppIoModule::~AppIoModule()
{
    qDebug() << "app io module release";
}

// ---------------------------------------------------------------- sequence

void AppIoModule::on_app_workhandle()
{
    // A parameter command waits for its answer: asking for anything else now
    // would make the two answers indistinguishable. During an update run the
    // line belongs to the update procedure alone.
    if (!m_sequence.complete() && (m_parameters.pending() || m_update.running()))
        return;
    const SyncSequence::Requests requests = m_sequence.tick();
    if (!requests.common.isEmpty())
        emit app_data_out(requests.common);
    if (!requests.query.isEmpty())
        emit app_tag00_out(requests.query);
    if (requests.finished)
        finish_sequence();
}

void AppIoModule::finish_sequence()
{
    page_setup();
    m_sequence.log_result();
    m_work_timer->stop();
}

void AppIoModule::start_sync()
{
    m_work_timer->start(m_sequence.restart());
}

void AppIoModule::dev_sync()
{
    if (!sync_running())
        start_sync();
}

void AppIoModule::on_app_data_in(QByteArray dat)
{
    // The answer to a parameter command is that command's result only.
    if (m_parameters.pending())
        take_parameter_result(dat);
    else
        show_learnt(m_sequence.on_common_answer(dat));
    if (m_page.object())
        emit app_data_in(dat);
}

void AppIoModule::on_app_tag00_in(QByteArray dat)
{
    show_learnt(m_sequence.on_info_answer(dat));
}

void AppIoModule::show_learnt(const SyncSequence::Learnt &learnt)
{
    if (learnt.offer_decided)
        m_menu.offer(m_sequence.offer());
    if (learnt.tick_ms > 0)
        m_work_timer->start(learnt.tick_ms);
    if (learnt.model_line_changed)
        m_menu.show_model(ShownText::of(model()), boot_loader_runs());
}

// ---------------------------------------------------------------- pages

void AppIoModule::on_menu_page_create(int id, QVariant page)
{
    m_page.open(id, page.value<QObject *>());
    qDebug() << m_page.object() << "create";
    if (m_page.object())
        connect(m_page.object(), SIGNAL(selfDelete()), this, SLOT(on_menu_page_destory()));
    page_setup();
}

void AppIoModule::on_menu_page_destory()
{
    m_parameters.forget();
    m_page.close();
}

// Runs when a page is announced and again when a sequence completes, so a
// page opened meanwhile is filled with the complete data.
void AppIoModule::page_setup()
{
    if (!m_page.object())
        return;
    switch (m_page.id()) {
    case UpdatePage: setup_update_page(); break;
    case ParameterPage: setup_parameter_page(); break;
    case StatusPage: setup_status_page(); break;
    case CalibrationPage: setup_calibration_page(); break;
    default: break;
    }
}

void AppIoModule::setup_update_page()
{
    m_page.show_versions(m_sequence.versions(), boot_loader_runs() && sequence_complete());
    m_page.show_last_image(parent());
    if (!m_page.first_setup())
        return;
    connect(m_page.object(), SIGNAL(firmware_select(QString)), this, SLOT(on_firmware_update_start(QString)));
    connect(m_page.object(), SIGNAL(model_confirmed()), this, SLOT(on_model_confirmed()));
    connect(m_page.object(), SIGNAL(model_declined()), this, SLOT(on_model_declined()));
}

void AppIoModule::setup_parameter_page()
{
    m_page.set("paramlist", status_record().parameter_texts());
    m_page.set("module_model", ShownText::of(model()));
    m_page.set("module_identity", m_service_log.identity());
    if (!m_page.first_setup())
        return;
    // The page shows the last record at once and the one read now when the
    // sequence completes.
    if (!sync_running())
        start_sync();
    connect(m_page.object(), SIGNAL(ui_param_cfg(int)), this, SLOT(on_ui_param_cfg(int)));
    connect(m_page.object(), SIGNAL(param_cfg_timeout()), this, SLOT(on_param_cfg_timeout()));
}

void AppIoModule::setup_status_page()
{
    m_page.set("statusinfo", status_record().status_texts());
    if (m_page.first_setup())
        connect(m_page.object(), SIGNAL(dev_status_refresh()), this, SLOT(dev_sync()));
}

// One calibration object per page: a second one would send every command
// twice.
void AppIoModule::setup_calibration_page()
{
    if (!m_page.first_setup())
        return;
    auto *calibration = new PageCalibration(m_page.object());
    connect(calibration, &PageCalibration::pc_data_out, this, &AppIoModule::app_data_out);
    connect(m_page.object(), SIGNAL(selfDelete()), calibration, SLOT(deleteLater()));
    connect(this, &AppIoModule::app_data_in, calibration, &PageCalibration::mcu_data_in);
    connect(calibration, &PageCalibration::calibration_ended, this,
            [this] { m_service_log.append(CalibrationFlow::ended_entry(), model()); });
}

// ---------------------------------------------------------------- parameters

void AppIoModule::on_ui_param_cfg(int type)
{
    const ParameterFlow::Command command = m_parameters.request(type, m_page.parameters(), status_record());
    if (command.bytes.isEmpty())
        m_page.show_parameter_result(command.refusal);
    else
        emit app_data_out(command.bytes);
}

void AppIoModule::take_parameter_result(const QByteArray &dat)
{
    const ParameterFlow::Result result = m_parameters.take_result(dat);
    m_service_log.append(result.entry, model());
    m_page.show_parameter_result(result.text);
    // Read everything again, also when a sequence was under way: part of its
    // record may predate the command.
    start_sync();
}

// The page gave up waiting for the result: the command is forgotten and
// logged as unanswered, and the module is read again, as after a result.
void AppIoModule::on_param_cfg_timeout()
{
    if (!m_parameters.pending())
        return;
    qDebug() << "parameter command unanswered";
    m_service_log.append(m_parameters.time_out(), model());
    if (!sync_running())
        start_sync();
}

// ---------------------------------------------------------------- firmware

// 100 is the last packet acknowledged, not yet an update: the end and
// reboot steps follow, and then the module must be seen running it.
void AppIoModule::on_firmware_proc(uchar proc)
{
    m_page.show_update_info(m_update.progress_text(proc));
}

void AppIoModule::on_update_stage(int stage, int attempt, int attempts)
{
    const QString text = m_update.stage_text(stage, attempt, attempts);
    qDebug().noquote() << "update stage:" << text;
    if (!text.isEmpty())
        m_page.show_update_info(text);
}

// The update has ended, and its outcome says whether the module runs the
// image; the sequence then reads the module again (its versions may have
// changed). The service log records it here for the window, the same entry
// as the command line's.
void AppIoModule::on_update_outcome(const UpdateOutcome &outcome)
{
    qDebug().noquote() << "update outcome:" << outcome.code << UpdateOutcome::state_name(outcome.state);
    // Nothing was sent: the user says whether the image is the module's.
    if (m_page.id() == UpdatePage && m_page.object() && m_update.asks_first(outcome)) {
        ModulePage::call(m_page.object(), "ask_model_unknown", QString::fromLocal8Bit(outcome.image_model));
        return;
    }
    m_service_log.append_update(outcome);
    const UpdateFlow::Ending ending = m_update.finish(outcome);
    m_page.show_update_info(ending.text);
    if (ending.unlock)
        m_page.unlock_update();
    start_sync();
}

// The checks of the image itself, before anything is sent; whether it suits
// the module (its model, its version) the update decides, with what it asks
// the module then.
bool AppIoModule::image_acceptable(const FirmwareSnapshot &image)
{
    if (!image.is_usable()) {
        m_page.show_update_info(UpdateFlow::image_problem_text(image));
        return false;
    }
    const QString image_model = QString::fromLocal8Bit(image.model_name());
    qDebug() << QStringLiteral("型号：") + image_model;
    // The page names the image's model beside the file for a module in its
    // boot loader: the update compares it with the module's.
    if (boot_loader_runs())
        m_page.set("bin_model", image_model);
    return true;
}

// The file is read once, here: the update writes these bytes, whatever
// happens to the file meanwhile.
void AppIoModule::on_firmware_update_start(QString path)
{
    qDebug() << path;
    const QString file = PageRules::local_path(path);
    auto image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(file));
    if (!image_acceptable(*image)) {
        m_page.unlock_update();
        return;
    }
    if (parent()) {
        parent()->setProperty("app_bin_path", file);
        parent()->setProperty("app_bin_name", file.split(QLatin1Char('/')).last());
    }
    m_update.start(image);
    emit app_dev_firmwareupdate(image, false);
}

void AppIoModule::on_model_confirmed()
{
    if (const std::shared_ptr<const FirmwareSnapshot> image = m_update.confirmed())
        emit app_dev_firmwareupdate(image, true);
}

// The refusal stands: shown, logged and followed by what the module runs.
void AppIoModule::on_model_declined()
{
    UpdateOutcome refusal;
    if (m_update.declined(refusal))
        on_update_outcome(refusal);
}
