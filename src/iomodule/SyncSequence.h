#pragma once

#include "firmware/InfoAnswerMatch.h"
#include "iomodule/ModelList.h"
#include "iomodule/ModuleVersions.h"
#include "iomodule/StatusDownload.h"

#include <QByteArray>
#include <QString>

// The synchronisation sequence that reads a connected module, one request a
// tick: its model, which decides what the main menu offers; the version
// texts of its boot loader and of its application; and, for an adapter, its
// status record. A request goes out again on every tick until its answer
// moves the sequence on. Plain state: the caller owns the timer, sends the
// requests and carries what was learnt to the window.
class SyncSequence
{
public:
    enum class State { identification, boot_info, application_info, status_download, complete };

    // What the main menu offers beside the update, which it always offers.
    enum class Offer { update_only, adapter_functions, calibration };

    static constexpr int first_tick_ms = 1000;
    static constexpr int adapter_tick_ms = 200;
    static constexpr int restart_tick_ms = 100;
    // Unanswered identification ticks after which the module is also asked
    // which firmware it runs: a boot loader does not tell its model.
    static constexpr int boot_probe_ticks = 3;

    // What one tick sends: application data (code 0x0D) and an info query
    // (code 0x00), each empty when none goes out. `finished`: the sequence
    // ended at this tick; the timer may stop.
    struct Requests
    {
        QByteArray common;
        QByteArray query;
        bool finished = false;
    };

    // What an answer changed that the window shows.
    struct Learnt
    {
        bool offer_decided = false;       // the menu is to be told offer(), also when unchanged
        bool model_line_changed = false;  // model() or boot_loader_runs() changed
        int tick_ms = 0;                  // the timer's new interval; 0 keeps it
    };

    explicit SyncSequence(const ModelList &models = ModelList()) : m_models(models) {}

    // Reads everything again from the identification on; returns the timer's
    // interval. A model already identified stays and is not asked again.
    int restart();
    Requests tick();
    // An answer of code 0x0E (identification or status chunk).
    Learnt on_common_answer(const QByteArray &answer);
    // An answer of code 0x01: a version block, or a late answer that is
    // passed over.
    Learnt on_info_answer(const QByteArray &block);
    // Debug lines of what a completed sequence read.
    void log_result() const;

    State state() const { return m_state; }
    bool complete() const { return m_state == State::complete; }
    // A restart is under way; the first sequence, started by itself, is not.
    bool running() const { return m_running; }
    // As the module told it; empty until identified.
    const QString &model() const { return m_model; }
    // The module answered its version query from its boot loader.
    bool boot_loader_runs() const { return m_boot_loader_runs; }
    Offer offer() const { return m_offer; }
    const ModuleVersions &versions() const { return m_versions; }
    const StatusDownload &status() const { return m_status; }
    const ModelList &models() const { return m_models; }

private:
    QByteArray identification_tick();
    Learnt identify(const QByteArray &answer);
    Learnt take_boot_probe(const QByteArray &block);
    Learnt take_application_info(const QByteArray &block);
    void take_boot_info(const QByteArray &block);
    Learnt note_boot_loader(bool runs);

    ModelList m_models;
    State m_state = State::identification;
    bool m_reads_status = false;  // an adapter: its record is read after the versions
    bool m_running = false;
    QString m_model;
    bool m_boot_loader_runs = false;
    Offer m_offer = Offer::update_only;
    ModuleVersions m_versions;
    StatusDownload m_status;
    int m_identification_ticks = 0;
    InfoAnswerMatch m_info_match;  // which version answer belongs to the step's query
};
