#pragma once

#include "firmware/FirmwareRunCheck.h"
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
    bool update_running() const { return m_update_running; }
    bool verifying_new_firmware() const { return m_verifying; }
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
    void app_dev_firmwareupdate(QString path);
    void app_data_in(QByteArray dat);

public Q_SLOTS:
    void on_app_data_in(QByteArray dat);
    void on_app_tag00_in(QByteArray dat);
    void on_app_workhandle();
    void on_menu_page_create(int id, QVariant page);
    void on_menu_page_destory();
    void on_firmware_proc(uchar proc);
    void on_firmware_err(QString err);
    void on_firmware_finished();
    void on_param_cfg_timeout();
    void on_firmware_update_start(QString path);
    bool check_bin_illegal(QString path);
    void dev_sync();
    void on_ui_param_cfg(int type);
    // The engine's error code of a failed update run, for the service log; a
    // finished run is logged when its verification ends.
    void on_firmware_outcome(uchar err);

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

    void begin_update(const QString &path);
    void begin_verification();
    bool new_firmware_confirmed(const QByteArray &block);
    void end_verification(bool runs);
    void on_verification_timeout();

    void page_setup();
    void setup_update_page();
    void setup_parameter_page();
    void setup_status_page();
    void setup_calibration_page();
    void show_update_info(const QString &text);
    void unlock_update_page();
    bool accepts_without_model(const QString &image_model);

    void log_parameter_result(bool success, const QString &text);
    void log_verification(bool runs);
    void log_service(const QString &action, const QJsonValue &before, const QJsonValue &after, int result,
                     const QString &text);

    QString module_type_text() const;
    void call_main_menu(const char *function, const QVariant &argument = QVariant());

    QPointer<QObject> m_module_type;
    QPointer<QObject> m_main_menu;
    std::unique_ptr<QTimer> m_work_timer = std::make_unique<QTimer>();  // no parent: owned here
    QString m_boot_info;
    QString m_app_info;
    QByteArray m_app_block;  // the application's version block, for the service log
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
    bool m_update_running = false;   // from the update request to the run's end
    bool m_verifying = false;        // the run ended; waiting to see the module run the image
    FirmwareRunCheck m_run_check;
    std::unique_ptr<QTimer> m_verify_timer = std::make_unique<QTimer>();  // no parent: owned here
    ModelList m_models = ModelList::load(ModelList::default_path());

    // The service log and what its lines need to know of commands under way.
    std::unique_ptr<ServiceLog> m_service_log = std::make_unique<ServiceLog>();
    QString m_port;
    QString m_identity;
    int m_pending_type = 0;
    StatusRecord m_pending_record;     // the record when the command went out
    QStringList m_pending_parameters;  // what a save command writes
    bool m_update_to_log = false;  // an update has begun and its line is not written yet
    QJsonValue m_update_before;
    QJsonValue m_update_after;
};
