// Feeds arbitrary bytes, cut into arbitrary chunks, through the frame
// assembler and checks every body it produces. Every checked payload must
// survive a second trip through the encoder and assembler unchanged.
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FrameAssembler assembler;
    QList<QByteArray> bodies;
    const auto sink = [&bodies](QByteArray body) { bodies.append(std::move(body)); };

    // The first byte chooses the chunk length, so splits fall everywhere.
    const size_t chunk = size ? size_t(data[0] % 17) + 1 : 1;
    for (size_t pos = size ? 1 : 0; pos < size; pos += chunk) {
        const size_t n = std::min(chunk, size - pos);
        assembler.feed(QByteArray(reinterpret_cast<const char *>(data + pos), int(n)), sink);
        if (assembler.buffered() > FrameAssembler::max_body_length)
            std::abort();
    }

    for (QByteArray body : bodies) {
        if (!frame_check(body))
            continue;
        FrameAssembler again;
        QList<QByteArray> round;
        again.feed(frame_encode(body), [&round](QByteArray b) { round.append(std::move(b)); });
        if (round.size() != 1 || !frame_check(round.first()) || round.first() != body)
            std::abort();
    }
    return 0;
}
