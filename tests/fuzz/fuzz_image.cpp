// Runs the image checks on arbitrary images: the version block the update
// procedure reads and checks, the model name the update page compares, the
// size and check value the start request announces, and the packets the
// image is cut into.
//
// The image is read from memory by the same reader that reads the head of
// an image file (FirmwareImage::from_head), so a run costs no file system
// work; the file side (regular files only, size limit) has its unit tests.
#include "FuzzSupport.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// The check value worked out a byte at a time from a table, independently of
// the product's bit-by-bit loop. Each bit step is linear but for the
// polynomial added when a 0 is shifted out, so eight steps on a register
// are (register >> 8) xor the eight steps on its low byte.
quint16 reference_check16(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (int i = 0; i < 256; ++i) {
            quint16 reg = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                reg = (reg & 1) ? quint16(reg >> 1) : quint16((reg >> 1) ^ check16_constants::polynomial);
            t[i] = reg;
        }
        return t;
    }();
    quint16 reg = check16_constants::start_value;
    for (char c : bytes)
        reg = quint16(reg >> 8) ^ table[(reg ^ quint8(c)) & 0xFF];
    return reg;
}

// The head of the image as a file read gives it: at most head_size bytes.
FirmwareImage read_head(const QByteArray &image)
{
    const QByteArray head = QByteArray::fromRawData(image.constData(), qMin(image.size(), FirmwareImage::head_size));
    const FirmwareImage read = FirmwareImage::from_head(head);
    fuzz::require(read.status() == FirmwareImage::Read, "an image in memory is read");
    return read;
}

void check_version_block(const QByteArray &image, const FirmwareImage &read)
{
    const VersionBlock &block = read.version_block();
    QByteArray expected = image.mid(VersionBlock::image_offset, VersionBlock::size);
    expected.append(QByteArray(VersionBlock::size - expected.size(), '\0'));
    fuzz::require(block.bytes() == expected, "the block is the image's bytes at 1536, padded");
    for (int text = 1; text <= 5; ++text)
        fuzz::require(block.text(text).size() <= VersionBlock::size - VersionBlock::text_offsets[text - 1],
                      "texts end inside the block");
    fuzz::require(!(block.is_application() && block.is_boot_loader()), "application or boot loader, not both");
    const quint8 error = FirmwareUpdate::check_image(read);
    fuzz::require(error == (block.is_application() ? FirmwareUpdate::no_error : FirmwareUpdate::error_image_unknown),
                  "only an application image is sent");
}

void check_model_name(const QByteArray &image, const FirmwareImage &read)
{
    const QByteArray raw = FirmwareImage::model_name_of(image);
    fuzz::require(raw.size() <= FirmwareImage::model_name_length && !raw.contains('\0'), "model name of at most 128 bytes");
    fuzz::require(read.model_name() == raw, "the file's head and the whole image give the same name");
}

void check_transfer(const QByteArray &image)
{
    const QByteArray start = update_requests::start_request(image);
    fuzz::require(start.size() == FirmwareUpdate::request_size, "start request of 70 bytes");
    fuzz::require(qFromLittleEndian<quint32>(start.constData() + 2) == quint32(image.size()), "start carries the size");
    fuzz::require(qFromLittleEndian<quint16>(start.constData() + 6) == reference_check16(image),
                  "start carries the check");

    int sent = 0;
    for (int offset = 0; offset < image.size(); offset += FirmwareUpdate::packet_size) {
        const quint32 number = quint32(offset / FirmwareUpdate::packet_size);
        const QByteArray bytes = QByteArray::fromRawData(image.constData() + offset,
                                                         qMin(FirmwareUpdate::packet_size, image.size() - offset));
        const QByteArray packet = update_requests::packet_request(bytes, number);
        fuzz::require(packet.size() == FirmwareUpdate::request_size, "packet request of 70 bytes");
        fuzz::require(qFromLittleEndian<quint32>(packet.constData() + 66) == number, "packet carries its number");
        const char *data = packet.constData() + 2;
        fuzz::require(std::equal(data, data + bytes.size(), bytes.constData()), "the packets carry the whole image");
        fuzz::require(std::all_of(data + bytes.size(), data + FirmwareUpdate::packet_size,
                                  [](char c) { return c == char(0xFF); }),
                      "filled up with 0xFF");
        sent += bytes.size();
        const uchar percent = update_requests::progress(number, image.size());
        fuzz::require(percent <= 100, "progress at most 100");
    }
    fuzz::require(sent == image.size(), "every byte sent once");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const FirmwareImage read = read_head(image);
    check_version_block(image, read);
    check_model_name(image, read);
    check_transfer(image);
    return 0;
}
