#pragma once

#include <QtGlobal>

class StepExchange;
class UpdateChannel;

// The packets of an update: the image the start request announced, in
// packets of the update step table's packet row, each sent again until the
// module confirms it. Each packet counts the waits in a row since the last
// answer, and the answers in a row that did not confirm it; either running
// out fails the transfer. A stop is honoured after the packet on the line
// has had its wait. Engine's worker thread only.
class PacketTransfer
{
public:
    PacketTransfer(UpdateChannel *channel, StepExchange &exchange);

    // Sends the `size` bytes of the image the exchange holds; true once every
    // packet was confirmed.
    bool send(qint64 size);

private:
    UpdateChannel *m_channel;
    StepExchange &m_exchange;
};
