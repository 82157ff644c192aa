// Wire time of the frames in an orvane-modsim log: every "in" and "out"
// payload is framed as on the line and counted at 10 bits a byte.
//   bench_wire_time LOG [BAUD] [FIRST_LINE]
// Prints "<seconds> <frames> <bytes>" for the lines from FIRST_LINE (1-based).

#include "link/FrameCodec.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_wire_time LOG [BAUD] [FIRST_LINE]\n");
        return 2;
    }
    const double baud = argc > 2 ? std::atof(argv[2]) : 115200.0;
    const long first_line = argc > 3 ? std::atol(argv[3]) : 1;
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    long line_number = 0;
    long frames = 0;
    qint64 bytes = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (++line_number < first_line)
            continue;
        const bool counted = line.startsWith("in ") || line.startsWith("out ");
        if (!counted)
            continue;
        const QByteArray payload = QByteArray::fromHex(line.mid(line.indexOf(' ') + 1));
        bytes += frame_encode(payload).size();
        ++frames;
    }
    std::printf("%.6f %ld %lld\n", double(bytes) * 10.0 / baud, frames, (long long)bytes);
    return 0;
}
