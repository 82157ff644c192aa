/*
 * Sends an image packet by packet, in lockstep with the module's confirmations. A pass of send()
 * reports progress, asks with the current number and waits once. Only a confirmation moves the
 * number on, so a silent wait or a refusal sends the same packet again.
 */
#include "firmware/PacketTransfer.h"

#include "firmware/FirmwareUpdate.h"
#include "firmware/StepExchange.h"
#include "firmware/UpdateChannel.h"
#include "firmware/UpdateRequests.h"

#include <QDebug>

PacketTransfer::PacketTransfer(UpdateChannel *channel, StepExchange &exchange)
    : m_channel(channel)
    , m_exchange(exchange)
{
}

bool PacketTransfer::send(qint64 size)
{
    using namespace update_requests;
    const UpdateStep &step = UpdateStep::of(UpdateStep::packets);
    quint32 number = 0;
    int unanswered = 0;
    int refusals = 0;
    while (m_channel->is_running() && unanswered < step.waits && refusals < step.waits) {
        m_channel->report_progress(progress(number, size));
        // Tested before asking: with 64-byte packets, 130 bytes take numbers 0 to 2, and number 3
        // ends the transfer because 192 >= 130.
        if (qint64(number) * packet_size >= size) {
            qDebug() << step.success_line;
            return true;
        }
        m_exchange.ask(step, number);
        QByteArray answer;
        if (!m_exchange.wait_once(step, m_channel->answer_timeout_ms(), answer)) {
            // A silent wait leaves refusals as it stands, while an answer of either kind resets
            // unanswered.
            ++unanswered;
        } else {
            unanswered = 0;
            const quint8 confirmation = quint8(answer.at(1));
            const bool confirmed = confirmation == step_packet || confirmation == FirmwareUpdate::packet_accepted_alt;
            number += confirmed ? 1 : 0;
            refusals = confirmed ? 0 : refusals + 1;
        }
        if (m_channel->stop_requested()) {
            qDebug() << "update stopped after packet" << number;
            return false;
        }
    }
    qDebug() << step.failure_line;
    return false;
}
