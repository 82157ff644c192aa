// Feeds arbitrary bytes, cut into arbitrary chunks, through the frame
// assembler and checks every body it produces. Every checked payload must
// survive a second trip through the encoder and assembler unchanged.
//
// The first byte chooses the chunk length, so splits fall everywhere; the
// rest is the byte stream. The chunks are views on the input, not copies, so
// the run costs what the assembler costs.
#include "FramedMutator.h"
#include "FuzzSupport.h"

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Made once: a body is checked when it comes out, so nothing per input
// grows or stays behind.
FrameAssembler again;

void check_round_trip(QByteArray body)
{
    if (!frame_check(body))
        return;
    int bodies = 0;
    again.feed(frame_encode(body), [&](QByteArray round) {
        ++bodies;
        if (!frame_check(round) || round != body)
            std::abort();
    });
    if (bodies != 1 || again.in_frame())
        std::abort();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed)
{
    static const fuzz::FramedMutator mutator(1, {});
    return mutator.mutate(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FrameAssembler assembler;
    static fuzz::RawView view;
    static const FrameAssembler::Sink sink = check_round_trip;

    const size_t chunk = size ? size_t(data[0] % 17) + 1 : 1;
    for (size_t pos = size ? 1 : 0; pos < size; pos += chunk) {
        const size_t n = std::min(chunk, size - pos);
        assembler.feed(view.show(data + pos, n), sink);
        if (assembler.buffered() > FrameAssembler::max_body_length)
            std::abort();
    }
    return 0;
}
