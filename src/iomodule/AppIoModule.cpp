#include "iomodule/AppIoModule.h"

#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateJob.h"
#include "firmware/VersionBlock.h"
#include "iomodule/PageCalibration.h"
#include "iomodule/PageRules.h"
#include "iomodule/ParameterCommand.h"
#include "iomodule/SyncPayloads.h"
#include "items/ItemText.h"

#include <QDebug>
#include <QJSValue>
#include <QJsonObject>
#include <QMetaObject>
#include <QTimer>

namespace {
constexpr int identification_step = 0;
constexpr int boot_info_step = 1;
constexpr int application_info_step = 2;
constexpr int status_step = 3;
constexpr int adapter_steps = 4;
constexpr int module_steps = 3;
constexpr int info_parts = 3;

// Translated where shown; debug lines keep the source texts.
const char *const model_prefix = QT_TRANSLATE_NOOP("AppIoModule", "型号：");
const char *const boot_loader_name = QT_TRANSLATE_NOOP("AppIoModule", "引导程序");
const char *const boot_loader_mark = QT_TRANSLATE_NOOP("AppIoModule", "（引导程序）");
const char *const identifying_name = QT_TRANSLATE_NOOP("AppIoModule", "识别中...");

// A QML `var` property read from C++ may come as a script value.
QVariant plain(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}
}  // namespace

AppIoModule::AppIoModule(QObject *root)
    : QObject(root)
{
    m_work_timer->setTimerType(Qt::PreciseTimer);
    qRegisterMetaType<std::shared_ptr<const FirmwareSnapshot>>();
    qDebug() << m_models.adapters();
    qDebug() << m_models.io_modules();
    if (!root)
        return;
    // Only the text item may take the model: another object of that name is
    // not the type line.
    m_module_type = root->findChild<ItemText *>(QStringLiteral("ui_moduletype"));
    connect(m_work_timer.get(), &QTimer::timeout, this, &AppIoModule::on_app_workhandle);
    m_main_menu = root->findChild<QObject *>(QStringLiteral("ui_pagemainmenu"));
    if (m_main_menu)
        connect(m_main_menu, SIGNAL(menu_funcpage_create(int, QVariant)), this,
                SLOT(on_menu_page_create(int, QVariant)));
    offer_update_only_until_identified();
    m_work_timer->start(first_tick_ms);
}

AppIoModule::~AppIoModule()
{
    qDebug() << "app io module release";
}

// ---------------------------------------------------------------- sequence

void AppIoModule::on_app_workhandle()
{
    if (m_step < m_step_limit)
        run_step();
    else
        finish_sequence();
}

void AppIoModule::run_step()
{
    // A parameter command waits for its answer: asking for anything else now
    // would make the two answers indistinguishable. During an update run the
    // line belongs to the update procedure alone.
    if (m_config_pending || m_update_running)
        return;
    switch (m_step) {
    case identification_step:
        emit app_data_out(SyncPayloads::identification_request());
        // A boot loader knows nothing of application data: ask now and then
        // which firmware answers.
        if (++m_identification_ticks > boot_probe_ticks && m_identification_ticks % boot_probe_ticks == 1) {
            m_probe_answers_due = qMin(m_probe_answers_due + 1, max_probe_answers_due);
            emit app_tag00_out(SyncPayloads::application_info_query());
        }
        break;
    case boot_info_step:
        emit app_tag00_out(SyncPayloads::boot_info_query());
        break;
    case application_info_step:
        emit app_tag00_out(SyncPayloads::application_info_query());
        break;
    default:
        if (m_status.complete())
            ++m_step;
        else
            emit app_data_out(m_status.next_request());
        break;
    }
}

void AppIoModule::finish_sequence()
{
    m_sync_running = false;
    page_setup();
    log_sequence_result();
    m_work_timer->stop();
}

void AppIoModule::log_sequence_result() const
{
    qDebug() << m_app_info;
    qDebug() << m_boot_info;
    for (const QString &line : m_status.record().debug_lines())
        qDebug().noquote() << line;
}

void AppIoModule::start_sync()
{
    m_boot_info.clear();
    m_app_info.clear();
    m_sync_running = true;
    m_step = identification_step;
    m_identification_ticks = 0;
    m_status.reset();
    m_work_timer->start(restart_tick_ms);
}

void AppIoModule::dev_sync()
{
    if (!m_sync_running)
        start_sync();
}

// ---------------------------------------------------------------- answers

void AppIoModule::on_app_data_in(QByteArray dat)
{
    if (m_config_pending) {
        // The answer to a parameter command is that command's result only.
        handle_parameter_result(dat);
    } else if (m_step == identification_step) {
        handle_identification(dat);
    } else if (m_step == status_step) {
        handle_status_chunk(dat);
    }
    if (m_page)
        emit app_data_in(dat);
}

// A module that has not told its model may be anything, also a module whose
// functions would harm another kind: the menu keeps the update alone (which
// is always offered) until the model answer decides.
void AppIoModule::offer_update_only_until_identified()
{
    call_main_menu("disable_func");
    call_main_menu("enable_calibration", false);
    show_model_line();
}

// A model once identified, or a type line already written by someone else,
// is not identified again by a restarted sequence.
bool AppIoModule::model_known() const
{
    if (!m_model.isEmpty())
        return true;
    const QString line = module_type_text();
    return !line.isEmpty() && line != identifying_line() && !m_boot_loader_runs;
}

QString AppIoModule::identifying_line()
{
    return tr(model_prefix) + tr(identifying_name);
}

void AppIoModule::handle_identification(const QByteArray &dat)
{
    if (model_known()) {
        ++m_step;
        return;
    }
    const QString model = SyncPayloads::model_name(dat);
    m_model = model;
    if (m_models.kind(model) == ModelList::Adapter) {
        call_main_menu("enable_func");
        call_main_menu("enable_calibration", false);
        m_step_limit = adapter_steps;
        m_work_timer->stop();
        m_work_timer->start(adapter_tick_ms);
    } else {
        call_main_menu("disable_func");
        m_step_limit = module_steps;
        call_main_menu("enable_calibration", m_models.kind(model) == ModelList::IoModule);
    }
    show_model_line();
    ++m_step;
}

// "型号：" and the model; a module found in its boot loader is marked so, and
// one that never told its model is named by its boot loader alone, or said to
// be identified still while it runs an application that has not told it.
void AppIoModule::show_model_line()
{
    if (!m_module_type)
        return;
    QString line = tr(model_prefix);
    if (m_model.isEmpty())
        line += m_boot_loader_runs ? tr(boot_loader_name) : tr(identifying_name);
    else
        line += m_boot_loader_runs ? m_model + tr(boot_loader_mark) : m_model;
    m_module_type->setProperty("txt", line);
}

void AppIoModule::note_boot_loader(bool runs)
{
    if (runs == m_boot_loader_runs)
        return;
    m_boot_loader_runs = runs;
    if (runs)
        qDebug() << "module runs its boot loader";
    show_model_line();
}

// The answer to the version query asked at the identification step: a boot
// loader gets the update function only; the sequence goes on with the info
// queries. An application answering it is waited past: it will tell its model.
void AppIoModule::handle_boot_probe(const QByteArray &dat)
{
    if (!VersionBlock(dat).is_boot_loader())
        return;
    note_boot_loader(true);
    if (m_model.isEmpty()) {
        call_main_menu("disable_func");
        call_main_menu("enable_calibration", false);
        m_step_limit = module_steps;
        show_model_line();
    }
    ++m_step;
}

void AppIoModule::handle_status_chunk(const QByteArray &dat)
{
    if (m_status.take_answer(dat))
        qDebug() << "mtin" << m_status.received();
}

void AppIoModule::handle_parameter_result(const QByteArray &dat)
{
    m_config_pending = false;
    const bool success = ParameterCommand::is_success(dat);
    const QString result = success ? tr("成功") : tr("配置失败,请重试!");
    log_parameter_result(success, result);
    if (m_page)
        QMetaObject::invokeMethod(m_page, "ui_show_param_result", Q_ARG(QVariant, result));
    // Read everything again, also when a sequence was under way: part of its
    // record may predate the command.
    start_sync();
}

// An answer to a version query asked at the identification step may come
// late (the engine holds answers back for a while after an update run): an
// application's block then is no answer to the boot info step.
void AppIoModule::on_app_tag00_in(QByteArray dat)
{
    const bool probe_answer_due = m_probe_answers_due > 0;
    if (probe_answer_due)
        --m_probe_answers_due;
    if (m_step == identification_step) {
        handle_boot_probe(dat);
    } else if (m_step == boot_info_step && probe_answer_due && !VersionBlock(dat).is_boot_loader()) {
        qDebug() << "late version answer skipped";
    } else if (m_step == boot_info_step) {
        m_boot_info += SyncPayloads::info_text(dat);
        ++m_step;
    } else if (m_step == application_info_step) {
        handle_application_info(dat);
    }
}

// The application's version block. A boot loader's block is no application
// version: the row stays empty and the model line says what runs.
void AppIoModule::handle_application_info(const QByteArray &dat)
{
    const bool boot_loader = VersionBlock(dat).is_boot_loader();
    note_boot_loader(boot_loader);
    if (!boot_loader)
        m_app_info += SyncPayloads::info_text(dat);
    ++m_step;
}

// ---------------------------------------------------------------- pages

void AppIoModule::on_menu_page_create(int id, QVariant page)
{
    m_page_id = id;
    m_page = page.value<QObject *>();
    qDebug() << m_page.data() << "create";
    m_page_hooked = false;
    if (m_page)
        connect(m_page, SIGNAL(selfDelete()), this, SLOT(on_menu_page_destory()));
    page_setup();
}

void AppIoModule::on_menu_page_destory()
{
    m_config_pending = false;
    m_page_hooked = false;
    m_page = nullptr;
    m_page_id = 0;
}

void AppIoModule::page_setup()
{
    if (!m_page)
        return;
    switch (m_page_id) {
    case UpdatePage: setup_update_page(); break;
    case ParameterPage: setup_parameter_page(); break;
    case StatusPage: setup_status_page(); break;
    case CalibrationPage: setup_calibration_page(); break;
    default: break;
    }
}

void AppIoModule::setup_update_page()
{
    const QStringList app_info = m_app_info.split(QLatin1Char('$'));
    if (app_info.size() == info_parts)
        m_page->setProperty("appinfo", app_info);
    else if (m_boot_loader_runs && sequence_complete())
        m_page->setProperty("appinfo", QStringList({QString(), QString(), QString()}));
    const QStringList boot_info = m_boot_info.split(QLatin1Char('$'));
    if (boot_info.size() == info_parts)
        m_page->setProperty("bootinfo", boot_info);
    if (parent()) {
        m_page->setProperty("bin_path", parent()->property("app_bin_path").toString());
        m_page->setProperty("bin_name", parent()->property("app_bin_name").toString());
    }
    if (!m_page_hooked) {
        m_page_hooked = true;
        connect(m_page, SIGNAL(firmware_select(QString)), this, SLOT(on_firmware_update_start(QString)));
    }
}

void AppIoModule::setup_parameter_page()
{
    m_page->setProperty("paramlist", m_status.record().parameter_texts());
    m_page->setProperty("module_model", m_model);
    m_page->setProperty("module_identity", m_identity);
    if (!m_page_hooked) {
        m_page_hooked = true;
        if (!m_sync_running)
            start_sync();
        connect(m_page, SIGNAL(ui_param_cfg(int)), this, SLOT(on_ui_param_cfg(int)));
        connect(m_page, SIGNAL(param_cfg_timeout()), this, SLOT(on_param_cfg_timeout()));
    }
}

void AppIoModule::setup_status_page()
{
    m_page->setProperty("statusinfo", m_status.record().status_texts());
    if (!m_page_hooked) {
        m_page_hooked = true;
        connect(m_page, SIGNAL(dev_status_refresh()), this, SLOT(dev_sync()));
    }
}

void AppIoModule::setup_calibration_page()
{
    // One calibration object per page: a second one would send every
    // command twice.
    if (m_page_hooked)
        return;
    m_page_hooked = true;
    auto *calibration = new PageCalibration(m_page);
    connect(calibration, &PageCalibration::pc_data_out, this, &AppIoModule::app_data_out);
    connect(m_page, SIGNAL(selfDelete()), calibration, SLOT(deleteLater()));
    connect(this, &AppIoModule::app_data_in, calibration, &PageCalibration::mcu_data_in);
    connect(calibration, &PageCalibration::calibration_ended, this, [this] {
        log_service(QStringLiteral("calibrate"), QJsonValue(), QJsonValue(), 0, tr("校准完成!"));
    });
}

void AppIoModule::show_update_info(const QString &text)
{
    if (m_page)
        QMetaObject::invokeMethod(m_page, "set_update_info", Q_ARG(QVariant, text));
}

void AppIoModule::unlock_update_page()
{
    if (m_page)
        QMetaObject::invokeMethod(m_page, "enable_select");
}

// ---------------------------------------------------------------- parameters

void AppIoModule::on_ui_param_cfg(int type)
{
    QStringList parameters;
    if (type == ParameterCommand::Save) {
        parameters = m_page ? plain(m_page->property("paramlist")).toStringList() : QStringList();
        qDebug() << parameters;
        // A save without the full list would write zeros into the module.
        if (parameters.size() != ParameterCommand::parameter_count) {
            if (m_page)
                QMetaObject::invokeMethod(m_page, "ui_show_param_result",
                                          Q_ARG(QVariant, tr("配置失败,请重试!")));
            return;
        }
    }
    m_config_pending = true;
    m_pending_type = type;
    // Kept as they are; their log texts are made when the result comes.
    m_pending_record = m_status.record();
    m_pending_parameters = parameters;
    emit app_data_out(ParameterCommand::build(type, parameters));
}

// The page gave up waiting for the result: the command is forgotten, and
// the module is read again, as after a result.
void AppIoModule::on_param_cfg_timeout()
{
    if (!m_config_pending)
        return;
    qDebug() << "parameter command unanswered";
    m_config_pending = false;
    if (!m_sync_running)
        start_sync();
}

// ---------------------------------------------------------------- firmware

void AppIoModule::on_firmware_proc(uchar proc)
{
    // 100 is the last packet acknowledged, not yet an update: the end and
    // reboot steps follow, and then the module must be seen running it.
    if (m_page)
        show_update_info(progress_text(proc));
}

// From the second attempt on the percentage starts again from the image's
// first packet; the attempt beside it says why it fell back.
QString AppIoModule::progress_text(uchar percent) const
{
    if (m_update_attempt > 1)
        return tr("升级中：%1%（第%2次，共%3次）").arg(percent).arg(m_update_attempt).arg(m_update_attempts);
    return tr("升级中：%1%").arg(percent);
}

void AppIoModule::on_firmware_err(QString err)
{
    m_update_running = false;
    if (m_page) {
        show_update_info(err);
        unlock_update_page();
    }
    start_sync();
}

void AppIoModule::on_update_stage(int stage, int attempt, int attempts)
{
    m_update_attempt = attempt;
    m_update_attempts = attempts;
    const QString text = UpdateJob::stage_text(stage, attempt, attempts);
    qDebug().noquote() << "update stage:" << text;
    if (!text.isEmpty())
        show_update_info(text);
}

// The update has ended, and its outcome says whether the module runs the
// image; the sequence then reads the module again (its versions may have
// changed). The service log records it here for the window, the same entry
// as the command line's.
void AppIoModule::on_update_outcome(const UpdateOutcome &outcome)
{
    m_update_running = false;
    qDebug().noquote() << "update outcome:" << outcome.code << UpdateOutcome::state_name(outcome.state);
    m_service_log->append(ServiceLog::update_entry(outcome, m_port));
    if (outcome.succeeded()) {
        show_update_info(QStringLiteral("success"));
    } else {
        show_update_info(outcome.text + QLatin1Char('\n') + UpdateOutcome::state_text(outcome.state));
        unlock_update_page();
    }
    start_sync();
}

bool AppIoModule::check_bin_illegal(QString path)
{
    return image_acceptable(FirmwareSnapshot::load(path));
}

// The checks of the image itself, before anything is sent; whether it suits
// the module (its model, its version) the update decides, with what it asks
// the module then.
bool AppIoModule::image_acceptable(const FirmwareSnapshot &image)
{
    if (!image.is_usable()) {
        show_update_info(image_problem_text(image));
        return false;
    }
    const QString image_name = QString::fromLocal8Bit(image.model_name());
    qDebug() << QString::fromUtf8(model_prefix) + image_name;
    name_image_model_for_boot_loader(image_name);
    return true;
}

// The page's own words for a file that is missing or cannot be read; a file
// too large is named with its size, any other by the update's code.
QString AppIoModule::image_problem_text(const FirmwareSnapshot &image)
{
    if (image.error_code() == FirmwareUpdate::error_image_missing && image.size() == 0)
        return tr("固件不存在!");
    if (image.error_code() == FirmwareUpdate::error_image_unreadable)
        return tr("固件打开异常!");
    return image.problem_text();
}

// A module held in its boot loader without telling its model cannot be
// compared with the image: any application image may finish its update.
// The page names the image's model beside the file, for the user to judge.
void AppIoModule::name_image_model_for_boot_loader(const QString &image_model)
{
    if (m_model.isEmpty() && m_boot_loader_runs && m_page)
        m_page->setProperty("bin_model", image_model);
}

// The file is read once, here: the update writes these bytes, whatever
// happens to the file meanwhile.
void AppIoModule::on_firmware_update_start(QString path)
{
    qDebug() << path;
    const QString file = PageRules::local_path(path);
    auto image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(file));
    if (!image_acceptable(*image)) {
        unlock_update_page();
        return;
    }
    if (parent()) {
        parent()->setProperty("app_bin_path", file);
        parent()->setProperty("app_bin_name", file.split(QLatin1Char('/')).last());
    }
    m_update_running = true;
    m_update_attempt = 1;
    m_update_attempts = 1;
    emit app_dev_firmwareupdate(image);
}

// ---------------------------------------------------------------- service log

void AppIoModule::set_service_log(const QString &port, const QString &identity, const QString &path)
{
    m_port = port;
    m_identity = identity;
    m_service_log = std::make_unique<ServiceLog>(path);
}

void AppIoModule::log_parameter_result(bool success, const QString &text)
{
    static const int refused = 14;  // the command line's status for a refused command
    const QString action = m_pending_type == ParameterCommand::Save      ? QStringLiteral("config set")
                           : m_pending_type == ParameterCommand::Restore ? QStringLiteral("config restore")
                                                                         : QStringLiteral("restart");
    const QJsonValue before = ServiceLog::parameter_values(m_pending_record.parameter_texts());
    const QJsonValue after = success && m_pending_type == ParameterCommand::Save
                                 ? QJsonValue(ServiceLog::parameter_values(m_pending_parameters))
                                 : QJsonValue();
    log_service(action, before, after, success ? 0 : refused, text);
}

void AppIoModule::log_service(const QString &action, const QJsonValue &before, const QJsonValue &after, int result,
                              const QString &text)
{
    ServiceLogEntry entry;
    entry.port = m_port;
    entry.identity = m_identity;
    entry.model = module_type_text().mid(tr(model_prefix).size());
    entry.action = action;
    entry.before = before;
    entry.after = after;
    entry.result = result;
    entry.result_text = text;
    m_service_log->append(entry);
}

// ---------------------------------------------------------------- helpers

int AppIoModule::tick_interval_ms() const
{
    return m_work_timer->isActive() ? m_work_timer->interval() : 0;
}

QString AppIoModule::module_type_text() const
{
    return m_module_type ? m_module_type->property("txt").toString() : QString();
}

void AppIoModule::call_main_menu(const char *function, const QVariant &argument)
{
    if (!m_main_menu)
        return;
    if (argument.isValid())
        QMetaObject::invokeMethod(m_main_menu, function, Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(m_main_menu, function);
}
