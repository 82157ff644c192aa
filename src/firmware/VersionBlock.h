#pragma once

#include <QByteArray>
#include <QString>

// The 64-byte block of five zero-terminated texts that describes a firmware:
// found at offset 1536 of an image and in the module's answers to the info and
// version queries.
class VersionBlock
{
public:
    static constexpr int size = 64;
    static constexpr int image_offset = 1536;  // where an image carries its block

    VersionBlock() : m_bytes(size, '\0') {}
    // Takes the first 64 bytes of `bytes`; a shorter input is padded with zeros.
    explicit VersionBlock(const QByteArray &bytes);

    // Text 1 to 5. A text ends at its first zero byte and may run on into the
    // next field, never past the end of the block.
    QByteArray text(int number) const;

    // The five texts separated by single spaces, for people to read.
    QString summary() const;

    // Text 1 starts with "KWQ.BOOT": the block belongs to a boot loader.
    bool is_boot_loader() const;
    // Text 5 starts with "QH" and the block is no boot loader's.
    bool is_application() const;

    const QByteArray &bytes() const { return m_bytes; }

    bool operator==(const VersionBlock &other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const VersionBlock &other) const { return m_bytes != other.m_bytes; }

    // Offsets of the five texts.
    static constexpr int text_offsets[5] = {0, 22, 31, 43, 52};

private:
    QByteArray m_bytes;
};
