#include "iomodule/SyncSequence.h"

#include "firmware/VersionBlock.h"
#include "iomodule/SyncPayloads.h"

#include <QDebug>
#include <QtGlobal>

namespace {
// The debug line's form of one firmware's version texts.
QString joined(const std::optional<ModuleVersions::Texts> &texts)
{
    return texts ? texts->rows().join(QLatin1Char('$')) : QString();
}
}  // namespace

int SyncSequence::restart()
{
    m_versions = ModuleVersions();
    m_running = true;
    m_state = State::identification;
    m_identification_ticks = 0;
    m_status.reset();
    m_info_match.give_up();
    return restart_tick_ms;
}

SyncSequence::Requests SyncSequence::tick()
{
    Requests requests;
    switch (m_state) {
    case State::identification:
        requests.common = SyncPayloads::identification_request();
        requests.query = identification_tick();
        break;
    case State::boot_info:
        requests.query = SyncPayloads::boot_info_query();
        break;
    case State::application_info:
        requests.query = SyncPayloads::application_info_query();
        break;
    case State::status_download:
        // The tick after the last chunk only moves on; the next one ends.
        if (m_status.complete())
            m_state = State::complete;
        else
            requests.common = m_status.next_request();
        break;
    case State::complete:
        m_running = false;
        requests.finished = true;
        break;
    }
    if (!requests.query.isEmpty())
        m_info_match.asked(quint8(requests.query.at(0)));
    return requests;
}

// A boot loader knows nothing of application data: now and then the
// identification also asks which firmware answers.
QByteArray SyncSequence::identification_tick()
{
    ++m_identification_ticks;
    if (m_identification_ticks <= boot_probe_ticks || m_identification_ticks % boot_probe_ticks != 1)
        return QByteArray();
    return SyncPayloads::application_info_query();
}

SyncSequence::Learnt SyncSequence::on_common_answer(const QByteArray &answer)
{
    if (m_state == State::identification)
        return identify(answer);
    if (m_state == State::status_download && m_status.take_answer(answer))
        qDebug() << "mtin" << m_status.received();
    return Learnt();
}

// A model once identified is not identified again by a restart: the answer
// only moves the sequence on.
SyncSequence::Learnt SyncSequence::identify(const QByteArray &answer)
{
    m_state = State::boot_info;
    // Answers to the version queries of the identification are late now.
    m_info_match.give_up();
    if (!m_model.isEmpty())
        return Learnt();
    m_model = SyncPayloads::model_name(answer);
    const ModelList::Kind kind = m_models.kind(m_model);
    m_reads_status = kind == ModelList::Adapter;
    m_offer = kind == ModelList::Adapter    ? Offer::adapter_functions
              : kind == ModelList::IoModule ? Offer::calibration
                                            : Offer::update_only;
    Learnt learnt;
    learnt.offer_decided = true;
    learnt.model_line_changed = true;
    if (m_reads_status)
        learnt.tick_ms = adapter_tick_ms;
    return learnt;
}

// An answer to a version query is read only when it belongs to the query
// of the step under way (InfoAnswerMatch): a late one (the module or the
// line was slow and the query went out again) or a late identity answer to
// the engine is passed over, so that no block is shown as another's.
SyncSequence::Learnt SyncSequence::on_info_answer(const QByteArray &block)
{
    if (m_info_match.take(block) != InfoAnswerMatch::Verdict::taken)
        return Learnt();
    switch (m_state) {
    case State::identification: return take_boot_probe(block);
    case State::boot_info: take_boot_info(block); break;
    case State::application_info: return take_application_info(block);
    default: break;
    }
    return Learnt();
}

// The answer to the version query asked at the identification step: a boot
// loader that never told a model gets the update function only, and the
// sequence goes on with the info queries. An application answering it is
// waited past: it will tell its model.
SyncSequence::Learnt SyncSequence::take_boot_probe(const QByteArray &block)
{
    if (!VersionBlock(block).is_boot_loader())
        return Learnt();
    Learnt learnt = note_boot_loader(true);
    if (m_model.isEmpty()) {
        m_offer = Offer::update_only;
        m_reads_status = false;
        learnt.offer_decided = true;
        learnt.model_line_changed = true;
    }
    m_state = State::boot_info;
    return learnt;
}

void SyncSequence::take_boot_info(const QByteArray &block)
{
    m_versions.boot_loader = ModuleVersions::Texts::from_block(block);
    m_state = State::application_info;
}

// A boot loader's block is no application version: the application's texts
// stay empty and the model line says what runs.
SyncSequence::Learnt SyncSequence::take_application_info(const QByteArray &block)
{
    const bool boot_loader = VersionBlock(block).is_boot_loader();
    Learnt learnt = note_boot_loader(boot_loader);
    if (!boot_loader)
        m_versions.application = ModuleVersions::Texts::from_block(block);
    // A boot loader that told its model has no application data to give:
    // the update is all it is offered.
    if (boot_loader && m_offer != Offer::update_only) {
        m_offer = Offer::update_only;
        m_reads_status = false;
        learnt.offer_decided = true;
    }
    m_state = m_reads_status ? State::status_download : State::complete;
    return learnt;
}

SyncSequence::Learnt SyncSequence::note_boot_loader(bool runs)
{
    Learnt learnt;
    if (runs == m_boot_loader_runs)
        return learnt;
    m_boot_loader_runs = runs;
    if (runs)
        qDebug() << "module runs its boot loader";
    learnt.model_line_changed = true;
    return learnt;
}

void SyncSequence::log_result() const
{
    qDebug() << joined(m_versions.application);
    qDebug() << joined(m_versions.boot_loader);
    for (const QString &line : m_status.record().debug_lines())
        qDebug().noquote() << line;
}
