// Runs the image checks on arbitrary files: the version block the update
// procedure reads and checks, the model name the update page compares, the
// size and check value the start request announces, and the packets the
// image is cut into.
#include "FuzzSupport.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"
#include "iomodule/AppIoModule.h"
#include "firmware/FirmwareImage.h"
#include "link/VxPtl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QString image_path;

void write_image(const QByteArray &image)
{
    QFile file(image_path);
    fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "image file opened");
    fuzz::require(file.write(image) == image.size(), "image file written");
}

void check_version_block(const QByteArray &image)
{
    VxPtl engine;
    engine.set_firmware_path(image_path);
    FirmwareUpdate procedure(&engine);
    VersionBlock block;
    fuzz::require(procedure.read_version_block(block), "an existing image gives a version block");
    QByteArray expected = image.mid(VersionBlock::image_offset, VersionBlock::size);
    expected.append(QByteArray(VersionBlock::size - expected.size(), '\0'));
    fuzz::require(block.bytes() == expected, "the block is the image's bytes at 1536, padded");
    for (int text = 1; text <= 5; ++text)
        fuzz::require(block.text(text).size() <= VersionBlock::size - VersionBlock::text_offsets[text - 1],
                      "texts end inside the block");
    fuzz::require(!(block.is_application() && block.is_boot_loader()), "application or boot loader, not both");
}

void check_model_name(const QByteArray &image)
{
    const FirmwareImage model = FirmwareImage::read(image_path);
    fuzz::require(model.status() == FirmwareImage::Read, "an existing image is read");
    const QByteArray raw = FirmwareImage::model_name_of(image);
    fuzz::require(raw.size() <= FirmwareImage::model_name_length && !raw.contains('\0'), "model name of at most 128 bytes");
    fuzz::require(model.model_name() == raw, "the file's head and the whole image give the same name");

    // The update page accepts the image only for exactly that model.
    AppIoModule module(nullptr);
    fuzz::require(!module.check_bin_illegal(image_path), "no module model shown: every image refused");
}

void check_transfer(const QByteArray &image)
{
    const QByteArray start = update_requests::start_request(image);
    fuzz::require(start.size() == FirmwareUpdate::request_size, "start request of 70 bytes");
    fuzz::require(qFromLittleEndian<quint32>(start.constData() + 2) == quint32(image.size()), "start carries the size");
    fuzz::require(qFromLittleEndian<quint16>(start.constData() + 6) == check16(image), "start carries the check");

    QByteArray sent;
    for (int offset = 0; offset < image.size(); offset += FirmwareUpdate::packet_size) {
        const quint32 number = quint32(offset / FirmwareUpdate::packet_size);
        const QByteArray packet = update_requests::packet_request(image.mid(offset, FirmwareUpdate::packet_size), number);
        fuzz::require(packet.size() == FirmwareUpdate::request_size, "packet request of 70 bytes");
        fuzz::require(qFromLittleEndian<quint32>(packet.constData() + 66) == number, "packet carries its number");
        sent.append(packet.mid(2, FirmwareUpdate::packet_size));
        const uchar percent = update_requests::progress(number, image.size());
        fuzz::require(percent <= 100, "progress at most 100");
    }
    fuzz::require(sent.left(image.size()) == image, "the packets carry the whole image");
    fuzz::require(sent.mid(image.size()).count(char(0xFF)) == sent.size() - image.size(), "filled up with 0xFF");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    static QTemporaryDir dir;
    fuzz::require(dir.isValid(), "temporary directory");
    image_path = dir.filePath("image.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray image(reinterpret_cast<const char *>(data), int(size));
    write_image(image);
    check_version_block(image);
    check_model_name(image);
    check_transfer(image);
    return 0;
}
