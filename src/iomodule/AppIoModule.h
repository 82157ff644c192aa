#pragma once

#include "firmware/FirmwareSnapshot.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/ModelList.h"
#include "iomodule/ModuleMenu.h"
#include "iomodule/ModulePage.h"
#include "iomodule/ModuleServiceLog.h"
#include "iomodule/ParameterFlow.h"
#include "iomodule/ServiceLog.h"
#include "iomodule/SyncSequence.h"
#include "iomodule/UpdateFlow.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QVariant>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<const FirmwareSnapshot>)

// The application logic for one connected module, as the window sees it:
// identifies it, offers the menu functions that suit it, reads its version
// texts and (for adapters) its status record, and serves the function pages
// the main menu opens. The logic itself lies in plain parts (SyncSequence,
// ParameterFlow, UpdateFlow, PageCalibration's CalibrationFlow); this object
// runs the timer, carries their requests to the engine and their results to
// the pages, the main menu and the service log.
class AppIoModule : public QObject
{
    Q_OBJECT

public:
    // Page kinds announced by the main menu.
    enum PageId { UpdatePage = 0, ParameterPage = 1, StatusPage = 2, CalibrationPage = 3 };

    static constexpr int first_tick_ms = SyncSequence::first_tick_ms;
    static constexpr int adapter_tick_ms = SyncSequence::adapter_tick_ms;
    static constexpr int restart_tick_ms = SyncSequence::restart_tick_ms;
    static constexpr int boot_probe_ticks = SyncSequence::boot_probe_ticks;

    // `root` is the main document's window item; it becomes the parent.
    explicit AppIoModule(QObject *root);
    ~AppIoModule() override;

    const StatusRecord &status_record() const { return m_sequence.status().record(); }
    bool sync_running() const { return m_sequence.running(); }
    bool sequence_complete() const { return m_sequence.complete(); }
    bool status_complete() const { return m_sequence.status().complete(); }
    const ModelList &models() const { return m_sequence.models(); }
    // From the update request to the update's outcome.
    bool update_running() const { return m_update.running(); }
    bool boot_loader_runs() const { return m_sequence.boot_loader_runs(); }
    QString model() const { return m_sequence.model(); }
    // Interval of the running synchronisation timer, or 0 when it is stopped.
    int tick_interval_ms() const { return m_work_timer->isActive() ? m_work_timer->interval() : 0; }

    // What the service log lines of this module name it by, and where they
    // go (the default place unless given).
    void set_service_log(const QString &port, const QString &identity,
                         const QString &path = ServiceLog::default_path())
    {
        m_service_log.set(port, identity, path);
    }
    QString service_log_path() const { return m_service_log.path(); }

Q_SIGNALS:
    void app_data_out(QByteArray dat);
    void app_tag00_out(QByteArray dat);
    // Starts an update with the image read and checked here, once;
    // `model_confirmed` once the user has said it suits a module in its boot
    // loader whose model is unknown.
    void app_dev_firmwareupdate(std::shared_ptr<const FirmwareSnapshot> image, bool model_confirmed);
    void app_data_in(QByteArray dat);

public Q_SLOTS:
    void on_app_data_in(QByteArray dat);
    void on_app_tag00_in(QByteArray dat);
    void on_app_workhandle();
    void on_menu_page_create(int id, QVariant page);
    void on_menu_page_destory();
    void on_firmware_proc(uchar proc);
    // What the update waits for now, in which attempt (UpdateJob::Stage).
    void on_update_stage(int stage, int attempt, int attempts);
    // How the update ended: shown on the page with what the module now
    // runs, and recorded in the service log.
    void on_update_outcome(const UpdateOutcome &outcome);
    void on_param_cfg_timeout();
    void on_firmware_update_start(QString path);
    // The user's answer to the question whether the image suits a module
    // whose model is unknown.
    void on_model_confirmed();
    void on_model_declined();
    void dev_sync();
    void on_ui_param_cfg(int type);

private:
    void start_sync();
    void finish_sequence();
    void show_learnt(const SyncSequence::Learnt &learnt);
    void take_parameter_result(const QByteArray &dat);
    bool image_acceptable(const FirmwareSnapshot &image);

    void page_setup();
    void setup_update_page();
    void setup_parameter_page();
    void setup_status_page();
    void setup_calibration_page();

    std::unique_ptr<QTimer> m_work_timer = std::make_unique<QTimer>();  // no parent: owned here
    ModuleMenu m_menu;
    ModulePage m_page;
    SyncSequence m_sequence{ModelList::load(ModelList::default_path())};
    ParameterFlow m_parameters;
    UpdateFlow m_update;
    ModuleServiceLog m_service_log;
};
