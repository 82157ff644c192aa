#pragma once

#include "firmware/FirmwareSnapshot.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/ModelList.h"
#include "iomodule/ServiceLog.h"
#include "iomodule/StatusDownload.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<const FirmwareSnapshot>)

// The application logic for one connected module: identifies it, offers the
// menu functions that suit it, reads its version texts and (for adapters) its
// status record, and serves the function pages the main menu opens.
class AppIoModule : public QObject
{
    Q_OBJECT

public:
    // Page kinds announced by the main menu.
    enum PageId { UpdatePage = 0, ParameterPage = 1, StatusPage = 2, CalibrationPage = 3 };

    static constexpr int first_tick_ms = 1000;
    static constexpr int adapter_tick_ms = 200;
    static constexpr int restart_tick_ms = 100;
    // Unanswered identification ticks after which the module is also asked
    // which firmware it runs: a boot loader does not tell its model.
    static constexpr int boot_probe_ticks = 3;
    // Version answers of such questions still awaited are counted up to this
    // (lost ones cost the boot info step one tick each).
    static constexpr int max_probe_answers_due = 64;

    // `root` is the main document's window item; it becomes the parent.
    explicit AppIoModule(QObject *root);
    ~AppIoModule() override;

    const StatusRecord &status_record() const { return m_status.record(); }
    bool sync_running() const { return m_sync_running; }
    bool sequence_complete() const { return m_step >= m_step_limit; }
    bool status_complete() const { return m_status.complete(); }
    const ModelList &models() const { return m_models; }
    // From the update request to the update's outcome.
    bool update_running() const { return m_update_running; }
    bool boot_loader_runs() const { return m_boot_loader_runs; }
    QString model() const { return m_model; }
    // Interval of the running synchronisation timer, or 0 when it is stopped.
    int tick_interval_ms() const;

    // What the service log lines of this module name it by, and where they
    // go (the default place unless given).
    void set_service_log(const QString &port, const QString &identity,
                         const QString &path = ServiceLog::default_path());

Q_SIGNALS:
    void app_data_out(QByteArray dat);
    void app_tag00_out(QByteArray dat);
    // Starts an update with the image read and checked here, once.
    void app_dev_firmwareupdate(std::shared_ptr<const FirmwareSnapshot> image);
    void app_data_in(QByteArray dat);

public Q_SLOTS:
    void on_app_data_in(QByteArray dat);
    void on_app_tag00_in(QByteArray dat);
    void on_app_workhandle();
    void on_menu_page_create(int id, QVariant page);
    void on_menu_page_destory();
    void on_firmware_proc(uchar proc);
    void on_firmware_err(QString err);
    // What the update waits for now, in which attempt (UpdateJob::Stage).
    void on_update_stage(int stage, int attempt, int attempts);
    // How the update ended: shown on the page with what the module now
    // runs, and recorded in the service log.
    void on_update_outcome(const UpdateOutcome &outcome);
    void on_param_cfg_timeout();
    void on_firmware_update_start(QString path);
    bool check_bin_illegal(QString path);
    void dev_sync();
    void on_ui_param_cfg(int type);

private:
    void start_sync();
    void finish_sequence();
    void log_sequence_result() const;
    void run_step();
    void handle_identification(const QByteArray &dat);
    void handle_status_chunk(const QByteArray &dat);
    void handle_parameter_result(const QByteArray &dat);
    void handle_boot_probe(const QByteArray &dat);
    void handle_application_info(const QByteArray &dat);
    void note_boot_loader(bool runs);
    void show_model_line();
    void offer_update_only_until_identified();
    bool model_known() const;
    static QString identifying_line();

    bool image_acceptable(const FirmwareSnapshot &image);
    static QString image_problem_text(const FirmwareSnapshot &image);
    QString progress_text(uchar percent) const;

    void page_setup();
    void setup_update_page();
    void setup_parameter_page();
    void setup_status_page();
    void setup_calibration_page();
    void show_update_info(const QString &text);
    void unlock_update_page();
    void name_image_model_for_boot_loader(const QString &image_model);

    void log_parameter_result(bool success, const QString &text);
    void log_service(const QString &action, const QJsonValue &before, const QJsonValue &after, int result,
                     const QString &text);

    QString module_type_text() const;
    void call_main_menu(const char *function, const QVariant &argument = QVariant());

    QPointer<QObject> m_module_type;
    QPointer<QObject> m_main_menu;
    std::unique_ptr<QTimer> m_work_timer = std::make_unique<QTimer>();  // no parent: owned here
    QString m_boot_info;
    QString m_app_info;
    int m_step = 0;
    int m_step_limit = 3;
    bool m_sync_running = false;
    StatusDownload m_status;
    int m_page_id = 0;
    QPointer<QObject> m_page;
    bool m_page_hooked = false;
    bool m_config_pending = false;
    QString m_model;                 // as the module told it; empty until identified
    bool m_boot_loader_runs = false; // the module answered its version query from its boot loader
    int m_identification_ticks = 0;
    int m_probe_answers_due = 0;     // answers to the identification step's version queries
    bool m_update_running = false;   // from the update request to its outcome
    int m_update_attempt = 1;        // of the update under way, as it reported last
    int m_update_attempts = 1;
    ModelList m_models = ModelList::load(ModelList::default_path());

    // The service log and what its lines need to know of commands under way.
    std::unique_ptr<ServiceLog> m_service_log = std::make_unique<ServiceLog>();
    QString m_port;
    QString m_identity;
    int m_pending_type = 0;
    StatusRecord m_pending_record;     // the record when the command went out
    QStringList m_pending_parameters;  // what a save command writes
};
