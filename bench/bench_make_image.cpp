// Writes a firmware image for the update benchmarks: random bytes with an
// application version block at 1536 and a model name at 1664.
//   bench_make_image PATH SIZE [MODEL]

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_image PATH SIZE [MODEL]\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    const QByteArray model = argc > 3 ? QByteArray(argv[3]) : QByteArray("PX30-RTU-MT");
    if (size < 1664 + 128) {
        std::fprintf(stderr, "SIZE must be at least 1792\n");
        return 2;
    }
    QByteArray image(size, '\0');
    QRandomGenerator rng(11);
    for (char &c : image)
        c = char(rng.bounded(256));
    QByteArray block(64, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, 6, "V9.9.9");
    block.replace(52, 7, "QH-PX30");
    image.replace(1536, 64, block);
    image.replace(1664, 128, model.left(127) + QByteArray(128 - qMin(model.size(), 127), '\0'));
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
