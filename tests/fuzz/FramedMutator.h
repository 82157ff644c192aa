#pragma once

// A structure-aware mutation for inputs that carry a serial byte stream:
// most mutations keep the stream well-framed (start byte, escaped body, the
// right check byte), so what lies behind the frame assembler is reached, not
// only its reject paths. A few mutations stay plain byte changes, so broken
// frames and noise keep being tried.
//
// The input is `prefix` bytes that the target reads for itself (a form or
// chunk-length byte), then the stream. The stream is cut into segments: a
// frame whose check byte is right is held as its payload; everything else
// (noise, open or damaged frames) is held as raw bytes. One segment is
// changed, added, repeated, swapped or dropped, and the stream is written
// out again with every payload framed afresh.

#include "link/FrameCodec.h"

#include <QByteArray>
#include <QtGlobal>
#include <QVector>

#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

namespace fuzz {

// A payload code the target understands, with the number of data bytes it
// reads after the code; new frames are made of these.
struct PayloadShape
{
    quint8 code;
    int data_length;
};

class FramedMutator
{
public:
    FramedMutator(size_t prefix, QVector<PayloadShape> shapes) : m_prefix(prefix), m_shapes(std::move(shapes)) {}

    size_t mutate(uint8_t *data, size_t size, size_t max_size, unsigned int seed) const
    {
        std::minstd_rand random(seed);
        if (plain_only() || size < m_prefix || max_size < m_prefix + 4 || random() % 8 == 0)
            return LLVMFuzzerMutate(data, size, max_size);

        QVector<Segment> segments = split(data + m_prefix, size - m_prefix);
        switch (random() % 8) {
        case 0: add_frame(segments, random); break;
        case 1: repeat_segment(segments, random); break;
        case 2: swap_segments(segments, random); break;
        case 3: drop_segment(segments, random); break;
        case 4: LLVMFuzzerMutate(data, m_prefix, m_prefix); break;
        default: change_payload(segments, random); break;
        }
        return write(segments, data, max_size);
    }

    // FUZZ_PLAIN_MUTATOR=1 leaves every mutation to libFuzzer, to compare the
    // coverage reached with and without the framing.
    static bool plain_only()
    {
        static const bool plain = qEnvironmentVariableIntValue("FUZZ_PLAIN_MUTATOR") != 0;
        return plain;
    }

private:
    struct Segment
    {
        bool framed = false;  // true: `bytes` is a payload to be framed
        QByteArray bytes;
    };

    QVector<Segment> split(const uint8_t *stream, size_t size) const
    {
        QVector<Segment> segments;
        const char *pos = reinterpret_cast<const char *>(stream);
        const char *const end = pos + size;
        while (pos < end) {
            const char *start = static_cast<const char *>(std::memchr(pos, frame::start_byte, size_t(end - pos)));
            if (start != pos) {
                const char *raw_end = start ? start : end;
                segments.append({false, QByteArray(pos, int(raw_end - pos))});
                pos = raw_end;
                continue;
            }
            const char *stop = static_cast<const char *>(std::memchr(pos + 1, frame::end_byte, size_t(end - pos - 1)));
            const char *frame_end = stop ? stop + 1 : end;
            QByteArray body = frame_unescape(QByteArray(pos + 1, int((stop ? stop : end) - pos - 1)));
            if (stop && frame_check(body))
                segments.append({true, body});
            else
                segments.append({false, QByteArray(pos, int(frame_end - pos))});
            pos = frame_end;
        }
        return segments;
    }

    size_t write(const QVector<Segment> &segments, uint8_t *data, size_t max_size) const
    {
        size_t size = m_prefix;
        for (const Segment &segment : segments) {
            const QByteArray bytes = segment.framed ? frame_encode(segment.bytes) : segment.bytes;
            if (size + size_t(bytes.size()) > max_size)
                break;
            std::memcpy(data + size, bytes.constData(), size_t(bytes.size()));
            size += size_t(bytes.size());
        }
        return size;
    }

    template <typename Random>
    static int pick(const QVector<Segment> &segments, Random &random)
    {
        return segments.isEmpty() ? -1 : int(random() % unsigned(segments.size()));
    }

    template <typename Random>
    void add_frame(QVector<Segment> &segments, Random &random) const
    {
        QByteArray payload;
        if (!m_shapes.isEmpty()) {
            const PayloadShape &shape = m_shapes.at(int(random() % unsigned(m_shapes.size())));
            payload.append(char(shape.code));
            for (int i = 0; i < shape.data_length; ++i)
                payload.append(char(random()));
        } else {
            payload.resize(int(random() % 80) + 1);
            for (char &c : payload)
                c = char(random());
        }
        segments.insert(int(random() % unsigned(segments.size() + 1)), {true, payload});
    }

    template <typename Random>
    static void repeat_segment(QVector<Segment> &segments, Random &random)
    {
        const int i = pick(segments, random);
        if (i >= 0)
            segments.insert(i, segments.at(i));
    }

    template <typename Random>
    static void swap_segments(QVector<Segment> &segments, Random &random)
    {
        const int i = pick(segments, random);
        const int j = pick(segments, random);
        if (i >= 0)
            std::swap(segments[i], segments[j]);
    }

    template <typename Random>
    static void drop_segment(QVector<Segment> &segments, Random &random)
    {
        const int i = pick(segments, random);
        if (i >= 0 && segments.size() > 1)
            segments.remove(i);
    }

    // Mutates the payload of a well-formed frame (or, when there is none, the
    // bytes of a raw segment) with libFuzzer's own byte mutations.
    template <typename Random>
    void change_payload(QVector<Segment> &segments, Random &random) const
    {
        QVector<int> framed;
        for (int i = 0; i < segments.size(); ++i)
            if (segments.at(i).framed)
                framed.append(i);
        if (framed.isEmpty()) {
            add_frame(segments, random);
            return;
        }
        QByteArray &payload = segments[framed.at(int(random() % unsigned(framed.size())))].bytes;
        const int room = payload.size() + 16;
        payload.resize(room);
        const size_t size = LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(payload.data()), size_t(room - 16), size_t(room));
        payload.resize(int(size));
    }

    size_t m_prefix;
    QVector<PayloadShape> m_shapes;
};

}  // namespace fuzz
