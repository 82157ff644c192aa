// Feeds arbitrary bytes from a Telnet server, cut into chunks at points the
// input chooses, through the COM port client's decoder, and checks what must
// hold whatever the server sends:
//   - the data never holds more bytes than came in, and no byte 0xFF that did
//     not come doubled;
//   - the answers owed to the server stay within their bound;
//   - the cut points change nothing: the same bytes in one piece give the
//     same data, the same answers and the same failure.
//
// The first byte chooses the cuts (a small generator it seeds gives each
// chunk's length), whether the client opens the session first (bit 7) and
// whether the answers are taken after every chunk, as a writer would (bit 6).
#include "FuzzSupport.h"

#include "link/TelnetComPort.h"

#include <algorithm>
#include <cstdint>

namespace {

// The settings request, queued once and outside the answers' bound.
constexpr int max_settings_request_bytes = 64;

// Chunk lengths from 1 to 16, from a linear congruential generator.
class Cuts
{
public:
    explicit Cuts(uint8_t seed) : m_state(seed) {}

    size_t next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return ((m_state >> 16) & 0x0F) + 1;
    }

private:
    uint32_t m_state;
};

// A data byte 0xFF comes as two; any other 0xFF on the line is a command's.
int most_ff_in_data(const uint8_t *data, size_t size)
{
    return int(std::count(data, data + size, uint8_t(0xFF)) / 2);
}

void check_answers(const QByteArray &answers)
{
    fuzz::require(answers.size() <= TelnetComPort::max_reply_bytes + max_settings_request_bytes,
                  "the answers owed stay within their bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const bool open_first = control & 0x80;
    const bool take_answers = control & 0x40;
    const uint8_t *stream = data + 1;
    const size_t length = size - 1;

    TelnetComPort chunked;
    TelnetComPort whole;
    if (open_first) {
        chunked.opening_request();
        whole.opening_request();
    }

    QByteArray chunked_data;
    QByteArray chunked_answers;
    Cuts cuts(control);
    for (size_t pos = 0; pos < length;) {
        const size_t n = std::min(cuts.next(), length - pos);
        chunked.decode(reinterpret_cast<const char *>(stream + pos), int(n), chunked_data);
        pos += n;
        if (take_answers) {
            const QByteArray answers = chunked.encode(QByteArray());
            check_answers(answers);
            chunked_answers += answers;
        }
    }
    chunked_answers += chunked.encode(QByteArray());
    if (!take_answers)
        check_answers(chunked_answers);

    fuzz::require(size_t(chunked_data.size()) <= length, "no more data out than bytes in");
    fuzz::require(chunked_data.count(char(0xFF)) <= most_ff_in_data(stream, length),
                  "every data byte 0xFF came doubled");

    QByteArray whole_data;
    whole.decode(reinterpret_cast<const char *>(stream), int(length), whole_data);
    fuzz::require(chunked_data == whole_data, "the cut points change no data");
    if (!take_answers) {
        // Answers taken after every chunk leave room under the bound that
        // one late take does not, so only a run without takes compares them.
        fuzz::require(chunked_answers == whole.encode(QByteArray()), "the cut points change no answer");
        fuzz::require(chunked.failure_text() == whole.failure_text(), "the cut points change no failure");
        fuzz::require(chunked.settings_confirmed() == whole.settings_confirmed(),
                      "the cut points change no confirmation");
    }
    return 0;
}
