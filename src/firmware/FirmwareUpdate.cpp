#include "firmware/FirmwareUpdate.h"

#include "firmware/FirmwareImage.h"

#include <QCoreApplication>
#include <QDebug>

#include <iterator>

quint8 FirmwareUpdate::read_error(const FirmwareImage &image)
{
    switch (image.status()) {
    case FirmwareImage::Missing:
        qDebug() << "bin no exits";
        return error_image_missing;
    case FirmwareImage::TooLarge:
        qDebug() << "bin file too large";
        return error_image_missing;
    case FirmwareImage::Unreadable:
        qDebug() << "bin file cannot be opened as a regular file";
        return error_image_unreadable;
    case FirmwareImage::Read:
        break;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image(const FirmwareImage &image)
{
    const quint8 error = read_error(image);
    if (error != no_error) {
        qDebug() << "faild to get local version";
        return error;
    }
    if (!image.version_block().is_application()) {
        qDebug() << "local file error!";
        return error_image_unknown;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image_file(const QString &path, VersionBlock *block)
{
    const FirmwareImage image = FirmwareImage::read(path);
    if (block)
        *block = image.version_block();
    return check_image(image);
}

namespace {

// The one table of the update's error codes 1 to 9: the user's text (a
// source text of the translations) and what happened, in the order of the codes.
struct ErrorEntry
{
    const char *text;
    const char *meaning;
};
constexpr ErrorEntry error_table[] = {
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "获取MAC标签失败"), "the module did not give its identity"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件大小异常"), "image file missing"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件打开异常"), "image file cannot be opened"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件未知"), "not an application image"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "进入升级模式失败"), "boot-in not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "开始升级失败"), "start not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "发送升级包数据失败"), "packet transfer failed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "结束升级失败"), "end not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "版本查询未响应"), "version query unanswered"},
};
static_assert(std::size(error_table) == FirmwareUpdate::error_version_query, "one entry per error code");

const ErrorEntry *error_entry(quint8 code)
{
    if (code < FirmwareUpdate::error_identity || code > FirmwareUpdate::error_version_query)
        return nullptr;
    return &error_table[code - 1];
}

}  // namespace

QString FirmwareUpdate::error_text(quint8 code)
{
    const ErrorEntry *entry = error_entry(code);
    return entry ? QCoreApplication::translate("FirmwareUpdate", entry->text) : QString();
}

QString FirmwareUpdate::error_meaning(quint8 code)
{
    const ErrorEntry *entry = error_entry(code);
    return entry ? QString::fromUtf8(entry->meaning) : QString();
}
