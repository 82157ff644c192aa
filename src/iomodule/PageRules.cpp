/*
 * Gives QML pages the parameter checks of ParameterCommand and a conversion from file URLs to
 * paths. Both check methods turn the page's list into texts and allow empty numbers, so the
 * message and the index come from the same rules. No state is kept between calls.
 */
#include "iomodule/PageRules.h"

#include "iomodule/ParameterCommand.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <QtQml>

namespace {

// Percent escapes decoded as UTF-8; false when an escape is malformed or the
// bytes are no UTF-8, as a browser's decodeURIComponent would refuse them.
bool decode_percent_escapes(const QString &text, QString &decoded)
{
    // Matches a percent sign without two hex digits after it: "%20" is fine, "%2" and "%zz" are
    // not. The check comes first because fromPercentEncoding() reports no error.
    static const QRegularExpression malformed(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (malformed.match(text).hasMatch())
        return false;
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    QTextCodec::ConverterState state;
    decoded = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0;
}

}  // namespace

PageRules::PageRules(QObject *parent)
    : QObject(parent)
{
}

void PageRules::register_type()
{
    // The QML engine takes ownership of the object returned here, so it is created without a
    // parent.
    qmlRegisterSingletonType<PageRules>("Orvane.Rules", 1, 0, "PageRules",
                                        [](QQmlEngine *, QJSEngine *) -> QObject * { return new PageRules(); });
}

namespace {
QStringList parameter_texts(const QVariantList &paramlist)
{
    QStringList parameters;
    // A null value becomes an empty text instead of being dropped, so positions stay the same and
    // a refusal's index fits the page's list.
    for (const QVariant &value : paramlist)
        parameters.append(value.isNull() ? QString() : value.toString());
    return parameters;
}
}  // namespace

QString PageRules::param_save_problem(const QVariantList &paramlist) const
{
    return ParameterCommand::problem(parameter_texts(paramlist), ParameterCommand::EmptyNumbers::allowed);
}

QVariantMap PageRules::param_save_refusal(const QVariantList &paramlist) const
{
    const ParameterCommand::Refusal refusal =
        ParameterCommand::refusal(parameter_texts(paramlist), ParameterCommand::EmptyNumbers::allowed);
    return {{QStringLiteral("message"), refusal.message}, {QStringLiteral("index"), refusal.index}};
}

QString PageRules::local_path(const QString &url)
{
    static const QString prefix = QStringLiteral("file:///");
    if (!url.startsWith(prefix))
        return url;
    // Keeps the slash of the absolute path.
    QString path = url.mid(prefix.size() - 1);
    QString decoded;
    if (decode_percent_escapes(path, decoded))
        path = decoded;
    // Tested after decoding, so "/C%3A/x.bin" is recognised as a drive too and becomes "C:/x.bin".
    static const QRegularExpression drive(QStringLiteral("^/[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        path.remove(0, 1);
    return path;
}
