// Frame codec throughput: encode a stream of update-sized payloads, cut it
// back into bodies with the assembler and check every body, as the engine
// does. Prints payload megabytes per second (1 MB = 10^6 bytes).

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QList<QByteArray> make_payloads(int count, int size)
{
    QRandomGenerator rng(7);
    QList<QByteArray> payloads;
    for (int i = 0; i < count; ++i) {
        QByteArray payload(size, '\0');
        for (char &c : payload)
            c = char(rng.bounded(256));
        payloads.append(payload);
    }
    return payloads;
}

// One pass; returns payload bytes that survived the round trip.
qint64 round_trip(const QList<QByteArray> &payloads, FrameAssembler &assembler)
{
    QByteArray stream;
    for (const QByteArray &payload : payloads)
        stream.append(frame_encode(payload));
    qint64 bytes = 0;
    // Deliver in serial-port sized chunks.
    for (int pos = 0; pos < stream.size(); pos += 512) {
        assembler.feed(stream.mid(pos, 512), [&bytes](QByteArray body) {
            if (frame_check(body))
                bytes += body.size();
        });
    }
    return bytes;
}

}  // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QList<QByteArray> payloads = make_payloads(20000, 70);
    qint64 expected = 0;
    for (const QByteArray &payload : payloads)
        expected += payload.size();

    FrameAssembler assembler;
    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const qint64 bytes = round_trip(payloads, assembler);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (bytes != expected) {
            std::fprintf(stderr, "round trip lost data: %lld of %lld bytes\n", (long long)bytes, (long long)expected);
            return 1;
        }
        rates.push_back(double(bytes) / seconds / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("codec encode+assemble+check, 70-byte payloads: median %.1f MB/s (min %.1f, max %.1f, %d rounds)\n",
                rates[rates.size() / 2], rates.front(), rates.back(), rounds);
    return 0;
}
