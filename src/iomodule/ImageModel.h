#pragma once

#include <QString>

// The model name a firmware image is built for (offset 1664, up to 128 bytes).
class ImageModel
{
public:
    enum Status { Read, Missing, Unreadable };

    static constexpr qint64 offset = 1664;
    static constexpr int max_length = 128;

    // Reads the name of the image at `path`. A file shorter than the offset
    // gives an empty name.
    static ImageModel read(const QString &path);

    Status status() const { return m_status; }
    const QString &name() const { return m_name; }
    // The check text for the update page: "" when read, else the reason.
    QString problem_text() const;

private:
    Status m_status = Missing;
    QString m_name;
};
